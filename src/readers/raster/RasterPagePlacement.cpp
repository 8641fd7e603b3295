/*
 * Gives the sink one decoded page in two steps: PlaceRasterPage lays the bitmap over the page's
 * extent, then EndRasterPage ends the page and sets its resolution.
 */
#include "readers/raster/RasterPagePlacement.h"

#include "model/RecordFormat.h"

#include <cmath>

namespace qx::readers {

HRESULT PlaceRasterPage(CParserInterface& sink, qx::PackedDib dib, int xDpi, int yDpi, int page,
                        bool laterPagesCompressed)
{
    if (dib.isNull() || xDpi <= 0 || yDpi <= 0)
        return E_INVALIDARG;
    // At 1000 units per inch, 100 pixels at 300 dpi make 333.3 units, cut to 333. The test above
    // keeps the divisor positive.
    const int x2 = qx::model::ClampToInt(std::trunc(static_cast<double>(dib.Width()) / xDpi * sink.unitsPerInchX));
    const int y2 = qx::model::ClampToInt(
        std::trunc(static_cast<double>(dib.RowCount()) / yDpi * sink.unitsPerInchY));
    if (page > 0 && laterPagesCompressed)
        return sink.CompressedBitmap(0, 0, x2, y2, std::move(dib), static_cast<int>(SRCCOPY), 0);
    return sink.Bitmap(0, 0, x2, y2, std::move(dib), static_cast<int>(SRCCOPY), 0);
}

void EndRasterPage(CParserInterface& sink, int page, int xDpi, int yDpi)
{
    if (page == 0)
        sink.EndDocument();
    else
        sink.EndPage(page);
    sink.resolutionX = xDpi;
    sink.resolutionY = yDpi;
}

} // namespace qx::readers
