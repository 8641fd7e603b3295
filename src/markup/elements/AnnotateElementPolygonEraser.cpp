/*
 * Covers a polygon of the drawing with the background colour, using the point list of the base
 * class. It overrides DrawImage instead of the Draw that the polygon and polyline kinds use, and
 * builds its own drawing context there from the single view values. Export maps the same list to
 * the page and writes it as a plain polygon, without the line and fill handling of
 * ExportClosedShape.
 */
#include "markup/elements/AnnotateElementPolygonEraser.h"

using namespace qx::markup;

CAnnotateElementPolygonEraser::CAnnotateElementPolygonEraser(int count, const DPOINT* points)
    : CAnnotateElementPoints(kPolygonEraser, count, points)
{
}

CAnnotateElementPolygonEraser::CAnnotateElementPolygonEraser(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kPolygonEraser, record, MARKUPELEMENTRECORD::kCommonSize)
{
}

CAnnotateElementPolygonEraser::CAnnotateElementPolygonEraser(const CAnnotateElementPolygonEraser* source)
    : CAnnotateElementPoints(kPolygonEraser, source)
{
}

int CAnnotateElementPolygonEraser::DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset,
                                             double rotation, int pageWidth, int pageHeight, const RECT*,
                                             BOOL mirrorX, BOOL mirrorY, COLORREF background)
{
    const MARKUPDRAWCONTEXT c = ImageContext(dc, zoom, xOffset, yOffset, rotation, pageWidth, pageHeight,
                                             mirrorX, mirrorY, background);
    DevicePoints d;
    // The list is relative; m_dX and m_dY place it during the mapping. When that fails nothing is
    // painted and the result is 0.
    if (!dc || !MapToDevice(c, m_dX, m_dY, m_points, &d))
        return 0;
    PaintOver(*dc, d.points, background, 1, true);
    return 1;
}

int CAnnotateElementPolygonEraser::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                          double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                          BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::vector<DPOINT> points;
    if (!MapForExport(exporter, m, &points))
        return 0;
    // An eraser without points writes nothing but still returns 1; 0 is kept for a missing
    // exporter or a failed mapping.
    if (!points.empty())
        exporter->Polygon(points.data(), static_cast<int>(points.size()));
    return 1;
}

BOOL CAnnotateElementPolygonEraser::HitTest(double x, double y, int) const
{
    // No tolerance and no line width: an eraser has no outline of its own to catch.
    return PointInPolygon(m_points, x - m_dX, y - m_dY);
}

int CAnnotateElementPolygonEraser::GetInfoText(QString* text, BOOL metric, double scale,
                                               const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    double area = 0.0;
    double perimeter = 0.0;
    QString areaUnit;
    AreaAndPerimeter(metric, scale, unitName, &area, &perimeter, &areaUnit);
    // AreaAndPerimeter never scales the perimeter, so a user unit name may appear behind the area
    // but not here.
    const QString perimeterUnit = metric ? QStringLiteral("mm") : QStringLiteral("in");
    *text += QStringLiteral("\nPoints   : ") + QString::number(GetPointCount()) +
             QStringLiteral("\nArea     : ") + InfoNumber(area) + u' ' + areaUnit +
             QStringLiteral("\nPerimeter: ") + InfoNumber(perimeter) + u' ' + perimeterUnit;
    return 0;
}
