/*
 * Draws a rectangle's outline as a closed chain of elliptical arcs. CloudLayout divides the box
 * into an even number of steps each way, and GetCloudPoints lays arcs two steps wide along the
 * sides and joins them into one point list. Draw and Export build that list anew from the corners
 * at each call and treat it as a closed shape. Its points are absolute, so they are mapped with a
 * zero offset.
 */
#include "markup/elements/AnnotateElementRevisionCloud.h"

#include "markup/elements/ElementDrawing.h"
#include "model/Hatch.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace qx::markup;

namespace {

// A cloud needs nx + ny - 4 arcs. Far more than any drawn cloud has, yet small enough that a
// rectangle from a broken file (a sliver a million times taller than wide) cannot ask for
// gigabytes of points.
constexpr double kMaxSteps = 20000.0;

} // namespace

CAnnotateElementRevisionCloud::CAnnotateElementRevisionCloud(double x1, double y1, double x2, double y2)
    : CAnnotateElementCorners(kRevisionCloud, x1, y1, x2, y2)
{
}

CAnnotateElementRevisionCloud::CAnnotateElementRevisionCloud(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementCorners(kRevisionCloud, record)
{
}

CAnnotateElementRevisionCloud::CAnnotateElementRevisionCloud(const CAnnotateElementRevisionCloud* source)
    : CAnnotateElementCorners(kRevisionCloud, source)
{
}

void CAnnotateElementRevisionCloud::SetBoundary(double x1, double y1, double x2, double y2)
{
    PlaceCorners(x1, y1, x2, y2);
}

// Chooses the steps nx and ny and the arc radii s (across) and r (up). Both counts must be even,
// since an arc takes two steps and the loops in GetCloudPoints run over odd steps up to nx - 1 and
// ny - 1. A box of 80 by 80 gives 8 by 8 steps of 10; one of 80 by 30 would have 3 rows, so it
// gets 6 rows and 16 columns of 5.
bool CAnnotateElementRevisionCloud::CloudLayout(double w, double h, Layout* l)
{
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    double s = w / 8.0;
    int nx = 8;
    const double rows = h / s;
    // Written as a negation so that NaN is refused too, and placed before the conversion to int,
    // which is undefined for values out of range.
    if (!(rows <= kMaxSteps))
        return false;
    int ny = static_cast<int>(rows);
    if (ny % 2)
        ++ny;
    if (ny < 6) {
        // A low, wide cloud: six rows, and as many columns as fit at that step (an even number).
        ny = 6;
        s = h / 6.0;
        const double columns = w / s;
        if (!(columns <= kMaxSteps))
            return false;
        nx = static_cast<int>(columns);
        if (nx % 2) {
            ++nx;
            // The added column needs a smaller step, or the arcs would run past the right side: 85
            // by 30 gives 17 columns of 5, which become 18 of about 4.72.
            s = w / nx;
        }
    }
    *l = {nx, ny, s, h / ny};
    return true;
}

int CAnnotateElementRevisionCloud::GetCloudPoints(std::vector<DPOINT>* out) const
{
    out->clear();
    const double left = m_dX + std::min(m_dX1, m_dX2);
    const double right = m_dX + std::max(m_dX1, m_dX2);
    const double bottom = m_dY + std::min(m_dY1, m_dY2);
    const double top = m_dY + std::max(m_dY1, m_dY2);
    Layout l;
    if (!CloudLayout(right - left, top - bottom, &l))
        return 0;
    const int nx = l.nx;
    const int ny = l.ny;
    const double s = l.s;
    const double r = l.r;

    std::vector<double> pairs;
    try {
        // ArcToPolyline is told no buffer size, so the room must be there beforehand: 60 points of
        // two doubles for each arc, and for two arcs more than are laid. 8 by 8 steps give 14 * 60
        // * 2 = 1680 doubles.
        pairs.resize(static_cast<std::size_t>(nx + ny - 2) * 60 * 2);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int count = 0;
    auto arc = [&](double cx, double cy, double start, double sweep) {
        qx::model::ArcToPolyline(cx, cy, s, r, start, sweep, pairs.data(), count);
    };
    // Counter-clockwise from the lower-left corner: bottom, right side, top, left side; three-
    // quarter arcs round the corners, half arcs between them.
    for (int k = 1; k <= nx - 1; k += 2) {
        // Each arc starts where the one before ended. With nx = 8 the bottom has its centres at
        // steps 1, 3, 5 and 7; the first and last are the corners, so the next side starts at step
        // 3.
        const double start = k == 1 ? 90.0 : 180.0;
        const double sweep = k == 1 || k == nx - 1 ? 270.0 : 180.0;
        arc(left + k * s, bottom + r, start, sweep);
    }
    for (int j = 3; j <= ny - 1; j += 2)
        arc(left + (nx - 1) * s, bottom + j * r, 270.0, j == ny - 1 ? 270.0 : 180.0);
    for (int k = nx - 3; k >= 1; k -= 2)
        arc(left + k * s, top - r, 0.0, k == 1 ? 270.0 : 180.0);
    for (int j = 3; j <= ny - 3; j += 2)
        arc(left + s, top - j * r, 90.0, 180.0);

    try {
        out->resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int i = 0; i < count; ++i)
        (*out)[static_cast<std::size_t>(i)] = {pairs[2 * static_cast<std::size_t>(i)],
                                               pairs[2 * static_cast<std::size_t>(i) + 1]};
    return 1;
}

int CAnnotateElementRevisionCloud::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    std::vector<DPOINT> cloud;
    // A box without width or height has no cloud; that is answered with 1 here but with 0 in
    // Export.
    if (!GetCloudPoints(&cloud))
        return 1;
    DevicePoints d;
    if (!MapToDevice(*c, 0.0, 0.0, cloud, &d))
        return 0;
    return DrawClosedShape(*c, *this, d, static_cast<int>(d.points.size()));
}

int CAnnotateElementRevisionCloud::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                          double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                          BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::vector<DPOINT> cloud;
    std::vector<DPOINT> points;
    if (!GetCloudPoints(&cloud) || !MapToPage(m, 0.0, 0.0, cloud, &points))
        return 0;
    return ExportClosedShape(exporter, *this, points, scale);
}

int CAnnotateElementRevisionCloud::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (text)
        GetInfoHeader(text);
    return 0;
}
