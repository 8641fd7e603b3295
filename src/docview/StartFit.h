// The fit a view is started with, kept while the window around it settles.
#pragma once

class CQuorvexView;

namespace qx::docview {

// Fits the page at the start rotation and keeps that fit through the resizes that follow, until
// the view shows anything else (a zoom, a scroll, a turn): the frame's bars may take their final
// height only after the first paint, and a page fitted to the first, larger view would then be
// cut off with nothing to scroll to.
void FitAtStartRotation(CQuorvexView* view, double rotation);

} // namespace qx::docview
