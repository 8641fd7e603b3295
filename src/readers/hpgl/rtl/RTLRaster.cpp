#include "readers/hpgl/rtl/RTLRaster.h"

#include "codec/G4Bits.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

using hpgl::rtl::Palette;
using hpgl::rtl::Quad;

namespace {

// Large-format scans at 600 dpi stay well below this; a header announcing more is not believed.
std::atomic<std::size_t> g_byteLimit{std::size_t{1} << 31};

// Rows that an image of unknown height gains at a time; method 10 grows in smaller steps.
constexpr unsigned kGrowth = 400;
constexpr unsigned kGrowthMethod10 = 100;
constexpr unsigned kInitialRows = 100;
// Rows are kept for the data a file carries, not for the height it declares: the first rows
// take at most this much, and more come as rows arrive.
constexpr std::size_t kInitialRowBytes = std::size_t{4} << 20;

bool IsDepth(int bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24;
}

std::int64_t RowBytesOf(std::int64_t w, int bpp)
{
    switch (bpp) {
    case 1:
        return (w + 7) / 8;
    case 4:
        return (w + 1) / 2;
    case 8:
        return w;
    case 24:
        return 3 * w;
    default:
        return 0;
    }
}

std::int64_t StrideOf(std::int64_t w, int bpp)
{
    return (bpp * w + 31) / 32 * 4;
}

// Room for `count` rows of `stride` bytes within the byte limit, or 0.
std::size_t RowsSize(std::uint64_t count, std::size_t stride)
{
    if (stride == 0 || count > g_byteLimit.load() / stride)
        return 0;
    return static_cast<std::size_t>(count * stride);
}

int PixelOf(const BYTE* row, int x, int bpp)
{
    switch (bpp) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    default:
        return 0;
    }
}

// Writes pixel sx of a 4-bit row into pixel x of a zero-filled one, the even pixel in the high
// nibble.
void PutNibble(BYTE* dst, int x, const BYTE* src, int sx)
{
    const int v = PixelOf(src, sx, 4);
    dst[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
}

// The 8 x 8 bit block of eight rows (the first row in the top byte, pixels most significant bit
// first) turned about its diagonal: byte c of the result holds column c, row r in bit 7 - r.
std::uint64_t TransposeBits8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// Puts the first `pixels` pixels of a 1-bit row in reverse order; the bits after them end clear.
void ReverseBitRow(BYTE* row, std::size_t pixels)
{
    const std::size_t bytes = (pixels + 7) / 8;
    std::reverse(row, row + bytes);
    qx::g4::ReverseBits(row, bytes);
    // The pixels now end at bit 8 * bytes - 1; the bits after the last pixel move in front and
    // are shifted out.
    const unsigned shift = static_cast<unsigned>(8 * bytes - pixels);
    if (shift == 0)
        return;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned next = i + 1 < bytes ? row[i + 1] : 0u;
        row[i] = static_cast<BYTE>((row[i] << shift) | (next >> (8 - shift)));
    }
}

// 1-bit turns by whole bytes: a large-format scan of hundreds of millions of pixels is turned in
// a fraction of the time a pixel at a time takes. 90 degrees is a transpose (destination row j,
// pixel l = source row l, column j); 180 mirrors each row; 270 is 90 followed by 180.
void RotateBitRows(BYTE* bits, std::size_t dstStride, const BYTE* rows, std::size_t srcStride, int width,
                   int rowCount, int rotation)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(rowCount);
    if (rotation != 90 && rotation != 270) {
        const std::size_t bytes = (w + 7) / 8;
        for (std::size_t j = 0; j < h; ++j) {
            BYTE* dst = bits + j * dstStride;
            std::memcpy(dst, rows + j * srcStride, bytes);
            ReverseBitRow(dst, w);
        }
        return;
    }
    // Bands of source rows keep the bytes read and the destination bytes written near each
    // other in the caches.
    constexpr std::size_t kBand = 256;
    const std::size_t columnBytes = (w + 7) / 8;
    for (std::size_t band = 0; band < h; band += kBand) {
        const std::size_t bandEnd = std::min(h, band + kBand);
        for (std::size_t jb = 0; jb < columnBytes; ++jb) {
            const std::size_t columns = std::min<std::size_t>(8, w - 8 * jb);
            for (std::size_t l0 = band; l0 < bandEnd; l0 += 8) {
                const std::size_t block = std::min<std::size_t>(8, h - l0);
                std::uint64_t x = 0;
                for (std::size_t r = 0; r < block; ++r)
                    x |= std::uint64_t{rows[(l0 + r) * srcStride + jb]} << (56 - 8 * r);
                if (x == 0)
                    continue;
                x = TransposeBits8x8(x);
                for (std::size_t c = 0; c < columns; ++c)
                    bits[(8 * jb + c) * dstStride + l0 / 8] = static_cast<BYTE>(x >> (56 - 8 * c));
            }
        }
    }
    if (rotation == 270) {
        for (std::size_t j = 0; j < w / 2; ++j)
            std::swap_ranges(bits + j * dstStride, bits + (j + 1) * dstStride,
                             bits + (w - 1 - j) * dstStride);
        for (std::size_t j = 0; j < w; ++j)
            ReverseBitRow(bits + j * dstStride, h);
    }
}

