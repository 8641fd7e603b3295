/*
 * Draws, exports and measures a box given by two opposite corners, which are stored relative to
 * the position. Draw and Export map just these two corners and let BoxOutline build the other two
 * from the mapped values, so a rotated view moves the box but does not tilt it. BoxOutline and
 * CornerArea are static because the rectangle eraser uses them too.
 */
#include "markup/elements/AnnotateElementRectangle.h"

#include "markup/elements/ElementDrawing.h"

#include <cmath>

using namespace qx::markup;

CAnnotateElementRectangle::CAnnotateElementRectangle(double x1, double y1, double x2, double y2)
    : CAnnotateElementCorners(kRectangle, x1, y1, x2, y2)
{
}

CAnnotateElementRectangle::CAnnotateElementRectangle(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementCorners(kRectangle, record)
{
}

CAnnotateElementRectangle::CAnnotateElementRectangle(const CAnnotateElementRectangle* source)
    : CAnnotateElementCorners(kRectangle, source)
{
}

void CAnnotateElementRectangle::SetBoundary(double x1, double y1, double x2, double y2)
{
    PlaceCorners(x1, y1, x2, y2);
}

std::array<DPOINT, 5> CAnnotateElementRectangle::BoxOutline(const DPOINT& a, const DPOINT& b)
{
    // Corners (0, 0) and (4, 2) give (0, 0), (0, 2), (4, 2), (4, 0), (0, 0): the first point is
    // repeated to close the outline.
    return {DPOINT{a.x, a.y}, DPOINT{a.x, b.y}, DPOINT{b.x, b.y}, DPOINT{b.x, a.y}, DPOINT{a.x, a.y}};
}

double CAnnotateElementRectangle::CornerArea(double x1, double y1, double x2, double y2, BOOL metric,
                                             double scale)
{
    const double f = InfoScale(metric, scale);
    // The corners may come in either order. With f = 1, x from 10 to 4 and y from 0 to 5 give 5 *
    // 6 = 30; f enters both sides, so f = 2 gives 120.
    return std::fabs(y2 * f - y1 * f) * std::fabs(x2 * f - x1 * f);
}

int CAnnotateElementRectangle::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    const auto box = BoxOutline(ModelToDevice(*c, m_dX + m_dX1, m_dY + m_dY1),
                                ModelToDevice(*c, m_dX + m_dX2, m_dY + m_dY2));
    DevicePoints d;
    // The same five points are handed over twice, unrounded and as integer device points, and must
    // stay in step.
    d.exact.assign(box.begin(), box.end());
    for (const DPOINT& p : box)
        d.points.push_back(DeviceIntPoint(p));
    return DrawClosedShape(*c, *this, d, 4);
}

int CAnnotateElementRectangle::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                      double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                      BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    const auto box = BoxOutline(m(m_dX + m_dX1, m_dY + m_dY1), m(m_dX + m_dX2, m_dY + m_dY2));
    return ExportClosedShape(exporter, *this, box, scale);
}

int CAnnotateElementRectangle::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    // CornerArea can work on the relative corners, as the position cancels out in the side
    // lengths.
    const QString unit = unitName ? QString::fromUtf16(unitName) : AreaUnit(metric);
    *text += u'\n' + InfoLabel(42) + QStringLiteral(" : ") +
             InfoNumber(CornerArea(m_dX1, m_dY1, m_dX2, m_dY2, metric, scale)) + u' ' + unit;
    return 0;
}
