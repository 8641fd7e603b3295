// Arithmetic of the printed page's placement.
#pragma once

#include <limits>

namespace qx::print {

// Toward zero, kept within the int range (sizes from a file can be anything).
inline int Trunc(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace qx::print
