/*
 * Gives the shared point list the behaviour of a closed shape. The constructors only pass the type
 * and the place of the count, which in a record follows the common part directly; drawing, export
 * and measuring go to the closed variants of the base class. Hit testing is decided here, by the
 * fill style.
 */
#include "markup/elements/AnnotateElementPolygon.h"

#include <algorithm>

using namespace qx::markup;

CAnnotateElementPolygon::CAnnotateElementPolygon(int count, const DPOINT* points)
    : CAnnotateElementPoints(kPolygon, count, points)
{
}

CAnnotateElementPolygon::CAnnotateElementPolygon(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kPolygon, record, MARKUPELEMENTRECORD::kCommonSize)
{
}

CAnnotateElementPolygon::CAnnotateElementPolygon(const CAnnotateElementPolygon* source)
    : CAnnotateElementPoints(kPolygon, source)
{
}

int CAnnotateElementPolygon::Draw(MARKUPDRAWCONTEXT* c)
{
    return DrawClosed(c);
}

int CAnnotateElementPolygon::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                    double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                    BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    return ExportClosed(exporter, m);
}

BOOL CAnnotateElementPolygon::HitTest(double x, double y, int tolerance) const
{
    // A filled or hatched polygon is hit anywhere inside; an outline only near its edges.
    if (m_nFillStyle != 0)
        return PointInPolygon(m_points, x - m_dX, y - m_dY);
    // A thick line is hit over its whole width even with a small tolerance: tolerance 3 and width
    // 10 give 5.
    const double t = std::max(tolerance, m_nLineWidth / 2);
    return NearPolyline(m_points, x - m_dX, y - m_dY, t);
}

int CAnnotateElementPolygon::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    double area = 0.0;
    double perimeter = 0.0;
    QString areaUnit;
    // The scale reaches the area only, so the perimeter below keeps the plain inch or millimetre
    // unit.
    AreaAndPerimeter(metric, scale, unitName, &area, &perimeter, &areaUnit);
    *text += u'\n' + InfoLabel(41) + QStringLiteral(": ") + QString::number(GetPointCount()) + u'\n' +
             InfoLabel(42) + QStringLiteral(": ") + InfoNumber(area) + u' ' + areaUnit + u'\n' +
             InfoLabel(43) + QStringLiteral(": ") + InfoNumber(perimeter) + u' ' + LengthUnit(metric);
    return 0;
}
