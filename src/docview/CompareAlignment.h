// Where a comparison file is drawn over a drawing: both pages share their lower-left corner, so
// that pages of different sizes meet at their origin instead of at their upper edge.
#pragma once

#include "model/RenderOptions.h"

class CZuvezed;

namespace qx::docview {

// Device units by which `comparison`'s page 0, drawn with `o`, moves so that its corner (0, 0)
// lands where that of `drawing`'s page o.page does. Scale, rotation, mirror and flip map both
// pages alike; only their sizes differ.
void CompareAlignment(const CZuvezed& drawing, const CZuvezed& comparison, const RENDEROPTIONS& o, double& dx,
                      double& dy);

} // namespace qx::docview
