// Cohen-Sutherland clipping of integer device segments against the visible rectangle, so that a
// line running far off the page never reaches the painter with coordinates it would have to
// rasterise or overflow on.
#pragma once

#include "platform/Types.h"

class CClipper {
public:
    enum Result : int { Inside = 0, Outside = 1, Clipped = 2 };

    CClipper() = default;
    virtual ~CClipper() = default;

    // Edges belong to the inside.
    void SetRect(const RECT& rect);
    // Inside: unchanged; Outside: nothing visible; Clipped: the four values hold the visible part,
    // possibly with the ends exchanged.
    int ClipSegment(int& x1, int& y1, int& x2, int& y2) const;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

private:
    int RegionCode(int x, int y) const;
};
