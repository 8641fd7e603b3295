// A picture delivered as the whole page: how every raster reader ends its page.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QImage>
#include <cstdint>

class CParserInterface;

namespace qx::readers {

// The largest extent a picture is placed at: as far as a plot's coordinates reach, so that the
// page's sizes and sums stay within int whatever a header declares.
constexpr int kMaxPictureUnits = 1 << 30;
// The sink units that `pixels` picture elements take at `dpi` dots per inch, truncated and
// clamped to kMaxPictureUnits.
int PictureUnits(std::int64_t pixels, double dpi, std::int32_t unitsPerInch);

// Copies the rows of a 32-bit RGB picture into a 24-bit DIB of the same size, top row first.
void CopyRgbRows(const QImage& rgb32, qx::PackedDib& dib);
// Row y of such a picture as 24-bit pixels into `to`.
void CopyRgbRow(const QImage& rgb32, int y, BYTE* to);

// Places the picture from (0, 0) to (x2, y2), copied as it is; `compressed` keeps it compressed
// (the later pages of a multi-page file). S_OK when the sink kept it, E_OUTOFMEMORY when the sink
// had no memory for it: the reader must then report its page as failed for lack of memory, since
// the page the user sees is empty. Any other answer of the sink counts as kept.
[[nodiscard]] HRESULT PlacePicture(CParserInterface& sink, int x2, int y2, qx::PackedDib dib,
                                   bool compressed = false);

} // namespace qx::readers
