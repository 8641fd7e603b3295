// How many chords a circle, arc or wedge is drawn with: bounded by what the device can resolve,
// not by what a file's chord angle, tolerance or radius ask for.
#pragma once

#include <algorithm>
#include <cmath>

namespace qx::util {

// A fixed ceiling on the chords of one figure: more than any device resolves.
constexpr long long kMaxFigureChords = 16384;

// Below this many chords a figure costs nothing worth saving: small circles keep the chords
// their resolution gives them.
constexpr long long kFreeFigureChords = 64;

// The most chords an arc of `sweep` radians and `radius` device units needs: none shorter than a
// device unit (beyond the free few), never more than `ceiling`.
inline long long ResolvableChords(double radius, double sweep, long long ceiling = kMaxFigureChords)
{
    const double length = std::fabs(sweep) * std::fabs(radius);
    if (!(length < static_cast<double>(ceiling)))
        return std::max<long long>(ceiling, 1);
    return std::clamp<long long>(static_cast<long long>(length), std::min(kFreeFigureChords, ceiling),
                                 ceiling);
}

} // namespace qx::util
