// Bitmap drawing helpers over the device context: conversions between packed DIBs and the
// device's own picture format, drawing with one colour-table entry transparent, constant-alpha
// blending, and the colour-depth test.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"
#include "util/ColorHelpers.h"

#include <QImage>

namespace qx {
class CDeviceContext;
}

namespace qx::util {

// The DIB as a picture in the device format; null for a null or undecodable DIB. The palette
// only matters on palette devices, which the program does not draw on.
QImage DibToBitmap(const PackedDib& dib, const DibPalette* palette);

// A packed DIB of the picture at 1, 4, 8 or 24 bits per pixel (bitCount 0 takes the picture's
// own depth, rounded up; above 8 gives 24). Pictures of 8 bits or fewer are matched to the
// palette, or to the default palette when none is given. Only uncompressed DIBs are made: any
// other compression gives null, as does a null picture or lack of memory.
PackedDib BitmapToDib(const QImage& bitmap, const DibPalette* palette, DWORD compression, int bitCount);

// Stretches a DIB of up to 8 bits per pixel onto the device with colour-table entry `index`
// (masked to the table size) left transparent. S_OK, also for deeper DIBs, which are not drawn;
// E_FAIL for a null DIB.
HRESULT DrawDibTransparent(CDeviceContext& dc, const PackedDib& dib, int x, int y, int width, int height,
                           int sx, int sy, int sw, int sh, int index);

// Blends the source rectangle (DIB coordinates, rows from the bottom) into the destination:
// 32-bit DIBs with their per-pixel alpha (premultiplied, as blending expects), others at the
// constant alpha 0-255. S_OK, or E_OUTOFMEMORY when the intermediate picture cannot be made.
HRESULT AlphaBlendDib(CDeviceContext& dc, const PackedDib& dib, int x, int y, int width, int height, int sx,
                      int sy, int sw, int sh, int alpha);

// More than 256 colours.
BOOL IsHighColorDC(const CDeviceContext& dc);

} // namespace qx::util
