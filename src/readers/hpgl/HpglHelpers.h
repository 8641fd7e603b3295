// Small arithmetic helpers shared by the HPGL command handlers. Every double that becomes an
// integer goes through them, so that a coordinate or count from a file never overflows an int.
#pragma once

#include <cmath>
#include <cstdint>

namespace hpgl {

// The plotter's own constants; arcs, circles and wedges are flattened with exactly these values
// so that chord counts match the device.
constexpr double kDegToRad = 0.0174532925;
constexpr double kFullTurn = 6.2831853;
constexpr double kChordStep = 0.06981317; // 4 degrees

// lo when x <= lo, hi when x >= hi, else x truncated toward zero. NaN gives lo.
constexpr int ClampToInt(int lo, double x, int hi)
{
    if (!(x > lo))
        return lo;
    if (x >= hi)
        return hi;
    return static_cast<int>(x);
}

// v limited to hi first, then raised to lo.
constexpr int ClampInt(int lo, int v, int hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

// a * b / c in integer arithmetic, 0 when c is 0; the product is formed in 64 bits.
constexpr int MulDivInt(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const std::int64_t q = static_cast<std::int64_t>(a) * b / c;
    if (q > INT32_MAX)
        return INT32_MAX;
    if (q < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(q);
}

inline void PolarToVector(double out[2], double angle, double length)
{
    out[0] = length * std::cos(angle);
    out[1] = length * std::sin(angle);
}

constexpr double Cross2(double a, double b, double c, double d)
{
    return a * d - c * b;
}

// Plotter coordinates stay within +-2^30 so that the sinks can subtract and add two of them
// (extents, offsets) without leaving the int range.
constexpr int kCoordLimit = 1 << 30;
constexpr int TruncCoord(double v)
{
    return ClampToInt(-kCoordLimit, v, kCoordLimit);
}

// Adds two plotter coordinates without leaving the int range.
constexpr int AddCoord(int a, int b)
{
    const std::int64_t s = static_cast<std::int64_t>(a) + b;
    if (s > INT32_MAX)
        return INT32_MAX;
    if (s < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(s);
}

// HP merge opcode (MC, and the raster logical operation) -> Windows pen mix mode.
int MapMergeOpcodeToRop2(int opcode);

} // namespace hpgl
