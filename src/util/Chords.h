// How many chords a circle, arc or wedge is drawn with: bounded by what the device can resolve,
// not by what a file's chord angle, tolerance or radius ask for.
#pragma once

#include <algorithm>
#include <cmath>

namespace qx::util {

// A fixed ceiling on the chords of one figure: more than any device resolves.
constexpr long long kMaxFigureChords = 16384;

// The most chords an arc of `sweep` radians and `radius` device units needs: none shorter than a
// device unit, never more than `ceiling`, at least one.
inline long long ResolvableChords(double radius, double sweep, long long ceiling = kMaxFigureChords)
{
    const double length = std::fabs(sweep) * std::fabs(radius);
    if (!(length < static_cast<double>(ceiling)))
        return std::max<long long>(ceiling, 1);
    return std::max<long long>(static_cast<long long>(length), 1);
}

} // namespace qx::util
