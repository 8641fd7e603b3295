// One HP-RTL raster image while the escape interpreter feeds it row by row: decodes each data
// block with its compression method, merges bit planes into pixel indices, keeps the palette and
// finally turns the rows into a packed DIB, turned by 0, 90, 180 or 270 degrees. Soft-font glyphs
// are rendered through it as well.
//
// Everything here comes from the plot file: widths, row indices, offsets and block contents are
// bounded, and the rows never grow beyond the byte limit below, so that a raster announcing more
// than memory allows ends as a clean, shorter image.
#pragma once

#include "model/MemoryBudget.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hpgl::rtl {

// A palette entry in the order of a Windows RGBQUAD.
struct Quad {
    BYTE blue = 0, green = 0, red = 0, reserved = 0;
};
using Palette = std::array<Quad, 256>;

// The last rows of the previous image, kept so that a delta-coded image cut into strips can take
// its first seed row from the strip above it.
struct StripContinuity {
    std::vector<BYTE> savedRows; // the last row, then (when there was one) the row before it
    std::size_t savedStride = 0;
    int savedBottom = 0; // plotter units
    int nextTop = 0;     // plotter units
};

} // namespace hpgl::rtl

class CRTLRaster {
public:
    // planeMode: 0 not planar; 2, 3 or 4 bit planes per row; 1 eight bit planes. A width of 0,
    // a depth other than 1, 4, 8 or 24, or rows beyond the byte limit leave the raster without rows.
    // A budget, when given, is charged for the rows while they are kept and asked before the
    // picture is made; what it refuses is not allocated.
    CRTLRaster(int width, int height, int bitsPerPixel, int planeMode,
               const hpgl::rtl::StripContinuity* strip = nullptr, qx::model::CMemoryBudget* budget = nullptr);
    virtual ~CRTLRaster();
    CRTLRaster(const CRTLRaster&) = delete;
    CRTLRaster& operator=(const CRTLRaster&) = delete;

    // Stores one row (or one plane of it at byteOffset, byteCount bytes, 0 = the whole stride).
    // 1 when the row was stored; 0 for an unsupported method, a raster without rows or when the
    // rows cannot grow.
    int PutRow(unsigned row, const BYTE* data, int length, int method, int byteOffset, int byteCount,
               bool advanceSeed);
    // Copies the first 2^depth entries (reversed when asked) for depths up to 8 bits.
    void SetPalette(const hpgl::rtl::Palette& source, bool reverse);
    // The image as a packed DIB turned by `rotation` degrees; null without rows or memory.
    // Afterwards the raster has no rows (unless the DIB could not be made).
    qx::PackedDib CreateDib(int rotation);
    void MergePlanes();

    bool HasRows() const { return !rows.empty(); }
    // The data of the image ended after `rowCount` rows: the picture ends there, whatever height
    // the image declared, so that rows no data reached are neither kept nor cleared. 0 rows
    // leave no picture.
    void EndAfterRows(unsigned rowCount);
    // For a raster that names no width: makes the rows `newWidth` pixels wide, keeping what they
    // hold. Only widens, and only rasters that are not planar; false when the rows cannot grow.
    bool Widen(int newWidth);
    // The rows could not grow for a row beyond them: further rows of this image are lost.
    bool Exhausted() const { return exhausted; }
    // Why the raster has no rows, stopped growing or gave no picture.
    enum class Refusal { None, OverLimit, OverBudget, NoMemory };
    Refusal Refused() const { return refusal; }
    int Width() const { return width; }
    unsigned LastRow() const { return lastRow; }
    unsigned Capacity() const { return capacity; }
    std::size_t Stride() const { return stride; }
    int BitsPerPixel() const { return bitsPerPixel; }
    const BYTE* Row(unsigned index) const;
    const hpgl::rtl::Palette& RasterPalette() const { return palette; }
    void SetPaletteEntry(int index, hpgl::rtl::Quad q) { palette[static_cast<BYTE>(index)] = q; }

    // Bytes the rows of one raster may take; beyond it the raster has no rows or stops growing.
    static void SetByteLimit(std::size_t bytes);
    static std::size_t ByteLimit();

private:
    bool Grow(unsigned row, unsigned step, BYTE fill);
    // Charges the budget for rows of `bytes` in all; false when it refuses.
    bool ChargeRows(std::size_t bytes);
    void ReleaseRows();
    void MergeRows(unsigned count);
    BYTE* RowPtr(unsigned index) { return rows.data() + static_cast<std::size_t>(index) * stride; }
    int PutRowMethod10(unsigned row, const BYTE* data, int length, std::size_t offset, std::size_t count,
                       bool advanceSeed);

    unsigned capacity = 0;
    int width = 0;
    unsigned lastRow = 0;
    int bitsPerPixel = 1;
    int planeMode = 0;
    std::size_t rowBytes = 0;
    hpgl::rtl::Palette palette{};
    // Index of the seed row in `rows`; the spare row at `capacity` holds a seed from elsewhere.
    unsigned seedRow = 0;
    std::size_t mergedStride = 0;
    std::size_t stride = 0;
    std::vector<BYTE> rows;
    BYTE cachedColour[3] = {255, 255, 255}; // red, blue, green
    bool exhausted = false;
    Refusal refusal = Refusal::None;
    qx::model::CMemoryBudget* budget = nullptr;
    std::size_t charged = 0;
};

namespace hpgl::rtl {

// One command of a delta row (method 3) at data[i]: how many bytes it replaces and how far it
// moves on before them (the 5-bit offset, extended by following bytes while they are 255). `i`
// ends on the first replacement byte.
inline void ReadDeltaCommand(const BYTE* data, std::size_t n, std::size_t& i, std::size_t& replace,
                             std::size_t& skip)
{
    const BYTE c = data[i++];
    replace = (c >> 5) + 1u;
    skip = c & 31u;
    if (skip == 31) {
        BYTE more = 255;
        while (more == 255 && i < n) {
            more = data[i++];
            skip += more;
        }
    }
}

// Fills the bits of a prepared DIB (header, palette) with `rowCount` rows of `width` pixels
// turned by 90, 180 or 270 degrees; the source rows have the stride of the unturned image.
void RotateRowsIntoDib(qx::PackedDib& dib, const BYTE* rows, int width, int rowCount, int rotation);

// A soft-font glyph: `height` rows of (width + 7) / 8 bytes, 1 = ink, as a 1-bit DIB whose
// entry 0 is white and entry 1 `ink`. Rows the data do not reach stay blank.
qx::PackedDib MakeGlyphDib(int width, int height, const BYTE* bits, std::size_t length, Quad ink);

} // namespace hpgl::rtl
