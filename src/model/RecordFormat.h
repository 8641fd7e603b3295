// The display list's record format: opcodes, the attribute word, record lengths and the block
// that holds records.
//
// Record layout. A record is a run of 32-bit words; the opcode is the top byte of word 0.
// Primitives (opcodes below 0x3F) carry the colour in the low 24 bits of word 0 and the attribute
// word in word 1: width (bits 16-31) | line type (bits 8-15, a signed byte) | pen (bits 0-7).
//
//   0x01 line            6      1 attr; 2-5 x1 y1 x2 y2
//   0x02 rectangle       6      as 0x01
//   0x03 filled rect     6      as 0x01
//   0x04 circle          5      1 attr; 2 cx; 3 cy; 4 radius
//   0x05 polyline        2n+7   1 attr; 2 n; 3-6 min x, min y, max x, max y; 7.. n pairs x y
//   0x06 polygon         2n+7   as 0x05
//   0x07 poly-polygon    k+2n+8 1 attr; 2 k; 3 n; 4-7 bounding box; 8..k+7 counts; then n pairs
//   0x08 arc             9      1 attr; 2 cx; 3 cy; 4 radius; 5-6 start; 7-8 sweep (doubles)
//   0x09 line run        n+5    1 attr; 2 n (1 on); 3-4 x0 y0; 5.. n steps, each dx (low 16 bits)
//                               and dy (high 16 bits) as signed 16-bit values from the point
//                               before: n lines of one pen, each starting where the last ended
//   0x40 bitmap          8      1 ternary rop; 2 transparent; 3-6 x1 y1 x2 y2; 7 bitmap index
//   0x41 page end        1
//   0x42 fill type       4      1 type; 2 option 1; 3 option 2
//   0x43 rop2            2      1 code
//   0x44 anchor corner   3      1 x; 2 y
//   0x45 text begin      c+9    1 c; 2 x; 3 y; 4-5 angle (double); 6 width; 7 height; 8 origin;
//                               9.. text bytes, a 0 byte, padded to c words
//   0x46 text end        1
//   0x47 fill pattern    c+6    1 c; 2 index; 3 bits per pixel; 4 width; 5 height; 6.. bytes
//   0x48 line attributes 4      1 cap 0-4; 2 join 0-6; 3 miter limit
//   0x49 user line types reset 1
//   0x4A user line type  m+3    1 index; 2 m; 3.. m elements
//   0x4B line type       3      1 type (below 9); 2 pattern length
//   0x4C fill mode       2      1 2 = winding, 1 = alternate
//   0x4D compressed bmp  9      as 0x40; 8 byte size of the uncompressed packed DIB
//
// A line run is a compact form of consecutive line records: every walker and query sees it as
// those n line records, each with the run's colour and attribute word.
//
// Doubles are stored little-endian, low word first. Records never span blocks. Each page starts
// in a fresh block; its records run through the chain from the page's first block to the page-end
// record. Walkers skip the rest of a block at an unknown opcode.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qx::model {

constexpr int kBlockWords = 16384;
constexpr int kMaxPages = 500;
constexpr int kPenCount = 256;
constexpr int kInitialBitmapCapacity = 100;
constexpr int kBitmapCapacityStep = 1000;
// Opcodes below this carry a colour.
constexpr int kFirstNonPrimitive = 0x3F;
// A line run holds at most this many lines: a banded render takes a run to every band its box
// touches, and a short run keeps that box close to its lines.
constexpr int kMaxRunLines = 64;
// Page descriptions keep at most this many characters.
constexpr int kMaxDescriptionChars = 63;

enum RecordOpcode : int {
    REC_LINE = 0x01,
    REC_RECTANGLE = 0x02,
    REC_FILLEDRECTANGLE = 0x03,
    REC_CIRCLE = 0x04,
    REC_POLYLINE = 0x05,
    REC_POLYGON = 0x06,
    REC_POLYPOLYGON = 0x07,
    REC_ARC = 0x08,
    REC_LINERUN = 0x09,
    REC_BITMAP = 0x40,
    REC_PAGEEND = 0x41,
    REC_FILLTYPE = 0x42,
    REC_ROP2 = 0x43,
    REC_ANCHOR = 0x44,
    REC_TEXTBEGIN = 0x45,
    REC_TEXTEND = 0x46,
    REC_FILLPATTERN = 0x47,
    REC_LINEATTRIBUTES = 0x48,
    REC_USERLINETYPESRESET = 0x49,
    REC_USERLINETYPE = 0x4A,
    REC_LINETYPE = 0x4B,
    REC_FILLMODE = 0x4C,
    REC_COMPRESSEDBITMAP = 0x4D,
};

