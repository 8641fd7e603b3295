// A device-independent bitmap kept in the packed layout that the drawing records, the clipboard and
// the plug-in interfaces exchange: a 40-byte header, the colour table, the BI_BITFIELDS masks when
// present, then the pixel rows, bottom row first, each padded to a multiple of four bytes.
//
// Header (little-endian, offsets in bytes):
//   0 biSize  4 biWidth  8 biHeight (negative: rows stored top row first)  12 biPlanes
//  14 biBitCount  16 biCompression  20 biSizeImage  24 biXPelsPerMeter  28 biYPelsPerMeter
//  32 biClrUsed  36 biClrImportant
#pragma once

#include "platform/DibLayout.h"
#include "platform/Types.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

namespace qx {

// Size in bytes of the colour table behind a packed DIB's 40-byte header: 4 bytes per entry, as
// many entries as the used-colour count (taken as 16 bits), or 2, 16 or 256 for 1, 4 or 8 bits per
// pixel when that count is 0, none for deeper images. The BI_BITFIELDS masks are not part of it.
DWORD GetDibPaletteSize(const BYTE* header);
// The pixel rows of a packed DIB: behind the header, the BI_BITFIELDS masks of a 40-byte header
// and the colour table. The caller vouches for the block (PackedDib::FromBytes checks one).
const BYTE* GetDibBits(const BYTE* dib);
BYTE* GetDibBits(BYTE* dib);

constexpr std::size_t kDibHeaderSize = 40;

// Bytes per row of a DIB: rows are padded to whole 32-bit words. 0 when it does not fit.
std::uint64_t DibStride(std::int64_t width, int bitCount);

class PackedDib {
public:
    PackedDib() = default;
    PackedDib(PackedDib&& other) noexcept;
    PackedDib& operator=(PackedDib&& other) noexcept;
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

    // A bottom-up BI_RGB DIB with zeroed palette and pixels. clrUsed goes into the header as
    // given (0: the full table of the depth). Null for a size that is not positive, a depth other
    // than 1, 4, 8, 16, 24 or 32, a colour count above 65535, or when memory runs out.
    static PackedDib Create(int width, int height, int bitCount, DWORD clrUsed = 0);
    // Takes over a block read from outside. The header, colour table, masks and pixel rows must
    // lie inside it; trailing bytes are kept. Null when they do not.
    static PackedDib FromBytes(std::vector<std::uint8_t> bytes);
    static PackedDib FromBytes(const BYTE* data, std::size_t size);
    PackedDib Clone() const;

    bool isNull() const { return m_bytes.empty(); }
    explicit operator bool() const { return !isNull(); }
    const BYTE* data() const { return m_bytes.data(); }
    // Writable block. The fields that fix the layout (size, width, height, depth, compression,
    // colour count) must not be changed through it: the layout is checked once, when made.
    BYTE* data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // Hands the block over and leaves this DIB null.
    std::vector<std::uint8_t> Release();
    // The block read where it lies, for as long as this DIB keeps it unchanged.
    DibView View() const { return DibView::Of(data(), size()); }

    DWORD HeaderSize() const { return Field32(0); }
    LONG Width() const { return static_cast<LONG>(Field32(4)); }
    // As stored: negative for a top-down DIB.
    LONG Height() const { return static_cast<LONG>(Field32(8)); }
    int RowCount() const { return m_layout.rows; }
    bool IsTopDown() const { return Height() < 0; }
    WORD Planes() const { return static_cast<WORD>(Field16(12)); }
    WORD BitCount() const { return static_cast<WORD>(Field16(14)); }
    DWORD Compression() const { return Field32(16); }
    DWORD SizeImage() const { return Field32(20); }
    LONG XPelsPerMeter() const { return static_cast<LONG>(Field32(24)); }
    LONG YPelsPerMeter() const { return static_cast<LONG>(Field32(28)); }
    DWORD ClrUsed() const { return Field32(32); }
    DWORD ClrImportant() const { return Field32(36); }
    void SetSizeImage(DWORD v) { SetField32(20, v); }
    void SetPelsPerMeter(LONG x, LONG y);
    void SetClrImportant(DWORD v) { SetField32(36, v); }

    // Colour table: size in bytes, entries, and one entry as its little-endian quad
    // 0xrrRRGGBB (blue in the low byte, the reserved byte on top, as QRgb keeps alpha).
    std::size_t PaletteSize() const { return m_layout.paletteSize; }
    int PaletteEntries() const { return static_cast<int>(m_layout.paletteSize / 4); }
    const BYTE* Palette() const { return isNull() ? nullptr : data() + m_layout.paletteOffset; }
    BYTE* Palette() { return isNull() ? nullptr : data() + m_layout.paletteOffset; }
    DWORD PaletteEntry(int index) const;
    bool SetPaletteEntry(int index, DWORD quad);
    bool SetPaletteEntry(int index, int r, int g, int b);

    // Pixel rows. Stride is the padded row length; ImageSize covers all rows (for RLE DIBs the
    // bytes behind the table).
    std::size_t BitsOffset() const { return m_layout.bitsOffset; }
    const BYTE* Bits() const { return isNull() ? nullptr : data() + m_layout.bitsOffset; }
    BYTE* Bits() { return isNull() ? nullptr : data() + m_layout.bitsOffset; }
    std::size_t Stride() const { return m_layout.stride; }
    std::size_t ImageSize() const { return m_layout.imageSize; }
    // A row counted from the bottom of the picture (or from its top); null when out of range or
    // for an RLE DIB.
    const BYTE* ScanLine(int rowFromBottom) const;
    BYTE* ScanLine(int rowFromBottom);
    const BYTE* ScanLineFromTop(int y) const;
    BYTE* ScanLineFromTop(int y);

    // To and from QImage without loss. 1 bit: Format_Mono; 4 and 8 bits: Format_Indexed8 (a 4-bit
    // DIB remembers its depth in a text key); 24 bits: Format_BGR888; 32 bits: Format_RGB32 shown
    // opaque, the reserved bytes kept in a text key. The header and colour table travel in a text
    // key as well, so a DIB made from an unchanged image is byte-identical to the one it came from.
    // Other depths and compressions give a null image.
    QImage ToQImage() const;
    // Any QImage: indexed and mono images keep their colour table, images with alpha become
    // 32-bit DIBs with the (straight) alpha in the reserved byte, others 24-bit.
    static PackedDib FromQImage(const QImage& image);

private:
    DWORD Field32(std::size_t offset) const;
    unsigned Field16(std::size_t offset) const;
    void SetField32(std::size_t offset, DWORD v);
    bool ComputeLayout();
    void Reset();

    std::vector<std::uint8_t> m_bytes;
    DibLayout m_layout;
};

} // namespace qx

// The bitmap helpers keep their Windows names for the code that uses them without qualification.
using qx::GetDibBits;
using qx::GetDibPaletteSize;
