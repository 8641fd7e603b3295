// The page renderer: draws one page of a display list onto a device context, for the view,
// printing, clipboard copies, comparisons and page thumbnails.
#pragma once

#include "model/RenderOptions.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

class CZuvezed;

namespace qx {
class CDeviceContext;
}

namespace qx::model {

// 1 after drawing (also when a cancel cut the drawing short); 0 when the page has no display list
// or a bitmap's intermediate picture cannot be made; E_OUTOFMEMORY when a bitmap cannot be
// inflated for lack of memory.
int RenderPage(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options);

// How many horizontal bands, each on a thread of its own, RenderPage draws this page in onto this
// device within clip: more than one only for a large vector page into a large 32-bit picture
// that the context does not clip or transform itself.
int RenderBandCount(const CZuvezed& model, const CDeviceContext& dc, const RECT& clip);

// A 24-bit picture of the page whose longer side is `size` pixels, framed and centred, drawn
// with the drawing switches and the monochrome flag of `switches` (without pen table or grey).
HRESULT CreatePageThumbnail(CZuvezed& model, int page, int size, const RENDEROPTIONS& switches,
                            PackedDib& out);

} // namespace qx::model
