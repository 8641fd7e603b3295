// Pens, brushes, dash patterns and colour rules of the page renderer. The pen is remade only when
// colour, line type or width change; dash patterns are the program's own (stepped pixel by pixel
// so they look the same on every device) unless Windows-style line styles are asked for.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

class CZuvezed;

namespace qx {
class CDeviceContext;
}

namespace qx::model {

// Chooses the pen (and, with fills shown, the brush) for a primitive with this attribute word,
// device width and colour, applying the pen table when given.
void SelectRenderPen(const CZuvezed& model, CDeviceContext& dc, std::int32_t attr, int width, COLORREF color,
                     const PENTABLEENTRY* penTable, BOOL monochrome);
// Replaces a colour too close to the render's background by the background's complement when
// the model asks for adjusted colours (white lines on a white page become black).
void AdjustToBackground(const CZuvezed& model, COLORREF& color);
// |dR| + |dG| + |dB|.
DWORD ColorDistance(COLORREF a, COLORREF b);
// The colour of a shaded fill: each channel moved towards white by (100 - shading) percent.
// From 100 on, out is left as it is.
void LightenColor(int shading, COLORREF color, COLORREF& out);

// Draws with the current pen and, when a dash pattern is active, steps the pattern along the
// points; the pattern restarts at the first point.
void DrawStyledPolyline(const CZuvezed& model, CDeviceContext& dc, POINT* points, int count);
void StyledMoveTo(const CZuvezed& model, CDeviceContext& dc, int x, int y);
void StyledLineTo(const CZuvezed& model, CDeviceContext& dc, int x, int y);
void StepDashedLine(const CZuvezed& model, CDeviceContext& dc, int x, int y);

// Starts a render's pen cache: no pen yet, solid, round caps and joins, no dashes.
void ResetPenCache(const CZuvezed& model, COLORREF color);

} // namespace qx::model
