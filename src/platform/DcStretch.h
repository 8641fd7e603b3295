// Resampling of a DIB into the visible part of a destination rectangle: nearest pixels, or, when
// shrinking, area averaging or the darkest pixel of each cell, so that one-pixel lines of a large
// scan stay visible (as grey, or as dark as they are) rather than vanishing between samples.
// Only the visible part is computed, so a huge raster shown at a deep zoom costs no more than the
// window it fills.
#pragma once

#include "platform/Types.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <vector>

namespace qx {

class PackedDib;

struct DibStretch {
    // Source rectangle in picture coordinates, rows counted from the top.
    int sx = 0;
    int sy = 0;
    int sw = 0;
    int sh = 0;
    // Destination rectangle (positive size) and the mirroring of the source inside it.
    QRect dest;
    bool mirrorX = false;
    bool mirrorY = false;
    bool areaAverage = false;
    // Shrinking keeps the darkest source pixel of each cell (as seen on white); area averaging
    // takes precedence.
    bool keepDark = false;
    // Replaces the DIB's colour table; alpha 0 leaves a pixel transparent.
    const std::vector<QRgb>* palette = nullptr;
};

// The colour table of a DIB as opaque colours (empty for DIBs without one).
std::vector<QRgb> DibColorTable(const PackedDib& dib);

// The pixels of `visible` (a part of st.dest) as RGB32, or ARGB32_Premultiplied when the palette
// has transparent entries. Null for an unsupported DIB (RLE, odd depths) or an empty area.
QImage StretchDibRegion(const PackedDib& dib, const DibStretch& st, const QRect& visible);

} // namespace qx
