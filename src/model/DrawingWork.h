// What drawing a record costs a raster picture beyond the record itself, in steps of the work
// limit (model/WorkLimit.h). A line sets a pixel along its length however few points it has; a
// wide stroke fills the outline of each of its segments on its own, so a pen wider than the
// picture fills the whole picture once per segment; a hatch cuts every one of its lines by every
// edge of the area; a picture is read whole and scaled over the part of the page it covers,
// however small it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::model {

// Pixels of a thin line a step sets; pixel rows a step of a wide stroke covers, and pixels it
// fills.
constexpr double kLinePixelsPerStep = 32;
constexpr double kStrokeRowsPerStep = 16;
constexpr double kStrokePixelsPerStep = 1024;
// Hatch lines cut by an edge per step.
constexpr double kHatchCutsPerStep = 64;
// Rows an edge of a filled area crosses per step: a fill finds, on every pixel row, where each
// edge crosses it, and keeps the edges of the row in order, which costs a step a crossing when
// thousands of edges cross each row.
constexpr double kFillCrossingsPerStep = 1;
// Bytes of a picture a step reads (expands, turns), and pixels of a raster page it scales the
// picture into.
constexpr double kImageBytesPerStep = 256;
constexpr double kImagePixelsPerStep = 64;

// A segment's two sides together, |dx| + |dy|, which no length exceeds: a thin stroke whose
// sides add up to fewer than kLinePixelsPerStep pixels counts no step, without a square root.
constexpr long long kLineSidesPerStep = static_cast<long long>(kLinePixelsPerStep);
template <class Point> long long SegmentSides(const Point& from, const Point& to)
{
    return std::llabs(static_cast<long long>(to.x) - from.x) +
           std::llabs(static_cast<long long>(to.y) - from.y);
}

inline std::int64_t WholeSteps(double steps)
{
    return steps < 9e18 ? static_cast<std::int64_t>(steps) : std::numeric_limits<std::int64_t>::max();
}

// Steps of a stroke `width` pixels wide through `count` points, on a picture of `pictureWidth`
// by `pictureHeight` pixels that clips every segment: a thin segment sets a pixel along its
// length, a wide one fills its outline.
// `diagonal` is the picture's, std::hypot(pictureWidth, pictureHeight): a renderer that charges
// millions of short lines to one picture works it out once.
template <class Point>
std::int64_t StrokeSteps(const Point* points, int count, double width, double pictureWidth,
                         double pictureHeight, double diagonal)
{
    if (!points || count < 2 || !(pictureWidth > 0) || !(pictureHeight > 0))
        return 0;
    const bool wide = width > 1;
    double steps = 0;
    if constexpr (std::is_integral_v<decltype(points->x)> && std::is_integral_v<decltype(points->y)>) {
        // Whole-number points always give finite lengths; a thin stroke adds them up alone.
        if (!wide) {
            // No length is longer than its two sides together, so a stroke whose sides add up to
            // less than a step's pixels counts no step: most strokes of a sheet fitted to the
            // window are that short, and they need no square root at all.
            long long sides = 0;
            for (int k = 1; k < count && sides < kLineSidesPerStep; ++k)
                sides += SegmentSides(points[k - 1], points[k]);
            if (sides < kLineSidesPerStep)
                return 0;
            int i = 1;
#if defined(__SSE2__)
            // Two lengths at a time: the square roots, not the sum, bound this loop. The sum
            // still adds one length after the other, so the count is the same.
            const __m128d cut = _mm_set1_pd(diagonal);
            for (; i + 1 < count; i += 2) {
                const __m128d dx = _mm_sub_pd(
                    _mm_set_pd(static_cast<double>(points[i + 1].x), static_cast<double>(points[i].x)),
                    _mm_set_pd(static_cast<double>(points[i].x), static_cast<double>(points[i - 1].x)));
                const __m128d dy = _mm_sub_pd(
                    _mm_set_pd(static_cast<double>(points[i + 1].y), static_cast<double>(points[i].y)),
                    _mm_set_pd(static_cast<double>(points[i].y), static_cast<double>(points[i - 1].y)));
                // min(length, cut) as std::min(length, diagonal) gives it: no length is a NaN.
                const __m128d length =
                    _mm_min_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), cut);
                steps += _mm_cvtsd_f64(length) / kLinePixelsPerStep;
                steps += _mm_cvtsd_f64(_mm_unpackhi_pd(length, length)) / kLinePixelsPerStep;
            }
#endif
            for (; i < count; ++i) {
                const double dx = static_cast<double>(points[i].x) - static_cast<double>(points[i - 1].x);
                const double dy = static_cast<double>(points[i].y) - static_cast<double>(points[i - 1].y);
                steps += std::min(std::sqrt(dx * dx + dy * dy), diagonal) / kLinePixelsPerStep;
            }
            return WholeSteps(steps);
        }
    }
    for (int i = 1; i < count; ++i) {
        const double dx = std::fabs(static_cast<double>(points[i].x) - static_cast<double>(points[i - 1].x));
        const double dy = std::fabs(static_cast<double>(points[i].y) - static_cast<double>(points[i - 1].y));
        if (!std::isfinite(dx) || !std::isfinite(dy))
            continue;
        // A square root rather than hypot: this runs for every segment drawn, and a sum that
        // overflows to infinity is cut to the diagonal all the same.
        const double length = std::min(std::sqrt(dx * dx + dy * dy), diagonal);
        if (!wide) {
            steps += length / kLinePixelsPerStep;
            continue;
        }
        const double rows = std::min(dy + width, pictureHeight);
        const double pixels = std::min((length + width) * width, rows * pictureWidth);
        steps += rows / kStrokeRowsPerStep + pixels / kStrokePixelsPerStep;
    }
    return WholeSteps(steps);
}

