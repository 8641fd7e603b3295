// Grey scaling for monochrome raster output: a 24-bit image resampled to the size it will take
// on the device and turned into 8-bit grey in the same pass, so that the dither that follows
// works at device resolution.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

namespace qx::model {

// Grey value of a pixel: weights 306, 601 and 117 of 1024 for red, green and blue.
constexpr BYTE GreyOf(int red, int green, int blue)
{
    return static_cast<BYTE>((blue * 117 + green * 601 + red * 306) >> 10);
}

// `count` grey entries (blue, green, red, reserved) rising in equal steps of 256 / count from 0;
// the reserved bytes are left as they are.
void FillGrayRamp(BYTE* colorTable, int count);

// A bottom-up 8-bit grey DIB of trunc(width x scaleX + 0.9) x trunc(height x scaleY + 0.9)
// pixels sampled from the nearest source pixel. Null for a null or non-24-bit source, a factor
// that is not positive, or when memory runs out.
PackedDib ScalePackedDibToGray(const PackedDib& dib, double scaleX, double scaleY);

} // namespace qx::model
