/*
 * Gives the shared point list the behaviour of an open path. Drawing and export go to the open
 * variants of the base class, so no fill is involved, and the information text reports a length
 * instead of an area. The length and its unit both depend on the scale and must be chosen by the
 * same rule.
 */
#include "markup/elements/AnnotateElementPolyline.h"

#include <algorithm>

using namespace qx::markup;

CAnnotateElementPolyline::CAnnotateElementPolyline(int count, const DPOINT* points)
    : CAnnotateElementPoints(kPolyline, count, points)
{
}

CAnnotateElementPolyline::CAnnotateElementPolyline(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kPolyline, record, MARKUPELEMENTRECORD::kCommonSize)
{
}

CAnnotateElementPolyline::CAnnotateElementPolyline(const CAnnotateElementPolyline* source)
    : CAnnotateElementPoints(kPolyline, source)
{
}

int CAnnotateElementPolyline::Draw(MARKUPDRAWCONTEXT* c)
{
    return DrawOpen(c);
}

int CAnnotateElementPolyline::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                     double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                     BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    return ExportOpen(exporter, m);
}

BOOL CAnnotateElementPolyline::HitTest(double x, double y, int tolerance) const
{
    // Half the line width is the least reach, in whole units: tolerance 1 and width 7 give 3.
    const double t = std::max(tolerance, m_nLineWidth / 2);
    // Moves the tested point into the list's relative coordinates instead of moving each stored
    // point.
    return NearPolyline(m_points, x - m_dX, y - m_dY, t);
}

int CAnnotateElementPolyline::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    // With scale 0 PathLength leaves the length in inches or millimetres, so a unit name passed
    // along with it is ignored.
    GetInfoHeader(text);
    // Only a user-unit length takes the user unit's name.
    const QString unit = scale != 0.0 && unitName ? QString::fromUtf16(unitName) : LengthUnit(metric);
    *text += u'\n' + InfoLabel(41) + QStringLiteral(" : ") + QString::number(GetPointCount()) + u'\n' +
             InfoLabel(40) + QStringLiteral(" : ") + InfoNumber(PathLength(metric, scale)) + u' ' + unit;
    return 0;
}
