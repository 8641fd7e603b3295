/*
 * Converts points between client pixels, where y grows downwards, and drawing units, where y grows
 * upwards unless the page is flipped. ClientToDrawing takes off scroll, centring and zoom and
 * leaves rotation, flip and mirror to LayoutToDrawing; DrawingToClient goes the opposite way. Both
 * read the offsets that UpdateCentring stores, so it has to run again after a change of page,
 * zoom, rotation or window size.
 */
#include "docview/ViewTransform.h"

#include "model/RenderTransform.h"
#include "util/Geometry.h"

#include <cmath>
#include <numbers>

namespace qx::docview {

namespace {

// Coordinates far outside the page (a click miles off a tiny zoom) must not overflow an int.
constexpr auto Truncate = &qx::model::RenderTransform::Trunc;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

} // namespace

void ViewTransform::RotatedPageSize(double& width, double& height) const
{
    width = pageWidth;
    height = pageHeight;
    if (rotation != 0)
        qx::util::GetRotatedExtent(rotation, width, height);
}

void ViewTransform::ZoomedPageSize(int& cx, int& cy) const
{
    double w = 0, h = 0;
    RotatedPageSize(w, h);
    // The 0.9 counts a started pixel as a whole one once it is a tenth full: 100.3 becomes 101,
    // while 100.05 stays 100.
    cx = Truncate(w * zoom + 0.9);
    cy = Truncate(h * zoom + 0.9);
}

void ViewTransform::UpdateCentring(int clientWidth, int clientHeight)
{
    double w = 0, h = 0;
    RotatedPageSize(w, h);
    const int zw = Truncate(w * zoom);
    const int zh = Truncate(h * zoom);
    // A page 1000 wide at zoom 0.25 takes 250 pixels; in a client area of 401 the offset is 151 /
    // 2 = 75. A page that fills the area gets 0.
    offsetX = zw < clientWidth ? (clientWidth - zw) / 2 : 0;
    offsetY = zh < clientHeight ? (clientHeight - zh) / 2 : 0;
}

void ViewTransform::LayoutToDrawing(double u, double v, double& x, double& y) const
{
    double wr = 0, hr = 0;
    RotatedPageSize(wr, hr);
    if (rotation == 0) {
        x = mirror ? wr - u : u;
        y = flip ? v : hr - v;
        return;
    }
    const double a = rotation * kRadiansPerDegree;
    // Turns about the centre: half the rotated size comes off before, half the unrotated size goes
    // on after. For a 200 by 100 page at 90 degrees, laid out as 100 by 200, the layout point
    // (100, 100) gives du 50 and dv 0, hence xr 100 and yr 100, and unflipped the drawing point
    // (100, 0).
    const double du = u - wr / 2;
    const double dv = v - hr / 2;
    const double xr = du * std::cos(a) - dv * std::sin(a) + pageWidth / 2.0;
    const double yr = du * std::sin(a) + dv * std::cos(a) + pageHeight / 2.0;
    y = flip ? yr : pageHeight - yr;
    x = mirror ? pageWidth - xr : xr;
}

void ViewTransform::ClientToDrawing(int& x, int& y) const
{
    // Without a positive zoom there is nothing to divide by, and the point stays unchanged.
    if (zoom <= 0)
        return;
    const double u = (static_cast<double>(x) + scrollX - offsetX) / zoom;
    const double v = (static_cast<double>(y) + scrollY - offsetY) / zoom;
    double dx = 0, dy = 0;
    LayoutToDrawing(u, v, dx, dy);
    x = Truncate(dx);
    y = Truncate(dy);
}

void ViewTransform::DrawingToClient(int& x, int& y, bool windowRelative) const
{
    double px = 0, py = 0;
    if (rotation == 0) {
        double wr = 0, hr = 0;
        RotatedPageSize(wr, hr);
        px = (mirror ? wr - x : x) * zoom;
        py = (flip ? y : hr - y) * zoom;
    } else {
        const int hx = pageWidth / 2;
        const int hy = pageHeight / 2;
        int wi = pageWidth, hi = pageHeight;
        qx::util::GetRotatedExtentInt(rotation, wi, hi);
        const double dx = mirror ? static_cast<double>(pageWidth) - x - hx : static_cast<double>(x) - hx;
        const double dy = flip ? static_cast<double>(y) - hy : static_cast<double>(pageHeight) - y - hy;
        // The negated angle undoes the turn of LayoutToDrawing; mirror and flip were applied just
        // before, the reverse of the order there.
        const double a = -rotation * kRadiansPerDegree;
        px = (wi / 2 + dx * std::cos(a) - dy * std::sin(a)) * zoom;
        py = (hi / 2 + dx * std::sin(a) + dy * std::cos(a)) * zoom;
    }
    if (windowRelative) {
        px += offsetX - scrollX;
        py += offsetY - scrollY;
    } else {
        px += offsetX;
        py += offsetY;
    }
    x = Truncate(px);
    y = Truncate(py);
}

} // namespace qx::docview
