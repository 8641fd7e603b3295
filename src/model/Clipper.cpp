/*
 * Clips an integer segment to a rectangle by giving each end a bit code of the edges it lies
 * beyond, then moving outside ends onto those edges until both codes are zero or share a bit.
 * ClipSegment tests against the edges as last stored. When it returns Outside, the caller's
 * coordinates may already have been changed.
 */
#include "model/Clipper.h"

#include <utility>

namespace {
constexpr int kLeft = 1;
constexpr int kTop = 2;
constexpr int kRight = 4;
constexpr int kBottom = 8;
} // namespace

void CClipper::SetRect(const RECT& rect)
{
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
}

int CClipper::RegionCode(int x, int y) const
{
    int code = 0;
    if (x < left)
        code |= kLeft;
    if (y < top)
        code |= kTop;
    if (x > right)
        code |= kRight;
    if (y > bottom)
        code |= kBottom;
    return code;
}

int CClipper::ClipSegment(int& x1, int& y1, int& x2, int& y2) const
{
    int c1 = RegionCode(x1, y1);
    int c2 = RegionCode(x2, y2);
    if (c1 & c2)
        return Outside;
    if ((c1 | c2) == 0)
        return Inside;
    for (;;) {
        // The steps below move only the first end, so an inside first end trades places with the
        // outside one, code included.
        if (c1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(c1, c2);
        }
        // The end moved lies outside across an edge the other end does not share, so the
        // coordinate divided by differs between the ends: no division by zero.
        const double dx1 = x1, dy1 = y1, dx2 = x2, dy2 = y2;
        // With left at 0, the ends (-50, 0) and (50, 100) give y1 = 0 + 100 * 50 / 100 = 50: the
        // first end becomes (0, 50).
        if (c1 & kLeft) {
            y1 = static_cast<int>(dy1 + (dy2 - dy1) * (left - dx1) / (dx2 - dx1));
            x1 = left;
        } else if (c1 & kTop) {
            x1 = static_cast<int>(dx1 + (dx2 - dx1) * (top - dy1) / (dy2 - dy1));
            y1 = top;
        } else if (c1 & kRight) {
            y1 = static_cast<int>(dy1 + (dy2 - dy1) * (right - dx1) / (dx2 - dx1));
            x1 = right;
        } else {
            x1 = static_cast<int>(dx1 + (dx2 - dx1) * (bottom - dy1) / (dy2 - dy1));
            y1 = bottom;
        }
        c1 = RegionCode(x1, y1);
        if (c1 & c2)
            return Outside;
        if ((c1 | c2) == 0)
            return Clipped;
    }
}
