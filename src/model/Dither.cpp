/*
 * Reduces a DIB to a small fixed palette. DitherDib has BuildDitherPalette make the palette and
 * its inverse map once, then takes the rows from the top down: ReadSourceRow unpacks a row into
 * Rgb values, the pending error is added, and the resulting index is packed into the output row.
 * FindNearestPaletteColor runs while the map is built, not per pixel, so a colour pixel costs one
 * table lookup.
 */
#include "model/Dither.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

namespace qx::model {

namespace {

constexpr std::array<int, 16> kVga16 = {
    // red, green, blue packed as 0xRRGGBB
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
// Red and green pick from eight levels and blue from four, so an 8-bit index is laid out as three
// bits red, two bits blue, three bits green.
constexpr std::array<int, 8> kLevels8 = {0, 40, 80, 110, 150, 190, 220, 255};
constexpr std::array<int, 4> kLevels4 = {0, 110, 190, 255};

// 75 dots per inch.
constexpr LONG kDitherPelsPerMeter = 2953;

// Largest error a 4- or 8-bit pixel passes on; there is no lower limit.
constexpr int kMaxColorError = 512;

// Signed ints rather than bytes, because the same type holds the diffusion error, which can be
// negative.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// One channel of a 16-bit pixel, scaled to 0-255.
struct Channel16 {
    DWORD mask = 0;
    int shift = 0;
    int top = 1;
    explicit Channel16(DWORD m) : mask(m & 0xFFFF)
    {
        // A zero mask keeps shift 0 and top 1, and Of then gives 0. Otherwise top is the channel's
        // largest value: mask 0x07E0 gives shift 5 and six bits, so top is 63.
        if (mask) {
            shift = std::countr_zero(mask);
            top = static_cast<int>((1u << std::popcount(mask >> shift)) - 1);
        }
    }
    int Of(int v) const { return mask ? static_cast<int>((v & mask) >> shift) * 255 / top : 0; }
};

// 16-bit pixels are 5-5-5 unless BI_BITFIELDS masks say otherwise (5-6-5 mostly).
std::array<Channel16, 3> Channels16(const PackedDib& dib)
{
    // The masks are read only if the three DWORDs after the header lie within the DIB's size.
    if (dib.Compression() == BI_BITFIELDS && dib.HeaderSize() == kDibHeaderSize &&
        dib.size() >= kDibHeaderSize + 12) {
        auto mask = [&dib](std::size_t at) {
            const BYTE* p = dib.data() + at;
            // The top byte is widened to DWORD before its shift, since shifting it as an int could
            // reach the sign bit.
            return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) | (DWORD{p[3]} << 24);
        };
        return {Channel16(mask(40)), Channel16(mask(44)), Channel16(mask(48))};
    }
    return {Channel16(0x7C00), Channel16(0x03E0), Channel16(0x001F)};
}

// One source row as colours; false when the depth cannot be read.
bool ReadSourceRow(const PackedDib& dib, const BYTE* row, int width, std::vector<Rgb>& out)
{
    const int bitCount = dib.BitCount();
    const std::array<Channel16, 3> channels = Channels16(dib);
    auto table = [&dib](int index) {
        // An index past the colour table gives black instead of reading beyond the table.
        if (index >= dib.PaletteEntries())
            return Rgb{};
        const DWORD q = dib.PaletteEntry(index);
        return Rgb{static_cast<int>((q >> 16) & 0xFF), static_cast<int>((q >> 8) & 0xFF),
                   static_cast<int>(q & 0xFF)};
    };
    for (int x = 0; x < width; ++x) {
        switch (bitCount) {
        case 1: {
            const int v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            out[x] = {v, v, v};
            break;
        }
        case 4:
            // Two pixels share a byte, the even x in the high half.
            out[x] = table(x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
            break;
        case 8:
            out[x] = table(row[x]);
            break;
        case 16: {
            const int v = row[2 * x] | (row[2 * x + 1] << 8);
            out[x] = {channels[0].Of(v), channels[1].Of(v), channels[2].Of(v)};
            break;
        }
        case 24:
            // Bytes are stored blue, green, red.
            out[x] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            break;
        case 32:
            out[x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
            break;
        default:
            return false;
        }
    }
    return true;
}

// Maps a channel to its 4-bit level. Added error can push the value outside 0-255, so it is
// clamped here to keep the inverse map index in range; 200 gives 12, -30 gives 0.
int Level(int v)
{
    return v <= 0 ? 0 : v >= 255 ? 15 : v >> 4;
}

} // namespace

DitherPalette BuildDitherPalette(int depth)
{
    DitherPalette p;
    p.depth = depth;
    if (depth == 1) {
        p.colors[1] = {255, 255, 255};
    } else if (depth == 4) {
        for (int i = 0; i < 16; ++i)
            p.colors[i] = {static_cast<BYTE>(kVga16[i] >> 16), static_cast<BYTE>(kVga16[i] >> 8),
                           static_cast<BYTE>(kVga16[i])};
    } else if (depth == 8) {
        for (int i = 0; i < 256; ++i) {
            // The ramp climbs in steps of 8: entry 32 is 8, entry 62 is 248, and entry 63 would be
            // 256, hence the cap at 255.
            if (i >= 32 && i < 64) {
                // A grey ramp where red would be at its second level.
                const auto v = static_cast<BYTE>(std::min(8 * (i - 31), 255));
                p.colors[i] = {v, v, v};
            } else {
                p.colors[i] = {static_cast<BYTE>(kLevels8[i >> 5]), static_cast<BYTE>(kLevels8[i & 7]),
                               static_cast<BYTE>(kLevels4[(i >> 3) & 3])};
            }
        }
    }
    // Needs the colours filled in first. At depth 4 the search also passes the black entries from
    // 16 up, but entry 0 is black too and wins the tie, so each result fits in four bits.
    if (depth == 4 || depth == 8)
        for (int r = 0; r < 16; ++r)
            for (int g = 0; g < 16; ++g)
                for (int b = 0; b < 16; ++b)
                    p.inverse[(r << 8) | (b << 4) | g] = static_cast<BYTE>(FindNearestPaletteColor(
                        p, static_cast<BYTE>(kDitherLevels[r]), static_cast<BYTE>(kDitherLevels[g]),
                        static_cast<BYTE>(kDitherLevels[b])));
    return p;
}

int FindNearestPaletteColor(const DitherPalette& palette, BYTE red, BYTE green, BYTE blue)
{
    // For a wanted 255, a palette value of 190 differs by 65 and counts 115, while 220 differs by
    // 35 and stays 35.
    auto difference = [](int want, int have) {
        const int d = std::abs(have - want);
        return want == 255 && d > 50 ? d + 50 : d;
    };
    int best = 0;
    // Above the largest possible sum, 3 * 305 = 915, so entry 0 is always taken first.
    int bestSum = 32767;
    int bestLargest = 0;
    for (int i = 0; i < 256; ++i) {
        const DitherColor& c = palette.colors[i];
        const int dr = difference(red, c.red);
        const int dg = difference(green, c.green);
        const int db = difference(blue, c.blue);
        const int sum = dr + dg + db;
        const int largest = std::max({dr, dg, db});
        if (sum < bestSum || (sum == bestSum && largest < bestLargest)) {
            best = i;
            bestSum = sum;
            bestLargest = largest;
        }
    }
    return best;
}

PackedDib CreateEmptyDib(int width, int height, int depth)
{
    PackedDib dib = PackedDib::Create(width, height, depth, depth <= 8 ? 1u << depth : 0);
    if (!dib.isNull())
        dib.SetPelsPerMeter(kDitherPelsPerMeter, kDitherPelsPerMeter);
    return dib;
}

PackedDib DitherDib(const PackedDib& dib, int depth, const BYTE* bits, std::size_t bitsSize)
{
    if (dib.isNull() || (depth != 1 && depth != 4 && depth != 8))
        return {};
    const int sourceBits = dib.BitCount();
    // Pixels are located by plain offsets within a row, which run-length coded data does not
    // allow.
    if ((dib.Compression() != BI_RGB && dib.Compression() != BI_BITFIELDS) ||
        (sourceBits != 1 && sourceBits != 4 && sourceBits != 8 && sourceBits != 16 && sourceBits != 24 &&
         sourceBits != 32))
        return {};
    const int width = dib.Width();
    const int height = dib.RowCount();
    if (bits && bitsSize < dib.Stride() * static_cast<std::size_t>(height))
        return {};

    // The 1-bit branch below only sets bits, so it relies on the new pixels being 0.
    PackedDib result = CreateEmptyDib(width, height, depth);
    if (result.isNull())
        return {};
    const DitherPalette palette = BuildDitherPalette(depth);

    std::vector<Rgb> row;
    std::vector<Rgb> column; // error passed down to the next row, per column
    try {
        row.resize(static_cast<std::size_t>(width));
        column.resize(static_cast<std::size_t>(width) + 2);
    } catch (const std::bad_alloc&) {
        return {};
    }

    for (int y = 0; y < height; ++y) {
        const BYTE* source;
        if (bits) {
            // Rows given in `bits` keep the DIB's own order: in a bottom-up image of 10 rows, the
            // top row is stored as row 9.
            const std::size_t stored = dib.IsTopDown() ? y : height - 1 - y;
            source = bits + stored * dib.Stride();
        } else {
            source = dib.ScanLineFromTop(y);
        }
        if (!ReadSourceRow(dib, source, width, row))
            return {};
        BYTE* out = result.ScanLineFromTop(y);
        const bool leftToRight = y % 2 == 0;
        // Starts at zero on every row, so error does not run from one row's end into the next;
        // `column` persists across rows.
        Rgb carry;
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const Rgb& c = row[x];
            // Holds the error from the row above until this pixel has used it, then takes this
            // pixel's error for the row below, so one buffer is enough.
            Rgb& down = column[x];
            if (depth == 1) {
                // Weighted brightness plus both errors. A grey of 200 with no error exceeds 128,
                // sets the bit and leaves 200 - 255 = -55, so -27 goes each way.
                int l = (c.r * 30 + c.g * 59 + c.b * 11) / 100 + carry.r + down.r;
                if (l > 128) {
                    out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                    l -= 255;
                }
                carry.r = down.r = l / 2;
                continue;
            }
            const int vr = c.r + carry.r + down.r;
            const int vg = c.g + carry.g + down.g;
            const int vb = c.b + carry.b + down.b;
            // The order red, blue, green must match the one BuildDitherPalette filled the map in.
            const int index = palette.inverse[(Level(vr) << 8) | (Level(vb) << 4) | Level(vg)];
            if (depth == 8)
                out[x] = static_cast<BYTE>(index);
            else if (x & 1)
                out[x >> 1] = static_cast<BYTE>((out[x >> 1] & 0xF0) | index);
            else
                out[x >> 1] = static_cast<BYTE>((out[x >> 1] & 0x0F) | (index << 4));
            // The error is measured against the colour really written, not the 4-bit level: a
            // wanted red of 200 drawn as 220 passes on -10 each way.
            const DitherColor& p = palette.colors[index];
            carry.r = down.r = std::min((vr - p.red) / 2, kMaxColorError);
            carry.g = down.g = std::min((vg - p.green) / 2, kMaxColorError);
            carry.b = down.b = std::min((vb - p.blue) / 2, kMaxColorError);
        }
    }
    for (int i = 0; i < (1 << depth); ++i)
        result.SetPaletteEntry(i, palette.colors[i].red, palette.colors[i].green, palette.colors[i].blue);
    return result;
}

} // namespace qx::model
