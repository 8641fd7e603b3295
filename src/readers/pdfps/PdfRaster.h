// Rasterising PDF pages on poppler: a page at a resolution and depth becomes a packed DIB.
#pragma once

#include "platform/Types.h"
#include "readers/raster/RasterKit.h"

#include <QByteArray>
#include <QString>

#include <span>

namespace qx::readers {

// Results of a page, as the PDF reader reports them: no memory (the page passes a bound or the
// document's budget), and a document the rasteriser cannot open (damaged, protected) or a page
// it does not have.
constexpr int kPdfNoMemory = kKitOutOfMemory;
constexpr int kPdfCannotRead = -9;

// "%PDF-" and a version digit '.' digit in the first 8 bytes.
bool IsPdfHeader(std::span<const BYTE> head);

// The kit's PDF back end. Page `page` (0-based) is drawn at the options' resolution (200 dpi when
// they give none), anti-aliased as PDF viewers draw by default; their depth 1 gives a 1-bit page
// (black where the grey page is darker than half), 8 an 8-bit grey page, anything else 24 bits.
// A page whose raster would pass the bitmap bound or the budget, or that nests its graphics states
// past kMaxPdfNesting, is refused before it is drawn
// (kPdfNoMemory, the budget's message shown once). The file's bytes are read when given, else
// the file at its path.
extern const KitBackEnd kPdfBackEnd;

} // namespace qx::readers