// 8- and 24-bit turns, in square tiles so that the column-wise side of the copy stays in the
// caches; 24-bit pixels arrive red first and are stored blue first.
template <std::size_t PixelBytes>
void RotateByteRows(BYTE* bits, std::size_t dstStride, const BYTE* rows, std::size_t srcStride, int width,
                    int rowCount, int rotation)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(rowCount);
    const bool turn = rotation == 90 || rotation == 270;
    const std::size_t dstRows = turn ? w : h;
    const std::size_t dstColumns = turn ? h : w;
    constexpr std::size_t kTile = 64;
    for (std::size_t j0 = 0; j0 < dstRows; j0 += kTile) {
        const std::size_t jEnd = std::min(dstRows, j0 + kTile);
        for (std::size_t l0 = 0; l0 < dstColumns; l0 += kTile) {
            const std::size_t lEnd = std::min(dstColumns, l0 + kTile);
            for (std::size_t j = j0; j < jEnd; ++j) {
                BYTE* dst = bits + j * dstStride;
                for (std::size_t l = l0; l < lEnd; ++l) {
                    // Source row and column of destination row j, pixel l.
                    std::size_t sy, sx;
                    if (rotation == 90) {
                        sy = l;
                        sx = j;
                    } else if (rotation == 270) {
                        sy = h - 1 - l;
                        sx = w - 1 - j;
                    } else {
                        sy = j;
                        sx = w - 1 - l;
                    }
                    const BYTE* p = rows + sy * srcStride + sx * PixelBytes;
                    BYTE* q = dst + l * PixelBytes;
                    if constexpr (PixelBytes == 3) {
                        q[0] = p[2];
                        q[1] = p[1];
                        q[2] = p[0];
                    } else {
                        q[0] = p[0];
                    }
                }
            }
        }
    }
}

} // namespace

void CRTLRaster::SetByteLimit(std::size_t bytes)
{
    g_byteLimit = bytes;
}
std::size_t CRTLRaster::ByteLimit()
{
    return g_byteLimit.load();
}

