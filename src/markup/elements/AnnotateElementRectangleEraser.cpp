/*
 * Covers a box of the drawing with the background colour. As with the rectangle, the two stored
 * corners are mapped and the outline is built afterwards, so the box stays parallel to the output
 * axes in a rotated view. DrawImage paints it on the device, while Export writes it as a closed
 * polygon in whole output units. The area text comes from the rectangle's CornerArea, so both
 * kinds report the same value for the same corners.
 */
#include "markup/elements/AnnotateElementRectangleEraser.h"

#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/ElementDrawing.h"

#include <cmath>

using namespace qx::markup;

CAnnotateElementRectangleEraser::CAnnotateElementRectangleEraser(double x1, double y1, double x2, double y2)
    : CAnnotateElementCorners(kRectangleEraser, x1, y1, x2, y2)
{
}

CAnnotateElementRectangleEraser::CAnnotateElementRectangleEraser(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementCorners(kRectangleEraser, record)
{
}

CAnnotateElementRectangleEraser::CAnnotateElementRectangleEraser(
    const CAnnotateElementRectangleEraser* source)
    : CAnnotateElementCorners(kRectangleEraser, source)
{
}

void CAnnotateElementRectangleEraser::SetBoundary(double x1, double y1, double x2, double y2)
{
    PlaceCorners(x1, y1, x2, y2);
}

int CAnnotateElementRectangleEraser::DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset,
                                               double rotation, int pageWidth, int pageHeight, const RECT*,
                                               BOOL mirrorX, BOOL mirrorY, COLORREF background)
{
    if (!dc)
        return 0;
    // Collects the single view values into the context that ModelToDevice expects; the clip
    // rectangle is not used.
    const MARKUPDRAWCONTEXT c = ImageContext(dc, zoom, xOffset, yOffset, rotation, pageWidth, pageHeight,
                                             mirrorX, mirrorY, background);
    const auto box = CAnnotateElementRectangle::BoxOutline(ModelToDevice(c, m_dX + m_dX1, m_dY + m_dY1),
                                                           ModelToDevice(c, m_dX + m_dX2, m_dY + m_dY2));
    std::vector<POINT> points;
    // Only the four distinct corners are painted; the fifth point of the outline repeats the
    // first. Export below passes all five.
    for (std::size_t i = 0; i < 4; ++i)
        points.push_back(DeviceIntPoint(box[i]));
    PaintOver(*dc, points, background, 1, true);
    return 1;
}

int CAnnotateElementRectangleEraser::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                            double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                            BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    // The corners are relative, so the position is added before the page mapping turns, scales and
    // shifts them.
    const DPOINT a = m(m_dX + m_dX1, m_dY + m_dY1);
    const DPOINT b = m(m_dX + m_dX2, m_dY + m_dY2);
    // Whole output units, as the erased area has always been cut.
    auto box = CAnnotateElementRectangle::BoxOutline(DPOINT{std::trunc(a.x), std::trunc(a.y)},
                                                     DPOINT{std::trunc(b.x), std::trunc(b.y)});
    // Cutting goes toward zero, so 10.9 becomes 10 and -3.7 becomes -3. It is done on the two
    // corners before the outline is built, which keeps points on a shared side at exactly the same
    // coordinate.
    exporter->Polygon(box.data(), static_cast<int>(box.size()));
    return 1;
}

int CAnnotateElementRectangleEraser::GetInfoText(QString* text, BOOL metric, double scale,
                                                 const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    // A given unit name replaces the square inch or millimetre unit.
    const QString unit = unitName ? QString::fromUtf16(unitName) : AreaUnit(metric);
    *text += QStringLiteral("\nArea : ") +
             InfoNumber(CAnnotateElementRectangle::CornerArea(m_dX1, m_dY1, m_dX2, m_dY2, metric, scale)) +
             u' ' + unit;
    return 0;
}
