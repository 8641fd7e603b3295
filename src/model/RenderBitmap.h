// Drawing of the bitmap records inside a page render: placement, mirror and flip, rotation, ink
// recolouring, raster operations, transparency and area-averaged downscaling.
#pragma once

#include "model/RenderOptions.h"
#include "model/RenderTransform.h"
#include "platform/Types.h"

#include <cstdint>

class CZuvezed;

namespace qx {
class CDeviceContext;
}

namespace qx::model {

struct BitmapDrawContext {
    const CZuvezed& model;
    CDeviceContext& dc;
    const RENDEROPTIONS& options;
    const RenderTransform& transform;
    const RECT& clip;
    COLORREF currentColor;
};

// Draws a bitmap or compressed bitmap record. 1 to go on with the walk; 0 or E_OUTOFMEMORY end
// the render with that result.
int DrawBitmapRecord(const BitmapDrawContext& context, const std::int32_t* record);

// Forgets the inflated bitmaps kept for repaints (they are also found again only while the
// stored bytes are unchanged, so a changed bitmap table never shows a stale picture).
void ClearBitmapCache();

} // namespace qx::model