CRTLRaster::CRTLRaster(int w, int height, int bpp, int planes, const hpgl::rtl::StripContinuity* strip,
                       qx::model::CMemoryBudget* memoryBudget)
    : width(w > 0 ? w : 0), bitsPerPixel(bpp), planeMode(planes), budget(memoryBudget)
{
    if (bpp == 1) {
        palette[0] = {255, 255, 255, 0};
        palette[1] = {0, 0, 0, 0};
    } else {
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    capacity = height > 0 ? static_cast<unsigned>(height) : kInitialRows;
    lastRow = height > 0 ? static_cast<unsigned>(height - 1) : 0;
    if (width == 0 || !IsDepth(bpp))
        return;
    rowBytes = static_cast<std::size_t>(RowBytesOf(width, bpp));
    std::int64_t s = StrideOf(width, bpp);
    if (planeMode == 1) {
        mergedStride = static_cast<std::size_t>(StrideOf(width, 8));
        s = (static_cast<std::int64_t>(width) + 7) / 8 * 8;
    }
    if (s <= 0 || s > INT_MAX) {
        refusal = Refusal::OverLimit;
        return;
    }
    stride = static_cast<std::size_t>(s);
    capacity = std::clamp<unsigned>(
        static_cast<unsigned>(std::min<std::size_t>(kInitialRowBytes / stride, UINT_MAX)), 1u, capacity);
    const std::size_t size = RowsSize(std::uint64_t{capacity} + 1, stride);
    if (size == 0) {
        refusal = Refusal::OverLimit;
        return;
    }
    if (!ChargeRows(size)) {
        refusal = Refusal::OverBudget;
        return;
    }
    try {
        rows.assign(size, bpp == 24 ? 255 : 0);
    } catch (const std::bad_alloc&) {
        ReleaseRows();
        refusal = Refusal::NoMemory;
        return;
    }
    seedRow = capacity - 1;
    if (bpp == 24 && strip && strip->savedBottom + std::int64_t{1} == strip->nextTop &&
        strip->savedStride == stride && strip->savedRows.size() >= stride) {
        // The strip above ends where this one starts: its last row seeds the first delta row.
        std::memcpy(RowPtr(capacity), strip->savedRows.data(), stride);
        seedRow = capacity;
    }
}

CRTLRaster::~CRTLRaster()
{
    ReleaseRows();
}

bool CRTLRaster::ChargeRows(std::size_t bytes)
{
    if (budget && bytes > charged && !budget->Charge(static_cast<std::int64_t>(bytes - charged)))
        return false;
    if (budget && bytes < charged)
        budget->Release(static_cast<std::int64_t>(charged - bytes));
    charged = bytes;
    return true;
}

void CRTLRaster::ReleaseRows()
{
    if (budget)
        budget->Release(static_cast<std::int64_t>(charged));
    charged = 0;
}

bool CRTLRaster::Widen(int newWidth)
{
    if (newWidth <= width)
        return true;
    if (planeMode != 0 || !IsDepth(bitsPerPixel))
        return false;
    const std::int64_t need = StrideOf(newWidth, bitsPerPixel);
    if (need <= 0 || need > INT_MAX)
        return false;
    if (static_cast<std::size_t>(need) <= stride) {
        // The rows have room already.
        width = newWidth;
        rowBytes = static_cast<std::size_t>(RowBytesOf(width, bitsPerPixel));
        return true;
    }
    // Rows that widen a little at a time would copy every row each time: the room grows by half
    // again at least, and the picture keeps the width the rows reached.
    const std::int64_t s = std::min<std::int64_t>(
        std::max(need, StrideOf(std::min<std::int64_t>(std::int64_t{width} + width / 2, INT_MAX / 32),
                                bitsPerPixel)),
        INT_MAX);
    const std::size_t newStride = static_cast<std::size_t>(s);
    // The first rows of a raster that had none take no more than any raster's first rows: a
    // declared height is not room until rows arrive.
    if (rows.empty())
        capacity = std::clamp<unsigned>(
            static_cast<unsigned>(std::min<std::size_t>(kInitialRowBytes / newStride, UINT_MAX)), 1u,
            capacity);
    const std::size_t size = RowsSize(std::uint64_t{capacity} + 1, newStride);
    if (size == 0) {
        refusal = Refusal::OverLimit;
        return false;
    }
    const std::size_t oldCharged = charged;
    // Both row sets live at once while the rows move over.
    if (!ChargeRows(oldCharged + size)) {
        refusal = Refusal::OverBudget;
        return false;
    }
    std::vector<BYTE> wider;
    try {
        wider.assign(size, bitsPerPixel == 24 ? 255 : 0);
    } catch (const std::bad_alloc&) {
        ChargeRows(oldCharged);
        refusal = Refusal::NoMemory;
        return false;
    }
    if (stride > 0)
        for (std::size_t r = 0; r <= capacity && (r + 1) * stride <= rows.size(); ++r)
            std::memcpy(wider.data() + r * newStride, rows.data() + r * stride, stride);
    rows.swap(wider);
    std::vector<BYTE>().swap(wider);
    ChargeRows(size);
    if (stride == 0)
        seedRow = capacity - 1;
    stride = newStride;
    width = newWidth;
    rowBytes = static_cast<std::size_t>(RowBytesOf(width, bitsPerPixel));
    return true;
}

void CRTLRaster::EndAfterRows(unsigned rowCount)
{
    if (rowCount == 0) {
        std::vector<BYTE>().swap(rows);
        ReleaseRows();
        lastRow = 0;
        return;
    }
    lastRow = std::min(lastRow, rowCount - 1);
}

const BYTE* CRTLRaster::Row(unsigned index) const
{
    if (rows.empty() || index >= capacity)
        return nullptr;
    return rows.data() + static_cast<std::size_t>(index) * stride;
}

bool CRTLRaster::Grow(unsigned row, unsigned step, BYTE fill)
{
    if (row < capacity)
        return true;
    // Wide rows grow by no more than are held already (or fit in the first rows' bytes), so
    // that a few rows of a very wide raster do not take room for hundreds.
    const std::uint64_t wideStep =
        std::max<std::uint64_t>(capacity, stride ? kInitialRowBytes / stride : step);
    std::uint64_t newCap = std::uint64_t{capacity} + std::min<std::uint64_t>(step, wideStep);
    if (newCap <= row)
        newCap = (std::uint64_t{row} / step + 1) * step;
    const std::size_t size = newCap < UINT_MAX ? RowsSize(newCap + 1, stride) : 0;
    // While the rows move into their larger home both copies are alive.
    const std::size_t before = charged;
    if (size == 0 || !ChargeRows(before + size)) {
        exhausted = true;
        refusal = size == 0 ? Refusal::OverLimit : Refusal::OverBudget;
        return false;
    }
    try {
        rows.resize(size, fill);
    } catch (const std::bad_alloc&) {
        ChargeRows(before);
        exhausted = true;
        refusal = Refusal::NoMemory;
        return false;
    }
    ChargeRows(size);
    // The spare row moved along with the rest; new rows start as the fill.
    std::fill(rows.begin() + static_cast<std::ptrdiff_t>(capacity * stride),
              rows.begin() + static_cast<std::ptrdiff_t>((capacity + 1) * std::size_t{stride}), fill);
    capacity = static_cast<unsigned>(newCap);
    seedRow = row - 1;
    return true;
}

int CRTLRaster::PutRow(unsigned row, const BYTE* data, int length, int method, int byteOffset, int byteCount,
                       bool advanceSeed)
{
    if (rows.empty() || stride == 0)
        return 0;
    if (!data || length < 0)
        length = 0;
    const std::size_t offset = byteOffset > 0 ? static_cast<std::size_t>(byteOffset) : 0;
    std::size_t count = byteCount > 0 ? static_cast<std::size_t>(byteCount) : stride;
    // A plane transfer past the planes the row has stores nothing.
    count = offset >= stride ? 0 : std::min(count, stride - offset);
    if (method == 10)
        return PutRowMethod10(row, data, length, offset, count, advanceSeed);

    if (!Grow(row, kGrowth, bitsPerPixel == 24 ? 255 : 0))
        return 0;
    lastRow = std::max(lastRow, row);
    const std::size_t room = offset >= stride ? 0 : stride - offset;
    BYTE* dest = RowPtr(row) + std::min(offset, stride);
    const std::size_t n = static_cast<std::size_t>(length);
    switch (method) {
    case 0:
        if (n > 0)
            std::memcpy(dest, data, std::min(n, room));
        break;
    case 1: {
        std::size_t produced = 0;
        for (std::size_t i = 0; i + 1 < n && produced < rowBytes; i += 2) {
            const std::size_t run = std::min<std::size_t>(data[i] + 1u, rowBytes - produced);
            if (produced < room)
                std::memset(dest + produced, data[i + 1], std::min(run, room - produced));
            produced += run;
        }
        break;
    }
    case 2: {
        std::size_t produced = 0;
        std::size_t i = 0;
        while (i < n && produced < rowBytes) {
            const int c = static_cast<signed char>(data[i++]);
            if (c >= 0) {
                const std::size_t run =
                    std::min({static_cast<std::size_t>(c) + 1, rowBytes - produced, n - i});
                if (produced < room)
                    std::memcpy(dest + produced, data + i, std::min(run, room - produced));
                produced += run;
                i += static_cast<std::size_t>(c) + 1;
            } else if (c != -128) {
                if (i >= n)
                    break;
                const std::size_t run = std::min(static_cast<std::size_t>(1 - c), rowBytes - produced);
                if (produced < room)
                    std::memset(dest + produced, data[i], std::min(run, room - produced));
                produced += run;
                ++i;
            }
        }
        break;
    }
    case 3: {
        if (seedRow != row)
            std::memmove(dest, RowPtr(seedRow) + offset, count);
        std::size_t pos = 0;
        std::size_t i = 0;
        while (i < n) {
            std::size_t replace = 0, skip = 0;
            hpgl::rtl::ReadDeltaCommand(data, n, i, replace, skip);
            pos += skip;
            for (std::size_t k = 0; k < replace && i < n; ++k, ++i, ++pos)
                if (pos < room)
                    dest[pos] = data[i];
        }
        break;
    }
    default:
        return 0;
    }
    if (advanceSeed)
        seedRow = row;
    return 1;
}

int CRTLRaster::PutRowMethod10(unsigned row, const BYTE* data, int length, std::size_t offset,
                               std::size_t count, bool advanceSeed)
{
    if (!Grow(row, kGrowthMethod10, 0))
        return 0;
    lastRow = std::max(lastRow, row);
    // The blue channel carries 7 bits: 254 is its white.
    cachedColour[0] = 255; // red
    cachedColour[1] = 254; // blue
    cachedColour[2] = 255; // green
    if (row == 0) {
        std::fill(rows.begin(), rows.end(), BYTE{0});
        seedRow = 0;
    }
    BYTE* dest = RowPtr(row) + std::min(offset, stride);
    // The seed is read as it was before this row changed it (it may be the row itself).
    const BYTE* seedStart = RowPtr(seedRow) + std::min(offset, stride);
    const std::vector<BYTE> seed(seedStart, seedStart + count);
    std::memcpy(dest, seed.data(), count);

    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::size_t i = 0;
    std::size_t p = 0;
    BYTE colour[3] = {0, 0, 0};
    // A neighbour outside the row reads the nearest pixel of the row.
    auto seedPixel = [&](std::int64_t at, BYTE out[3]) {
        if (count < 3)
            return;
        const std::int64_t last = static_cast<std::int64_t>(count / 3 - 1) * 3;
        const std::size_t q = static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, last));
        out[0] = seed[q];
        out[1] = seed[q + 1];
        out[2] = seed[q + 2];
    };
    auto newColour = [&](BYTE out[3]) {
        if (n - i < 2) {
            i = n;
            return;
        }
        std::uint32_t v = (std::uint32_t{data[i]} << 8) | data[i + 1];
        if (v & 0x8000) {
            i += 2;
            BYTE base[3] = {out[0], out[1], out[2]};
            seedPixel(static_cast<std::int64_t>(p), base);
            auto delta = [](std::uint32_t bits) {
                return static_cast<int>(bits & 0x10 ? static_cast<int>(bits) - 32 : bits);
            };
            out[0] = static_cast<BYTE>(base[0] + delta((v >> 10) & 31));
            out[1] = static_cast<BYTE>(base[1] + delta((v >> 5) & 31));
            out[2] = static_cast<BYTE>(base[2] + delta(v & 31) * 2);
            return;
        }
        if (n - i < 3) {
            i = n;
            return;
        }
        v = (v << 8) | data[i + 2];
        i += 3;
        out[0] = static_cast<BYTE>(v >> 15);
        out[1] = static_cast<BYTE>(v >> 7);
        out[2] = static_cast<BYTE>((v & 0x7F) * 2);
    };
    auto write = [&](const BYTE c[3]) {
        if (p + 3 <= count) {
            dest[p] = c[0];
            dest[p + 1] = c[1];
            dest[p + 2] = c[2];
        }
        p += 3;
    };
    auto writeRun = [&](std::size_t run) {
        if (p >= count) {
            p += 3 * run; // past the row only the position moves
            return;
        }
        for (std::size_t k = 0; k < run; ++k)
            write(colour);
    };

    while (i < n) {
        const BYTE cmd = data[i++];
        const unsigned skipField = (cmd >> 3) & 3;
        p += 3 * std::size_t{skipField};
        if (skipField == 3) {
            BYTE b = 255;
            while (b == 255 && i < n) {
                b = data[i++];
                p += 3 * std::size_t{b};
            }
        }
        switch ((cmd >> 5) & 3) {
        case 0:
            newColour(colour);
            cachedColour[0] = colour[0];
            cachedColour[2] = colour[1];
            cachedColour[1] = colour[2];
            break;
        case 1:
            seedPixel(static_cast<std::int64_t>(p) - 3, colour);
            break;
        case 2:
            seedPixel(static_cast<std::int64_t>(p) + 3, colour);
            break;
        default:
            colour[0] = cachedColour[0];
            colour[1] = cachedColour[2];
            colour[2] = cachedColour[1];
            break;
        }
        // A count field of 7 goes on with bytes that are added, while they are 255.
        const unsigned field = cmd & 7;
        bool more = field == 7;
        if (cmd & 0x80) {
            std::size_t run = field + 2;
            for (;;) {
                writeRun(run);
                if (!more || i >= n)
                    break;
                run = data[i];
                more = data[i++] == 255;
            }
        } else {
            std::size_t left = field + 1;
            bool first = true;
            for (;;) {
                for (; left > 0; --left) {
                    if (!first) {
                        if (i >= n) {
                            more = false;
                            break;
                        }
                        newColour(colour);
                    }
                    first = false;
                    write(colour);
                }
                if (!more || i >= n)
                    break;
                left = data[i];
                more = data[i++] == 255;
            }
        }
    }
    if (advanceSeed)
        seedRow = row;
    return 1;
}

