/*
 * Packs values into the 32-bit words of display-list records and measures the records. Coordinates
 * and widths are clamped rather than wrapped. Lengths are worked out from the opcode and the
 * record's own counts, and 0 means that the record cannot be stepped over.
 */
#include "model/RecordFormat.h"

#include <algorithm>
#include <cmath>

namespace qx::model {

int ClampToInt(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int ClampToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

std::int32_t MakeAttr(int width, int lineType, int pen)
{
    const std::uint32_t w = static_cast<std::uint32_t>(std::clamp(width, 0, 0xFFFF));
    // Masking keeps a negative type inside its byte: width 2, type -1 and pen 3 give 0x0002FF03.
    const std::uint32_t lt = static_cast<std::uint32_t>(lineType) & 0xFFu;
    const std::uint32_t p = static_cast<std::uint32_t>(pen) & 0xFFu;
    return static_cast<std::int32_t>((w << 16) | (lt << 8) | p);
}

int RecordLength(const std::int32_t* rec, std::uint32_t available)
{
    if (available == 0)
        return 0;
    std::int64_t n = 0;
    switch (RecordOp(rec[0])) {
    case REC_LINE:
    case REC_RECTANGLE:
    case REC_FILLEDRECTANGLE:
        n = 6;
        break;
    case REC_CIRCLE:
        n = 5;
        break;
    case REC_POLYLINE:
    case REC_POLYGON:
        // The count is read only once its word is known to be there; a negative one would give a
        // false length.
        if (available < 3 || rec[2] < 0)
            return 0;
        // Computed in 64 bits because doubling a large count overflows an int. Three points take
        // 13 words.
        n = 2 * static_cast<std::int64_t>(rec[2]) + 7;
        break;
    case REC_POLYPOLYGON:
        if (available < 4 || rec[2] < 0 || rec[3] < 0)
            return 0;
        // Two outlines with 8 points in all take 2 + 16 + 8 = 26 words.
        n = static_cast<std::int64_t>(rec[2]) + 2 * static_cast<std::int64_t>(rec[3]) + 8;
        break;
    case REC_ARC:
        n = 9;
        break;
    case REC_BITMAP:
        n = 8;
        break;
    case REC_PAGEEND:
    case REC_TEXTEND:
    case REC_USERLINETYPESRESET:
        n = 1;
        break;
    case REC_FILLTYPE:
    case REC_LINEATTRIBUTES:
        n = 4;
        break;
    case REC_ROP2:
    case REC_FILLMODE:
        n = 2;
        break;
    case REC_ANCHOR:
    case REC_LINETYPE:
        n = 3;
        break;
    case REC_TEXTBEGIN:
        if (available < 2 || rec[1] < 0)
            return 0;
        n = static_cast<std::int64_t>(rec[1]) + 9;
        break;
    case REC_FILLPATTERN:
        if (available < 2 || rec[1] < 0)
            return 0;
        n = static_cast<std::int64_t>(rec[1]) + 6;
        break;
    case REC_USERLINETYPE:
        if (available < 3 || rec[2] < 0)
            return 0;
        n = static_cast<std::int64_t>(rec[2]) + 3;
        break;
    case REC_COMPRESSEDBITMAP:
        n = 9;
        break;
    default:
        return 0;
    }
    // A record that runs past the words left counts as unreadable: a 13-word polyline with 12 left
    // gives 0.
    return n <= static_cast<std::int64_t>(available) ? static_cast<int>(n) : 0;
}

} // namespace qx::model
