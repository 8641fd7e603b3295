/*
 * Finds the shift between two pages' origins by sending the corner (0, 0) of each through a
 * transform built from the same options and that page's own extents, then subtracting the results.
 */
#include "docview/CompareAlignment.h"

#include "model/RenderTransform.h"
#include "model/Zuvezed.h"
#include "util/Geometry.h"

namespace qx::docview {

namespace {

// Where the page's corner (0, 0) lands before the device offset.
void Corner(const CZuvezed& model, int page, const RENDEROPTIONS& o, double& x, double& y)
{
    const PAGEINFO& info = model.GetPage(page);
    // These start as the unrotated extents and are turned in place, as the transform needs both
    // sizes.
    int rotatedWidth = info.maxX, rotatedHeight = info.maxY;
    qx::util::GetRotatedExtentInt(o.rotation, rotatedWidth, rotatedHeight);
    const qx::model::RenderTransform transform(o, info.maxX, info.maxY, rotatedWidth, rotatedHeight);
    transform.Map(0, 0, x, y);
}

} // namespace

void CompareAlignment(const CZuvezed& drawing, const CZuvezed& comparison, const RENDEROPTIONS& o, double& dx,
                      double& dy)
{
    double ownX = 0, ownY = 0, otherX = 0, otherY = 0;
    Corner(drawing, o.page, o, ownX, ownY);
    Corner(comparison, 0, o, otherX, otherY);
    dx = ownX - otherX;
    dy = ownY - otherY;
}

} // namespace qx::docview