void CRTLRaster::SetPalette(const Palette& source, bool reverse)
{
    if (bitsPerPixel > 8)
        return;
    const int n = 1 << bitsPerPixel;
    for (int i = 0; i < n; ++i)
        palette[i] = source[reverse ? n - 1 - i : i];
}

void CRTLRaster::MergePlanes()
{
    if (!rows.empty())
        MergeRows(std::min(capacity, lastRow + 1));
}

void CRTLRaster::MergeRows(unsigned count)
{
    const int planes = planeMode == 1 ? 8 : planeMode;
    const bool known = (planes == 2 && bitsPerPixel == 8) || (planes == 3 && bitsPerPixel == 8) ||
                       (planes == 3 && bitsPerPixel == 4) || (planes == 4 && bitsPerPixel == 8) ||
                       (planes == 8 && bitsPerPixel == 8);
    if (!known || rows.empty())
        return;
    const std::size_t planeBytes = (static_cast<std::size_t>(width) + 7) / 8;
    const std::size_t outStride = planes == 8 ? mergedStride : stride;
    if (planeBytes * static_cast<std::size_t>(planes) > stride || outStride > stride)
        return;
    std::vector<BYTE> aside(stride);
    for (unsigned r = 0; r < count; ++r) {
        const BYTE* in = RowPtr(r);
        std::memcpy(aside.data(), in, stride);
        // Rows are merged from the top, so a narrower merged row never reaches an unmerged one.
        BYTE* out = rows.data() + static_cast<std::size_t>(r) * outStride;
        std::memset(out, 0, outStride);
        for (int x = 0; x < width; ++x) {
            int v = 0;
            for (int k = 0; k < planes; ++k)
                v |= PixelOf(aside.data() + static_cast<std::size_t>(k) * planeBytes, x, 1) << k;
            if (bitsPerPixel == 4)
                out[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
            else
                out[x] = static_cast<BYTE>(v);
        }
    }
    stride = outStride;
    planeMode = 0;
}

qx::PackedDib CRTLRaster::CreateDib(int rotation)
{
    if (rows.empty())
        return {};
    const unsigned h = lastRow + 1;
    // Rows the file declared but never sent are the fill; only the rows held are copied.
    const unsigned held = std::min(capacity, h);
    MergeRows(held);
    if (rotation != 90 && rotation != 180 && rotation != 270)
        rotation = 0;
    const bool turn = rotation == 90 || rotation == 270;
    if (h > static_cast<unsigned>(INT_MAX))
        return {};
    const int dibW = turn ? static_cast<int>(h) : width;
    const int dibH = turn ? width : static_cast<int>(h);
    const int n = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // The picture is made while the rows are still here: both must fit the budget at once.
    if (budget && !budget->Allows(StrideOf(dibW, bitsPerPixel) * dibH + 40 + 4 * n)) {
        refusal = Refusal::OverBudget;
        return {};
    }
    qx::PackedDib dib = qx::PackedDib::Create(dibW, dibH, bitsPerPixel, static_cast<DWORD>(n));
    if (dib.isNull()) {
        refusal = Refusal::NoMemory;
        return {};
    }
    dib.SetSizeImage(static_cast<DWORD>(std::min<std::size_t>(dib.ImageSize(), UINT32_MAX)));
    dib.SetClrImportant(static_cast<DWORD>(n));
    for (int i = 0; i < n; ++i)
        dib.SetPaletteEntry(i, palette[i].red, palette[i].green, palette[i].blue);
    BYTE* bits = dib.Bits();
    const std::size_t dibStride = dib.Stride();
    if (rotation == 0) {
        const std::size_t bytes = std::min(stride, dibStride);
        for (unsigned i = 0; i < h; ++i) {
            BYTE* dst = bits + static_cast<std::size_t>(h - 1 - i) * dibStride;
            if (i >= held) {
                std::memset(dst, bitsPerPixel == 24 ? 255 : 0, dibStride);
                continue;
            }
            std::memcpy(dst, RowPtr(i), bytes);
            if (bitsPerPixel == 24)
                for (int x = 0; x < width; ++x)
                    std::swap(dst[3 * static_cast<std::size_t>(x)], dst[3 * static_cast<std::size_t>(x) + 2]);
        }
    } else {
        if (held < h && !Grow(h - 1, h - held, bitsPerPixel == 24 ? 255 : 0))
            return {};
        // Turning reads rows of the picture's own stride: rows with room to spare close up.
        const std::size_t tight = static_cast<std::size_t>(StrideOf(width, bitsPerPixel));
        if (tight < stride) {
            for (unsigned i = 1; i < h; ++i)
                std::memmove(rows.data() + std::size_t{i} * tight, RowPtr(i), tight);
            stride = tight;
        }
        hpgl::rtl::RotateRowsIntoDib(dib, rows.data(), width, static_cast<int>(h), rotation);
    }
    lastRow = h;
    std::vector<BYTE>().swap(rows);
    ReleaseRows();
    return dib;
}

namespace hpgl::rtl {

void RotateRowsIntoDib(qx::PackedDib& dib, const BYTE* rows, int width, int rowCount, int rotation)
{
    if (dib.isNull() || !rows || width <= 0 || rowCount <= 0)
        return;
    const int bpp = dib.BitCount();
    const std::size_t srcStride = static_cast<std::size_t>(StrideOf(width, bpp));
    const std::size_t dstStride = dib.Stride();
    BYTE* bits = dib.Bits();
    const bool turn = rotation == 90 || rotation == 270;
    const std::int64_t dibRows = turn ? width : rowCount;
    const std::int64_t dibCols = turn ? rowCount : width;
    if (dib.RowCount() != dibRows || dib.Width() != dibCols)
        return;
    switch (bpp) {
    case 1:
        RotateBitRows(bits, dstStride, rows, srcStride, width, rowCount, rotation);
        return;
    case 8:
        RotateByteRows<1>(bits, dstStride, rows, srcStride, width, rowCount, rotation);
        return;
    case 24:
        RotateByteRows<3>(bits, dstStride, rows, srcStride, width, rowCount, rotation);
        return;
    default:
        break;
    }
    if (bpp != 4)
        return;
    // 4-bit images are rare and small: a pixel at a time.
    auto src = [&](std::int64_t r) { return rows + static_cast<std::size_t>(r) * srcStride; };
    for (std::int64_t j = 0; j < dibRows; ++j) {
        BYTE* dst = bits + static_cast<std::size_t>(j) * dstStride;
        for (std::int64_t l = 0; l < dibCols; ++l) {
            switch (rotation) {
            case 90: // the bottom row is the first source column, left to right top down
                PutNibble(dst, static_cast<int>(l), src(l), static_cast<int>(j));
                break;
            case 270: // the 90-degree mapping turned half round
                PutNibble(dst, static_cast<int>(l), src(rowCount - 1 - l), static_cast<int>(width - 1 - j));
                break;
            default: // 180: the first source row at the bottom, mirrored
                PutNibble(dst, static_cast<int>(l), src(j), static_cast<int>(width - 1 - l));
                break;
            }
        }
    }
}

qx::PackedDib MakeGlyphDib(int width, int height, const BYTE* bits, std::size_t length, Quad ink)
{
    if (width <= 0 || height <= 0)
        return {};
    CRTLRaster raster(width, height, 1, 0);
    if (!raster.HasRows())
        return {};
    const std::size_t rowLen = (static_cast<std::size_t>(width) + 7) / 8;
    for (int r = 0; r < height; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * rowLen;
        if (!bits || at >= length)
            break;
        raster.PutRow(static_cast<unsigned>(r), bits + at, static_cast<int>(std::min(rowLen, length - at)), 0,
                      0, 0, true);
    }
    raster.SetPaletteEntry(0, {255, 255, 255, 0});
    raster.SetPaletteEntry(1, ink);
    return raster.CreateDib(0);
}

} // namespace hpgl::rtl
