// Placing one rasterised page in the sink: a bitmap covering the page at its physical size, then
// the page's end. Shared by the readers whose pages come from a decoder or a rasteriser.
#pragma once

#include "model/ParserInterface.h"
#include "platform/PackedDib.h"

namespace qx::readers {

// Page 0 goes through Bitmap, later pages through Bitmap or CompressedBitmap as the reader keeps
// them; the extent is pixels / dpi in the sink's units, truncated. The page is not ended here.
HRESULT PlaceRasterPage(CParserInterface& sink, qx::PackedDib dib, int xDpi, int yDpi, int page,
                        bool laterPagesCompressed);
// EndDocument for page 0, EndPage for later pages; then the sink takes the page's resolution.
void EndRasterPage(CParserInterface& sink, int page, int xDpi, int yDpi);

} // namespace qx::readers
