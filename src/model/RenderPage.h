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

// RenderPage with options filled from the arguments and the settings (grey scaling off).
int DrawPage(CZuvezed& model, CDeviceContext& dc, double scale, int offsetX, int offsetY,
             double rotation, const RECT* clipRect, BOOL printQuality, BOOL showFills,
             BOOL mirrorLeftRight, BOOL mirrorTopBottom, BOOL monochrome, COLORREF background,
             const PENTABLEENTRY* penTable, const std::int32_t* penVisible, int page,
             COLORREF monoColour, BOOL singleColour);

// A 24-bit picture of the page whose longer side is `size` pixels, framed and centred.
HRESULT CreatePageThumbnail(CZuvezed& model, int page, int size, PackedDib& out);

} // namespace qx::model
