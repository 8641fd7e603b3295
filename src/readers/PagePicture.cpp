/*
 * Turns a decoded raster into a page: pixel counts become sink units, 32-bit rows become 24-bit
 * ones, and the finished DIB moves into the sink as one bitmap record.
 */
#include "readers/PagePicture.h"

#include "model/ParserInterface.h"
#include "model/RecordFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qx::readers {

int PictureUnits(std::int64_t pixels, double dpi, std::int32_t unitsPerInch)
{
    // 3300 pixels at 300 dpi with 1000 units per inch give 11000; std::min caps the upper end
    // only.
    return std::min(qx::model::ClampToInt(std::trunc(static_cast<double>(pixels) / dpi * unitsPerInch)),
                    kMaxPictureUnits);
}

HRESULT PlacePicture(CParserInterface& sink, int x2, int y2, qx::PackedDib dib, bool compressed)
{
    const HRESULT placed =
        compressed ? sink.CompressedBitmap(0, 0, x2, y2, std::move(dib), static_cast<int>(SRCCOPY), 0)
                   : sink.Bitmap(0, 0, x2, y2, std::move(dib), static_cast<int>(SRCCOPY), 0);
    return placed == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

void CopyRgbRow(const QImage& rgb32, int y, BYTE* to)
{
    const auto* from = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
    for (int x = 0, width = rgb32.width(); x < width; ++x, to += 3) {
        // A 24-bit DIB stores blue first, so each pixel is written blue, green, red.
        to[0] = static_cast<BYTE>(qBlue(from[x]));
        to[1] = static_cast<BYTE>(qGreen(from[x]));
        to[2] = static_cast<BYTE>(qRed(from[x]));
    }
}

void CopyRgbRows(const QImage& rgb32, qx::PackedDib& dib)
{
    for (int y = 0; y < rgb32.height(); ++y)
        CopyRgbRow(rgb32, y, dib.ScanLineFromTop(y));
}

} // namespace qx::readers
