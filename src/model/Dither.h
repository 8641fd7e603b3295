// Reduction of an image to 1, 4 or 8 bits per pixel with a fixed palette by two-way error
// diffusion: each pixel passes half its error on to the next pixel in the scan direction and
// half to the same column of the next row; rows run left to right and right to left in turn.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <array>
#include <cstddef>

namespace qx::model {

struct DitherColor {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
};

// The fixed palette of a depth (the entries past 2^depth are black) and, for depths 4 and 8,
// the palette index of every combination of 4-bit red, green and blue levels, at
// (red << 8) | (blue << 4) | green.
struct DitherPalette {
    int depth = 0;
    std::array<DitherColor, 256> colors{};
    std::array<BYTE, 4096> inverse{};
};

// Colour values of the 16 levels of a 4-bit channel in the inverse map.
inline constexpr std::array<int, 16> kDitherLevels = {0,   20,  40,  60,  80,  100, 120, 140,
                                                      160, 175, 190, 205, 220, 235, 245, 255};

DitherPalette BuildDitherPalette(int depth);

// The palette entry nearest to a colour: the smallest sum of channel differences, where a
// channel asked for at full 255 counts a difference above 50 as 50 more (saturated colours keep
// their hue); on a tie the smaller largest difference, then the lower index.
int FindNearestPaletteColor(const DitherPalette& palette, BYTE red, BYTE green, BYTE blue);

// An empty bottom-up DIB: palette of 2^depth entries (up to 8 bits), pixels 0, 75 dpi.
PackedDib CreateEmptyDib(int width, int height, int depth);

// The image dithered to `depth` (1, 4 or 8) with the fixed palette. Sources of 1, 4, 8, 16
// (5-5-5, or as their BI_BITFIELDS masks say), 24 and 32 bits are read; a 1-bit source is black
// and white whatever its colour table says. When `bits` is given the rows are taken from there (bitsSize
// bytes, the DIB's layout) instead of from behind the colour table. Null for a null source, another depth, an
// unreadable source, or when memory runs out. The source is not changed.
PackedDib DitherDib(const PackedDib& dib, int depth, const BYTE* bits = nullptr, std::size_t bitsSize = 0);

} // namespace qx::model
