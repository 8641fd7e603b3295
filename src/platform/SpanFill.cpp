#include "platform/SpanFill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qx {

namespace {

// Points are taken in 26.6 fixed point, positions along a row in 16.16: the painter's own units,
// so that both put every edge on the same pixels.
constexpr std::int64_t kOne = 65536;
// Points further out than this leave the range the painter fills without clipping its outline
// first.
constexpr int kCoordinateLimit = 32767;

struct Edge {
    std::int64_t x;     // at the centre of the current row, plus half a pixel
    std::int64_t delta; // per row
    int top, bottom;    // rows, both inclusive
    int winding;
};

struct Crossing {
    int x;
    int winding;
};

// The edge from a to b (in 26.6) over the rows [top, bottom] whose centres it spans.
void AddEdge(std::vector<Edge>& edges, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
             int top, int bottom)
{
    int winding = 1;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        winding = -1;
    }
    const int first = std::max(top, static_cast<int>((ay + 32) >> 6));
    const int last = std::min(bottom, static_cast<int>((by - 32) >> 6));
    if (first > last)
        return;
    const std::int64_t start = kOne / 2 + ax * 1024;
    if (bx == ax) {
        edges.push_back({start, 0, first, last, winding});
        return;
    }
    // The slope as the painter rounds it: a double, cut toward zero to 16.16.
    const double slope = static_cast<double>(bx - ax) / static_cast<double>(by - ay);
    const auto delta = static_cast<std::int64_t>(slope * 65536.);
    const std::int64_t x =
        start + ((delta * (static_cast<std::int64_t>(first) * kOne + kOne / 2 - ay * 1024)) >> 16);
    edges.push_back({x, delta, first, last, winding});
}

} // namespace

bool SpanFillTakes(const POINT* points, int count)
{
    for (int i = 0; i < count; ++i)
        if (points[i].x < -kCoordinateLimit || points[i].x > kCoordinateLimit ||
            points[i].y < -kCoordinateLimit || points[i].y > kCoordinateLimit)
            return false;
    return true;
}

void FillSpans(const POINT* points, const int* counts, int outlines, bool winding, const QRect& clip,
               const std::function<void(int y, int x0, int x1)>& span)
{
    if (!points || !counts || outlines <= 0 || clip.isEmpty())
        return;
    int minY = INT32_MAX, maxY = INT32_MIN;
    int total = 0;
    for (int k = 0; k < outlines; ++k) {
        for (int i = 0; i < std::max(counts[k], 0); ++i) {
            minY = std::min(minY, points[total + i].y);
            maxY = std::max(maxY, points[total + i].y);
        }
        total += std::max(counts[k], 0);
    }
    if (total < 3)
        return;
    const int top = std::max(clip.top(), minY);
    const int bottom = std::min(clip.bottom(), maxY - 1);
    if (top > bottom)
        return;

    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(total));
    const POINT* p = points;
    for (int k = 0; k < outlines; ++k) {
        const int n = std::max(counts[k], 0);
        for (int i = 0; i < n; ++i) {
            const POINT& a = p[i];
            const POINT& b = p[i + 1 < n ? i + 1 : 0];
            AddEdge(edges, std::int64_t(a.x) * 64, std::int64_t(a.y) * 64, std::int64_t(b.x) * 64,
                    std::int64_t(b.y) * 64, top, bottom);
        }
        p += n;
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });

    // Crossings outside the clip count at its edges, where the painter clips the outline.
    const std::int64_t leftFP = std::int64_t(clip.left()) * kOne;
    const std::int64_t rightFP = (std::int64_t(clip.right()) + 1) * kOne;
    const int mask = winding ? ~0 : 1;
    std::vector<std::size_t> active;
    std::vector<Crossing> row;
    std::size_t next = 0;
    for (int y = edges.front().top; y <= bottom && (next < edges.size() || !active.empty()); ++y) {
        for (; next < edges.size() && edges[next].top == y; ++next)
            active.push_back(next);
        row.clear();
        for (const std::size_t e : active)
            row.push_back(
                {static_cast<int>(std::clamp(edges[e].x, leftFP, rightFP) >> 16), edges[e].winding});
        // From one row to the next the crossings mostly keep their order: checked in one pass,
        // sorted only when it changed.
        const auto byX = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
        if (!std::is_sorted(row.begin(), row.end(), byX))
            std::sort(row.begin(), row.end(), byX);
        int x = 0;
        int inside = 0;
        for (const Crossing& c : row) {
            if ((inside & mask) && c.x > x)
                span(y, x, c.x);
            x = c.x;
            inside += c.winding;
        }
        // Edges that end on this row leave; the others step to the next.
        std::size_t kept = 0;
        for (const std::size_t e : active) {
            if (edges[e].bottom == y)
                continue;
            edges[e].x += edges[e].delta;
            active[kept++] = e;
        }
        active.resize(kept);
    }
}

} // namespace qx