inline int RecordOp(std::int32_t word0)
{
    return static_cast<int>(static_cast<std::uint32_t>(word0) >> 24);
}
inline COLORREF RecordColor(std::int32_t word0)
{
    return static_cast<COLORREF>(word0) & 0xFFFFFFu;
}
inline int AttrPen(std::int32_t attr)
{
    return attr & 0xFF;
}
inline int AttrLineType(std::int32_t attr)
{
    return static_cast<std::int8_t>((attr >> 8) & 0xFF);
}
inline int AttrWidth(std::int32_t attr)
{
    return static_cast<int>(static_cast<std::uint32_t>(attr) >> 16);
}
// The attribute word of a primitive. Widths beyond 16 bits are clamped and the line type keeps
// its low byte, so neither spills into the fields above it.
inline std::int32_t MakeAttr(int width, int lineType, int pen)
{
    const std::uint32_t w = static_cast<std::uint32_t>(std::clamp(width, 0, 0xFFFF));
    const std::uint32_t lt = static_cast<std::uint32_t>(lineType) & 0xFFu;
    const std::uint32_t p = static_cast<std::uint32_t>(pen) & 0xFFu;
    return static_cast<std::int32_t>((w << 16) | (lt << 8) | p);
}

inline double ReadRecordDouble(const std::int32_t* words)
{
    std::uint64_t bits = static_cast<std::uint32_t>(words[0]) |
                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(words[1])) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline void WriteRecordDouble(std::int32_t* words, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    words[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    words[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

// Conversions from wider values into record coordinates clamp instead of wrapping (NaN gives 0).
inline int ClampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

inline int ClampToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The steps of a line run: a signed 16-bit move along each axis in one word.
inline bool FitsRunStep(std::int64_t dx, std::int64_t dy)
{
    return dx >= INT16_MIN && dx <= INT16_MAX && dy >= INT16_MIN && dy <= INT16_MAX;
}
inline std::int32_t PackRunStep(std::int64_t dx, std::int64_t dy)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(dx) & 0xFFFFu) |
                                     (static_cast<std::uint32_t>(dy) << 16));
}
inline int RunStepX(std::int32_t step)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(step) & 0xFFFFu);
}
inline int RunStepY(std::int32_t step)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(step) >> 16);
}

// Line number `segment` of a line run written out as the line record it stands for, given the
// point it starts from (x, y); returns the point it ends at in x and y. Every point of a run lies
// in the coordinate range (the run was made from them), so the sums do not overflow.
inline void RunSegmentRecord(const std::int32_t* run, int segment, int& x, int& y, std::int32_t* line)
{
    const std::int32_t step = run[5 + segment];
    line[0] = static_cast<std::int32_t>((static_cast<std::uint32_t>(REC_LINE) << 24) |
                                        (static_cast<std::uint32_t>(run[0]) & 0xFFFFFFu));
    line[1] = run[1];
    line[2] = x;
    line[3] = y;
    x += RunStepX(step);
    y += RunStepY(step);
    line[4] = x;
    line[5] = y;
}

// Word count of the record at rec, given the words left in its block; 0 for an unknown opcode
// or a record whose counts do not fit in what is left.
inline int RecordLength(const std::int32_t* rec, std::uint32_t available)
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
        if (available < 3 || rec[2] < 0)
            return 0;
        n = 2 * static_cast<std::int64_t>(rec[2]) + 7;
        break;
    case REC_POLYPOLYGON:
        if (available < 4 || rec[2] < 0 || rec[3] < 0)
            return 0;
        n = static_cast<std::int64_t>(rec[2]) + 2 * static_cast<std::int64_t>(rec[3]) + 8;
        break;
    case REC_ARC:
        n = 9;
        break;
    case REC_LINERUN:
        if (available < 3 || rec[2] < 1)
            return 0;
        n = static_cast<std::int64_t>(rec[2]) + 5;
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
    return n <= static_cast<std::int64_t>(available) ? static_cast<int>(n) : 0;
}

} // namespace qx::model

// One block of the chain. Blocks and their words are owned by their model; next only links the
// chain.
struct RECORDBLOCK {
    std::uint32_t used = 0;
    std::int32_t capacity = 0;
    RECORDBLOCK* next = nullptr;
    std::int32_t* words = nullptr;
    // A page was closed in this block: it holds a page-end record.
    bool holdsPageEnd = false;
};
