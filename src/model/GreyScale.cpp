/*
 * Resamples a 24-bit bitmap and turns it into 8-bit grey in one pass, reading one source pixel for
 * each output pixel. The output palette is a 256-step ramp, so a pixel's index is also its grey
 * value. Source columns are worked out once, before the rows are walked.
 */
#include "model/GreyScale.h"

#include "model/Zuvezed.h"

#include <cmath>
#include <vector>

namespace qx::model {

void FillGrayRamp(BYTE* colorTable, int count)
{
    if (!colorTable || count <= 0)
        return;
    // Integer division can leave the top of the range unreached: 16 entries step by 16 and end at
    // 240, 256 entries end at 255.
    const int step = std::max(256 / count, 1);
    for (int i = 0; i < count; ++i) {
        const BYTE v = static_cast<BYTE>(i * step);
        colorTable[4 * i] = colorTable[4 * i + 1] = colorTable[4 * i + 2] = v;
    }
}

PackedDib ScalePackedDibToGray(const PackedDib& dib, double scaleX, double scaleY)
{
    // The negated comparisons also refuse a factor that is NaN.
    if (dib.isNull() || dib.BitCount() != 24 || dib.Compression() != BI_RGB || !(scaleX > 0) || !(scaleY > 0))
        return {};
    const int srcWidth = dib.Width();
    const int srcHeight = dib.RowCount();
    // For 10 columns at 0.25, 2.5 + 0.9 truncates to 3, and source columns 0, 4 and 8 are read.
    const int width = ClampToInt(std::trunc(srcWidth * scaleX + 0.9));
    const int height = ClampToInt(std::trunc(srcHeight * scaleY + 0.9));
    PackedDib grey = PackedDib::Create(width, height, 8);
    if (grey.isNull())
        return {};
    grey.SetSizeImage(0);
    FillGrayRamp(grey.Palette(), 256);

    // Nearest-neighbour sampling: one division per column here and one per row below.
    std::vector<int> column;
    try {
        column.resize(static_cast<std::size_t>(width));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int j = 0; j < width; ++j) {
        const double t = std::trunc(j / scaleX);
        column[j] = t < srcWidth ? static_cast<int>(t) : -1;
    }
    for (int i = 0; i < height; ++i) {
        const double s = std::trunc(i / scaleY);
        if (s > srcHeight - 1)
            break;
        const BYTE* src = dib.ScanLineFromTop(static_cast<int>(s));
        BYTE* out = grey.ScanLineFromTop(i);
        for (int j = 0; j < width; ++j) {
            if (column[j] < 0)
                continue;
            const BYTE* p = src + 3 * static_cast<std::size_t>(column[j]);
            out[j] = GreyOf(p[2], p[1], p[0]);
        }
    }
    return grey;
}

} // namespace qx::model
