// One-pixel solid lines written straight into the pixels of a 32-bit picture: the segments of
// Polyline for a pen that is solid and at most a pixel wide, on a picture without anti-aliasing
// under a painter that moves by whole pixels at most. A context hands one out for the pen
// selected; a page of short vectors draws its segments through it without setting up the move,
// clip and colour again for each.
#pragma once

#include "platform/Types.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace qx {

namespace pixel {

inline std::uint32_t ApplyRop2(int rop2, std::uint32_t d, std::uint32_t c)
{
    switch (rop2) {
    case R2_BLACK:
        return 0;
    case R2_NOTMERGEPEN:
        return ~(d | c);
    case R2_MASKNOTPEN:
        return d & ~c;
    case R2_NOTCOPYPEN:
        return ~c;
    case R2_MASKPENNOT:
        return c & ~d;
    case R2_NOT:
        return ~d;
    case R2_XORPEN:
        return d ^ c;
    case R2_NOTMASKPEN:
        return ~(d & c);
    case R2_MASKPEN:
        return d & c;
    case R2_NOTXORPEN:
        return ~(d ^ c);
    case R2_MERGENOTPEN:
        return d | ~c;
    case R2_MERGEPEN:
        return d | c;
    case R2_MERGEPENNOT:
        return c | ~d;
    case R2_WHITE:
        return 0xFFFFFFu;
    case R2_NOP:
        return d;
    default:
        return c;
    }
}

template <class Plot>
void Bresenham(long long x0, long long y0, long long x1, long long y1, const QRect& area, Plot plot)
{
    const long long adx = std::llabs(x1 - x0);
    const long long ady = std::llabs(y1 - y0);
    const bool xMajor = adx >= ady;
    const long long n = xMajor ? adx : ady; // pixels drawn: the end point is left out
    if (n == 0)
        return;
    const long long sMaj = (xMajor ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
    const long long sMin = (xMajor ? y1 - y0 : x1 - x0) < 0 ? -1 : 1;
    const long long major0 = xMajor ? x0 : y0;
    const long long minor0 = xMajor ? y0 : x0;
    const long long dMin = xMajor ? ady : adx;
    const long long majLo = xMajor ? area.left() : area.top();
    const long long majHi = xMajor ? area.right() : area.bottom();
    // Only the steps whose major coordinate lies in the area are walked, however long the line.
    long long lo = 0, hi = n - 1;
    if (sMaj > 0) {
        lo = std::max(lo, majLo - major0);
        hi = std::min(hi, majHi - major0);
    } else {
        lo = std::max(lo, major0 - majHi);
        hi = std::min(hi, major0 - majLo);
    }
    if (lo > hi)
        return;
    // Minor offset of step i: floor((2 i dMin + n) / 2n), kept as quotient and remainder.
    long long q = 0;
    long long r = n;
    if (lo > 0) {
        const __int128 start = static_cast<__int128>(2) * lo * dMin + n;
        q = static_cast<long long>(start / (2 * static_cast<__int128>(n)));
        r = static_cast<long long>(start % (2 * static_cast<__int128>(n)));
    }
    // Compared in full width (not through QRect::contains, a call per end and a cut to int):
    // this runs for every segment of a page of short lines.
    const auto within = [&area](long long x, long long y) {
        return x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom();
    };
    const bool inside = within(x0, y0) && within(x1, y1);
    if (inside) {
        // The common case: no test per pixel.
        long long major = major0;
        long long minor = minor0;
        for (long long i = 0; i < n; ++i) {
            plot(static_cast<int>(xMajor ? major : minor), static_cast<int>(xMajor ? minor : major));
            major += sMaj;
            r += 2 * dMin;
            if (r >= 2 * n) {
                r -= 2 * n;
                minor += sMin;
            }
        }
        return;
    }
    for (long long i = lo; i <= hi; ++i) {
        const long long major = major0 + i * sMaj;
        const long long minor = minor0 + q * sMin;
        const long long x = xMajor ? major : minor;
        const long long y = xMajor ? minor : major;
        if (x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom())
            plot(static_cast<int>(x), static_cast<int>(y));
        r += 2 * dMin;
        if (r >= 2 * n) {
            r -= 2 * n;
            ++q;
        }
    }
}

// Lines reaching at most this many pixels each way are drawn from a table.
constexpr int kShortReach = 7;
// The pixels of a short line as Bresenham draws them from (0, 0) to its end, which it leaves out,
// and then its start again up to kShortReach pixels in all. Drawn as a fixed count of writes, a
// line costs no branch on its length or direction: among a page's millions of short lines
// nothing could foretell those.
struct ShortLine {
    std::array<std::int8_t, kShortReach> x, y;
};
constexpr int kShortSide = 2 * kShortReach + 1;
using ShortLineTable = std::array<ShortLine, kShortSide * kShortSide>;

inline ShortLineTable MakeShortLines()
{
    ShortLineTable table{};
    const QRect area(-kShortReach, -kShortReach, kShortSide, kShortSide);
    for (int dy = -kShortReach; dy <= kShortReach; ++dy)
        for (int dx = -kShortReach; dx <= kShortReach; ++dx) {
            ShortLine& line =
                table[static_cast<std::size_t>((dy + kShortReach) * kShortSide + dx + kShortReach)];
            std::size_t k = 0;
            Bresenham(0, 0, dx, dy, area, [&](int x, int y) {
                line.x[k] = static_cast<std::int8_t>(x);
                line.y[k] = static_cast<std::int8_t>(y);
                ++k;
            });
        }
    return table;
}

inline const ShortLineTable kShortLines = MakeShortLines();

} // namespace pixel

class CPixelLines {
public:
    // The segment from `from` to `to`, its end point left out (the next segment starts there).
    void Segment(POINT from, POINT to) const
    {
        const long long ax = static_cast<long long>(from.x) + m_shiftX;
        const long long ay = static_cast<long long>(from.y) + m_shiftY;
        const long long bx = static_cast<long long>(to.x) + m_shiftX;
        const long long by = static_cast<long long>(to.y) + m_shiftY;
        if (IsShort(ax, ay, bx, by)) {
            // A segment of no length draws nothing: its writes go to a pixel of no picture.
            std::uint32_t spare = 0;
            DrawShort(ax == bx && ay == by ? &spare : m_bits + ay * m_stride + ax, bx - ax, by - ay);
            return;
        }
        Walk(ax, ay, bx, by);
    }