template <class Point>
std::int64_t StrokeSteps(const Point* points, int count, double width, double pictureWidth,
                         double pictureHeight)
{
    return StrokeSteps(points, count, width, pictureWidth, pictureHeight,
                       std::hypot(pictureWidth, pictureHeight));
}

// Steps of `lines` hatch lines cut by the `edges` of an area.
inline std::int64_t HatchSteps(double lines, double edges)
{
    return lines > 0 && edges > 0 ? WholeSteps(lines * edges / kHatchCutsPerStep) : 0;
}

// Steps of filling an area of `count` points (a closed outline) on a picture `pictureRows` rows
// high: every edge crosses the rows it spans, within the picture, so a few thousand long edges
// cost the rows times the edges.
template <class Point> std::int64_t FillSteps(const Point* points, int count, double pictureRows)
{
    if (!points || count < 2 || !(pictureRows > 0))
        return 0;
    double crossings = 0;
    for (int i = 0; i < count; ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1 < count ? i + 1 : 0];
        const double dy = std::fabs(static_cast<double>(b.y) - static_cast<double>(a.y));
        if (std::isfinite(dy))
            crossings += std::min(dy, pictureRows) + 1;
    }
    return WholeSteps(crossings / kFillCrossingsPerStep);
}

// Steps of a picture of `bytes` drawn over `pixels` of a raster page (0 for other devices).
inline std::int64_t ImageSteps(double bytes, double pixels)
{
    return WholeSteps(std::max(bytes, 0.0) / kImageBytesPerStep +
                      std::max(pixels, 0.0) / kImagePixelsPerStep);
}

// Hatch lines `spacing` apart over the box of `count` points, at most: its diagonal over the
// spacing (lines closer than one unit are drawn one unit apart) and the lines past its sides.
template <class Point> double HatchLines(const Point* points, int count, double spacing)
{
    if (!points || count <= 0 || !(std::fabs(spacing) > 0))
        return 0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min<double>(minX, points[i].x);
        maxX = std::max<double>(maxX, points[i].x);
        minY = std::min<double>(minY, points[i].y);
        maxY = std::max<double>(maxY, points[i].y);
    }
    return std::hypot(maxX - minX, maxY - minY) / std::max(std::fabs(spacing), 1.0) + 3;
}

} // namespace qx::model
