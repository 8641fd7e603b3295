/*
 * Makes transformed copies of uncompressed bottom-up DIBs, mostly by working backwards: for each
 * pixel of the result the source pixel that lands there is found and copied. Each transform first
 * has the header checked and the pixel data measured against stride times height, and only then
 * creates its result, so the loops can index rows without further checks. MakeResult supplies the
 * new image with the source's colour table, and CopyPixel and FillPixel write single pixels into
 * it at any supported depth. FlipDib differs: it clones the source and moves whole rows.
 */
#include "model/DibTransform.h"

#include "codec/G4Bits.h"
#include "platform/ByteReader.h"

#include <cmath>
#include <cstring>

namespace qx::model {

namespace {

constexpr double kPi = 3.141592653589793;

// The 40-byte header every DIB here starts with.
ByteReader HeaderBytes(const BYTE* h)
{
    return ByteReader(std::span<const std::uint8_t>(h, kDibHeaderSize));
}

// The header fields the transforms need, valid only after ReadHeader has returned true; a refused
// header may leave some of them set. The stride is the length of one row in bytes.
struct Header {
    int width = 0;
    int height = 0;
    int bpp = 0;
    DWORD compression = 0;
    DWORD clrUsed = 0;
    std::size_t stride = 0;
};

// The layouts these transforms work on: a 40-byte header, bottom-up rows, no compression (32-bit
// bit fields where allowed).
bool ReadHeader(const BYTE* h, bool allowBitfields32, Header& out)
{
    if (!h)
        return false;
    const ByteReader r = HeaderBytes(h);
    // Later header versions have another size here and are refused, because the colour table is
    // taken to start right after byte 40.
    if (r.U32(0) != kDibHeaderSize)
        return false;
    out.width = r.S32(4);
    out.height = r.S32(8);
    out.bpp = r.U16(14);
    out.compression = r.U32(16);
    out.clrUsed = r.U32(32);
    // Bit fields pass only at 32 bits and only for callers that ask; a 16-bit image with masks is
    // refused everywhere.
    const bool plain =
        out.compression == BI_RGB || (allowBitfields32 && out.compression == BI_BITFIELDS && out.bpp == 32);
    // A negative height marks a top-down DIB, whose rows run the other way, so it is refused along
    // with empty images.
    if (!plain || out.width <= 0 || out.height <= 0)
        return false;
    if (out.bpp != 1 && out.bpp != 4 && out.bpp != 8 && out.bpp != 16 && out.bpp != 24 && out.bpp != 32)
        return false;
    // A stride of 0 counts as failure; callers multiply it by the height to bound the pixel data,
    // and 0 would let any buffer pass.
    out.stride = static_cast<std::size_t>(DibStride(out.width, out.bpp));
    return out.stride != 0;
}

// A new DIB of the given size carrying the input's colour table and resolution.
PackedDib MakeResult(const BYTE* header, const Header& in, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // The colour count is carried over only for plain images; a bit-field source gives a result
    // created with a count of 0.
    const DWORD clrUsed = in.compression == BI_RGB ? in.clrUsed : 0;
    PackedDib out = PackedDib::Create(width, height, in.bpp, clrUsed);
    if (out.isNull())
        return out;
    // The smaller of the two table sizes is copied, so neither the source's table is overread nor
    // the new one overrun.
    const std::size_t table = std::min<std::size_t>(GetDibPaletteSize(header), out.PaletteSize());
    if (table)
        std::memcpy(out.Palette(), header + kDibHeaderSize, table);
    const ByteReader r = HeaderBytes(header);
    out.SetPelsPerMeter(static_cast<LONG>(r.U32(24)), static_cast<LONG>(r.U32(28)));
    out.SetClrImportant(r.U32(36));
    out.SetSizeImage(0);
    return out;
}

// The check for transforms that take a whole PackedDib without bit fields. ReadHeader has to run
// before the size comparison, since it fills the stride and height used there.
bool Accepts(const PackedDib& dib, Header& h)
{
    return !dib.isNull() && ReadHeader(dib.data(), false, h) &&
           dib.ImageSize() >= h.stride * static_cast<std::size_t>(h.height);
}

// Copies pixel sx of one row to pixel j of another. At 1 and 4 bits the value is ORed in, so the
// target pixel must still be zero. The leftmost pixel sits in the highest bits: at 1 bit, sx = 10
// reads byte 1, bit 5; at 4 bits, sx = 3 reads the low nibble of byte 1.
void CopyPixel(const BYTE* srcRow, int sx, BYTE* dstRow, int j, int bpp)
{
    switch (bpp) {
    case 1:
        if ((srcRow[sx >> 3] >> (7 - (sx & 7))) & 1)
            dstRow[j >> 3] |= static_cast<BYTE>(0x80 >> (j & 7));
        break;
    case 4: {
        const int v = (sx & 1) ? (srcRow[sx >> 1] & 0x0F) : (srcRow[sx >> 1] >> 4);
        dstRow[j >> 1] |= static_cast<BYTE>((j & 1) ? v : v << 4);
        break;
    }
    default: {
        const int n = bpp / 8;
        std::memcpy(dstRow + static_cast<std::size_t>(j) * n, srcRow + static_cast<std::size_t>(sx) * n,
                    static_cast<std::size_t>(n));
        break;
    }
    }
}

// Writes the fill colour to pixel j. As in CopyPixel, the 1-bit and 4-bit cases only set bits and
// count on a zeroed row.
void FillPixel(BYTE* dstRow, int j, int bpp, BYTE fill)
{
    switch (bpp) {
    case 1:
        if (fill)
            dstRow[j >> 3] |= static_cast<BYTE>(0x80 >> (j & 7));
        break;
    case 4:
        dstRow[j >> 1] |= static_cast<BYTE>((j & 1) ? (fill & 0x0F) : (fill & 0x0F) << 4);
        break;
    case 32:
        std::memset(dstRow + static_cast<std::size_t>(j) * 4, fill, 3);
        dstRow[static_cast<std::size_t>(j) * 4 + 3] = 0;
        break;
    default:
        std::memset(dstRow + static_cast<std::size_t>(j) * (bpp / 8), fill,
                    static_cast<std::size_t>(bpp / 8));
        break;
    }
}

} // namespace

PackedDib MirrorDib(const PackedDib& dib)
{
    Header h;
    if (!Accepts(dib, h))
        return {};
    PackedDib out = MakeResult(dib.data(), h, h.width, h.height);
    if (out.isNull())
        return out;
    // MakeResult left this field 0; size and depth are those of the source, so its value still
    // holds.
    out.SetSizeImage(dib.SizeImage());
    // Whole bytes of a 1-bit row; a row fits the buffer, so this fits an int.
    const int bytes = static_cast<int>((static_cast<std::int64_t>(h.width) + 7) / 8);
    // Unused bits in the last byte of a 1-bit row. A width of 10 takes 2 bytes and leaves 6 bits
    // over; the outer % 8 turns a full last byte into 0 rather than 8.
    const int shift = (8 - h.width % 8) % 8;
    for (int r = 0; r < h.height; ++r) {
        const BYTE* in = dib.ScanLine(r);
        BYTE* o = out.ScanLine(r);
        switch (h.bpp) {
        case 1:
            // Reversing the bytes bit by bit puts the pixels at the row's end; shifting the row
            // back by the unused bits brings them to its start and leaves the padding zero.
            for (int j = 0; j < bytes; ++j)
                o[j] = qx::g4::ReverseBits(in[bytes - 1 - j]);
            if (shift) {
                // Going left to right lets the row be shifted in place: o[j + 1] is still
                // unshifted when its high bits are moved into o[j].
                for (int j = 0; j < bytes; ++j) {
                    const int next = j + 1 < bytes ? o[j + 1] : 0;
                    o[j] = static_cast<BYTE>((o[j] << shift) | (next >> (8 - shift)));
                }
            }
            break;
        case 4:
            for (int x = 0; x < h.width; ++x)
                CopyPixel(in, h.width - 1 - x, o, x, 4);
            break;
        default: {
            const int n = h.bpp / 8;
            for (int x = 0; x < h.width; ++x)
                std::memcpy(o + static_cast<std::size_t>(x) * n,
                            in + static_cast<std::size_t>(h.width - 1 - x) * n, static_cast<std::size_t>(n));
            break;
        }
        }
    }
    return out;
}

PackedDib FlipDib(const PackedDib& dib)
{
    Header h;
    if (dib.isNull() || !ReadHeader(dib.data(), true, h) ||
        dib.ImageSize() < h.stride * static_cast<std::size_t>(h.height))
        return {};
    // A byte copy keeps every field, the bit-field masks included; then the rows swap places.
    PackedDib out = dib.Clone();
    if (out.isNull())
        return out;
    // Rows are read from the untouched source and written to the clone, so no row is overwritten
    // before it is used and no swap buffer is needed.
    for (int r = 0; r < h.height; ++r)
        std::memcpy(out.ScanLine(r), dib.ScanLine(h.height - 1 - r), h.stride);
    return out;
}

// Turns each result position back into the source: with dx and dy its distance from the result's
// centre, x = cxs + dx * c - dy * s and y = cys + dx * s + dy * c. For a 3 x 2 source turned by 90
// into 2 x 3, the centre is column 0, row 1, so result pixel (0, 0) gives x = 1 + 1 = 2 and y =
// 0.5, which reads column 2 of row 0, as TurnDibBits does for one quarter.
PackedDib RotateDibBits(const BYTE* header, const BYTE* bits, std::size_t bitsSize, double angle, int width,
                        int height, int centreWidth, int centreHeight, BYTE fill)
{
    Header h;
    if (!header || !bits || !ReadHeader(header, true, h) ||
        bitsSize < h.stride * static_cast<std::size_t>(h.height))
        return {};
    PackedDib out = MakeResult(header, h, width, height);
    if (out.isNull())
        return out;
    const double theta = angle * kPi / 180;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double cxs = (h.width - 1) / 2.0;
    const double cys = (h.height - 1) / 2.0;
    // The division is done in integers, so the centre falls on a whole pixel: a width of 4 gives
    // 1, not 1.5.
    const double cxo = static_cast<double>((centreWidth - 1) / 2);
    const double cyo = static_cast<double>((centreHeight - 1) / 2);
    // The terms are accumulated column by column and row by row, which fixes how the source
    // positions round.
    double rowC = -cyo * c;
    double rowS = -cyo * s;
    for (int i = 0; i < height; ++i) {
        BYTE* o = out.ScanLine(i);
        double colC = -cxo * c;
        double colS = -cxo * s;
        for (int j = 0; j < width; ++j) {
            const double x = cxs + colC - rowS;
            const double y = cys + colS + rowC;
            // Truncation toward zero: positions between -1 and 0 still land on the first pixel.
            if (x > -1.0 && x < h.width && y > -1.0 && y < h.height)
                CopyPixel(bits + static_cast<std::size_t>(static_cast<int>(y)) * h.stride,
                          static_cast<int>(x), o, j, h.bpp);
            else
                FillPixel(o, j, h.bpp, fill);
            colC += c;
            colS += s;
        }
        rowC += c;
        rowS += s;
    }
    return out;
}

// Uses integer positions only, so nothing is rounded and each source pixel is copied exactly once.
PackedDib TurnDibBits(const BYTE* header, const BYTE* bits, std::size_t bitsSize, int quarters)
{
    Header h;
    if ((quarters != 1 && quarters != 2) || !header || !bits || !ReadHeader(header, true, h) ||
        bitsSize < h.stride * static_cast<std::size_t>(h.height))
        return {};
    const bool quarter = quarters == 1;
    // A quarter turn exchanges width and height; a half turn keeps them.
    PackedDib out =
        quarter ? MakeResult(header, h, h.height, h.width) : MakeResult(header, h, h.width, h.height);
    if (out.isNull())
        return out;
    // The row number is widened before the multiplication, so the offset into a large image is not
    // computed in int.
    const auto row = [&](int y) { return bits + static_cast<std::size_t>(y) * h.stride; };
    for (int i = 0, rows = out.RowCount(); i < rows; ++i) {
        BYTE* o = out.ScanLine(i);
        if (quarter) {
            // Result row i is the source's column width - 1 - i, taken row by row.
            for (int j = 0; j < h.height; ++j)
                CopyPixel(row(j), h.width - 1 - i, o, j, h.bpp);
        } else {
            // Row order and pixel order are both reversed, which together make the half turn.
            const BYTE* from = row(h.height - 1 - i);
            for (int j = 0; j < h.width; ++j)
                CopyPixel(from, h.width - 1 - j, o, j, h.bpp);
        }
    }
    return out;
}

// The null test comes first because the header and row pointers are taken from the DIB before
// RotateDibBits can check them.
PackedDib RotatePackedDib(const PackedDib& dib, double angle, int width, int height, int centreWidth,
                          int centreHeight, BYTE fill)
{
    if (dib.isNull())
        return {};
    return RotateDibBits(dib.data(), dib.Bits(), dib.ImageSize(), angle, width, height, centreWidth,
                         centreHeight, fill);
}

PackedDib RotateDib(const PackedDib& dib, double angle, int width, int height, int centreWidth,
                    int centreHeight, BYTE fill)
{
    return RotatePackedDib(dib, angle, width, height, centreWidth, centreHeight, fill);
}

// Maps back as RotateDibBits does, but divides the turned distances by the scale factors, which
// therefore act along the source's own axes. At angle 0 with a 4-pixel width halved to 2, cxs is
// 1.5 and cxo is 0.5, so result columns 0 and 1 give x = 0.5 and 2.5 and read source columns 0 and
// 2.
PackedDib RotateScaleDib(const PackedDib& dib, double angle, int width, int height, int extentWidth,
                         int extentHeight, double scaleX, double scaleY, BYTE fill)
{
    Header h;
    // Written as !(scale > 0) so that a NaN factor is refused along with zero and negative ones;
    // both factors are divisors below.
    if (!Accepts(dib, h) || !(scaleX > 0) || !(scaleY > 0))
        return {};
    PackedDib out = MakeResult(dib.data(), h, width, height);
    if (out.isNull())
        return out;
    const double theta = angle * kPi / 180;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double cxs = (h.width - 1) / 2.0;
    const double cys = (h.height - 1) / 2.0;
    // Here the centre is kept as a fraction, unlike the whole-pixel centre of RotateDibBits.
    const double cxo = (extentWidth * scaleX - 1) / 2;
    const double cyo = (extentHeight * scaleY - 1) / 2;
    double rowC = -cyo * c;
    double rowS = -cyo * s;
    for (int i = 0; i < height; ++i) {
        BYTE* o = out.ScanLine(i);
        double colC = -cxo * c;
        double colS = -cxo * s;
        for (int j = 0; j < width; ++j) {
            const double x = cxs + (colC - rowS) / scaleX;
            const double y = cys + (colS + rowC) / scaleY;
            // Positions below 0 take the fill here, even between -1 and 0. The self-comparisons
            // catch NaN, which would pass the four range tests and reach the cast to int.
            if (x < 0 || x >= h.width || y < 0 || y >= h.height || x != x || y != y)
                FillPixel(o, j, h.bpp, fill);
            else
                CopyPixel(dib.ScanLine(static_cast<int>(y)), static_cast<int>(x), o, j, h.bpp);
            colC += c;
            colS += s;
        }
        rowC += c;
        rowS += s;
    }
    return out;
}

} // namespace qx::model