    // What Segment draws from `at` to the pixel to its right: the one pixel at `at`, if the area
    // holds it.
    void Dot(POINT at) const
    {
        const long long x = static_cast<long long>(at.x) + m_shiftX;
        const long long y = static_cast<long long>(at.y) + m_shiftY;
        if (x < m_area.left() || x > m_area.right() || y < m_area.top() || y > m_area.bottom())
            return;
        std::uint32_t& d = m_bits[y * m_stride + x];
        d = m_rop2 == R2_COPYPEN ? m_color : 0xFF000000u | pixel::ApplyRop2(m_rop2, d, m_color);
    }

    // What Segment draws, or for a segment of no length the pixel at `from`: a one-pixel stroke
    // of no length is a dot.
    void SegmentOrDot(POINT from, POINT to) const
    {
        const long long ax = static_cast<long long>(from.x) + m_shiftX;
        const long long ay = static_cast<long long>(from.y) + m_shiftY;
        const long long bx = static_cast<long long>(to.x) + m_shiftX;
        const long long by = static_cast<long long>(to.y) + m_shiftY;
        if (IsShort(ax, ay, bx, by))
            DrawShort(m_bits + ay * m_stride + ax, bx - ax, by - ay);
        else if (from == to)
            Dot(from);
        else
            Walk(ax, ay, bx, by);
    }

private:
    friend class CDeviceContext;

    // Bresenham's walk from a to b in the picture's own coordinates, its end left out: the lines
    // that the table does not hold. Kept out of the callers, whose loops then keep their values
    // in registers.
    Q_NEVER_INLINE void Walk(long long ax, long long ay, long long bx, long long by) const
    {
        std::uint32_t* const bits = m_bits;
        const qsizetype stride = m_stride;
        const std::uint32_t color = m_color;
        if (m_rop2 == R2_COPYPEN) {
            pixel::Bresenham(ax, ay, bx, by, m_area, [=](int x, int y) { bits[y * stride + x] = color; });
            return;
        }
        const int rop2 = m_rop2;
        pixel::Bresenham(ax, ay, bx, by, m_area, [=](int x, int y) {
            std::uint32_t& d = bits[y * stride + x];
            d = 0xFF000000u | pixel::ApplyRop2(rop2, d, color);
        });
    }

    // Both ends within the area and at most kShortReach pixels apart each way, drawn by copying.
    bool IsShort(long long ax, long long ay, long long bx, long long by) const
    {
        return m_rop2 == R2_COPYPEN && std::llabs(bx - ax) <= pixel::kShortReach &&
               std::llabs(by - ay) <= pixel::kShortReach && Within(ax, ay) && Within(bx, by);
    }
    bool Within(long long x, long long y) const
    {
        return x >= m_area.left() && x <= m_area.right() && y >= m_area.top() && y <= m_area.bottom();
    }
    // The short line from `at` reaching dx, dy.
    void DrawShort(std::uint32_t* at, long long dx, long long dy) const
    {
        const pixel::ShortLine& line = pixel::kShortLines[static_cast<std::size_t>(
            (dy + pixel::kShortReach) * pixel::kShortSide + dx + pixel::kShortReach)];
        for (int k = 0; k < pixel::kShortReach; ++k)
            at[line.y[k] * m_stride + line.x[k]] = m_color;
    }

    std::uint32_t* m_bits = nullptr;
    qsizetype m_stride = 0;
    QRect m_area;
    std::uint32_t m_color = 0;
    int m_rop2 = R2_COPYPEN;
    int m_shiftX = 0;
    int m_shiftY = 0;
};

} // namespace qx
