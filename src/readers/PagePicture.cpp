#include "readers/PagePicture.h"

#include "model/ParserInterface.h"
#include "model/RecordFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qx::readers {

int PictureUnits(std::int64_t pixels, double dpi, std::int32_t unitsPerInch)
{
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

} // namespace qx::readers
