/*
 * Paints a stroke of points over a finished drawing in the background colour, and exports the same
 * points as an open path. The points are held relative to m_dX and m_dY, which the mapping adds
 * back. Screen painting goes through DrawImage, where the background colour is handed in.
 */
#include "markup/elements/AnnotateElementEraser.h"

#include <cmath>

using namespace qx::markup;

CAnnotateElementEraser::CAnnotateElementEraser(int count, const DPOINT* points)
    : CAnnotateElementPoints(kEraser, count, points)
{
}

CAnnotateElementEraser::CAnnotateElementEraser(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kEraser, record, MARKUPELEMENTRECORD::kCommonSize)
{
}

CAnnotateElementEraser::CAnnotateElementEraser(const CAnnotateElementEraser* source)
    : CAnnotateElementPoints(kEraser, source)
{
}

int CAnnotateElementEraser::DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset,
                                      double rotation, int pageWidth, int pageHeight, const RECT*,
                                      BOOL mirrorX, BOOL mirrorY, COLORREF background)
{
    const MARKUPDRAWCONTEXT c = ImageContext(dc, zoom, xOffset, yOffset, rotation, pageWidth, pageHeight,
                                             mirrorX, mirrorY, background);
    DevicePoints d;
    // dc is tested ahead of the mapping, and the stroke below dereferences it. An unmapped stroke
    // paints nothing and returns 0.
    if (!dc || !MapToDevice(c, m_dX, m_dY, m_points, &d))
        return 0;
    // The width is rounded up so that zooming out does not leave a rim of the covered drawing:
    // width 3 at zoom 0.5 is 1.5 and becomes 2 pixels.
    PaintOver(*dc, d.points, background, DeviceInt(std::ceil(m_nLineWidth * zoom)), false);
    return 1;
}

int CAnnotateElementEraser::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                   double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                   BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    return ExportOpen(exporter, m);
}

int CAnnotateElementEraser::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    const QString unit = unitName ? QString::fromUtf16(unitName) : LengthUnit(metric);
    *text += QStringLiteral("\nLength : ") + InfoNumber(PathLength(metric, scale)) + u' ' + unit;
    return 0;
}
