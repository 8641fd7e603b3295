/*
 * Turns raw device-independent bitmap blocks (header, optional masks, colour table, pixel rows)
 * into checked objects and converts them to and from QImage. A block enters through FromBytes,
 * Create, CreateDibFromRows or DibView::Of, and DibLayout::Read must accept it before its offsets
 * are stored for the accessors to use. PackedDib owns its bytes, while DibView only points at
 * someone else's. ToQImage stores what QImage cannot hold in two text keys, and FromQImage reads
 * them back, so an unchanged picture keeps its original header, table and reserved bytes.
 */
#include "platform/PackedDib.h"
#include "platform/PackedDibRows.h"

#include <QByteArray>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qx {

namespace {

// Text keys of a QImage made from a DIB: the bytes in front of the pixel rows (header, masks,
// colour table) and the reserved bytes of 32-bit pixels, which QImage cannot hold itself.
const QString kHeaderKey = QStringLiteral("QxDibHeader");
const QString kReservedKey = QStringLiteral("QxDibReserved");

// Assembles the value byte by byte, so the pointer needs no alignment and the host's byte order
// does not matter: 28 00 00 00 gives 40. The caller guarantees four readable bytes.
DWORD Read32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

unsigned Read16(const BYTE* p)
{
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

// The casts drop the higher bits. A negative LONG passed in as a DWORD keeps its bit pattern and
// comes back intact when the reader casts it to LONG.
void Write32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

void Write16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

bool IsDibDepth(unsigned bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of BI_BITFIELDS masks between a 40-byte header and the colour table; later header versions
// hold the masks inside the header.
DWORD MaskBytes(const BYTE* header)
{
    return (Read32(header + 16) == BI_BITFIELDS && Read32(header) == kDibHeaderSize) ? 12 : 0;
}

// Entries a QImage needs so that every pixel value of the depth has a colour.
int DepthColours(int bits)
{
    // A 4-bit pixel can hold 16 values and a 1-bit pixel 2. Depths above 8 give 0 because their
    // pixels carry colours, not indexes.
    return bits <= 8 ? 1 << bits : 0;
}

// The colour table ToQImage gives for a DIB header and its table: opaque colours, padded with
// opaque black to the depth's count so that no pixel value points past the table.
QList<QRgb> ColourTableOf(const BYTE* header, std::size_t tableOffset, std::size_t tableBytes)
{
    const int bits = static_cast<int>(Read16(header + 14));
    // A header may claim up to 65535 entries, but an index of at most 8 bits cannot reach past
    // 256.
    const int entries = static_cast<int>(std::min<std::size_t>(tableBytes / 4, 256));
    QList<QRgb> table;
    table.reserve(std::max(entries, DepthColours(bits)));
    // A table entry read as a little-endian number is already laid out as 0x00RRGGBB, the order
    // QRgb uses, so only the opaque alpha has to be added.
    for (int i = 0; i < entries; ++i)
        table.append(Read32(header + tableOffset + 4 * static_cast<std::size_t>(i)) | 0xFF000000u);
    // For example, a 4-bit DIB that stores 10 colours gets 6 blacks here.
    while (table.size() < DepthColours(bits))
        table.append(qRgb(0, 0, 0));
    return table;
}

// Fields not written stay zero, which leaves the compression as BI_RGB and the resolution unset.
// The positive height makes the DIB bottom-up.
std::vector<std::uint8_t> FreshHeader(int width, int height, int bits, DWORD clrUsed)
{
    std::vector<std::uint8_t> h(kDibHeaderSize, 0);
    Write32(h.data(), kDibHeaderSize);
    Write32(h.data() + 4, static_cast<DWORD>(width));
    Write32(h.data() + 8, static_cast<DWORD>(height));
    Write16(h.data() + 12, 1);
    Write16(h.data() + 14, static_cast<unsigned>(bits));
    const std::uint64_t image = DibStride(width, bits) * static_cast<std::uint64_t>(height);
    // An image size too large for the 32-bit field is stored as 0. DibLayout::Read works out the
    // size of uncompressed rows itself and does not depend on this field.
    Write32(h.data() + 20, image <= 0xFFFFFFFFu ? static_cast<DWORD>(image) : 0);
    Write32(h.data() + 32, clrUsed);
    return h;
}

// The saved front part of a DIB is reused only when it still describes the image: same size, same
// depth, and a colour table that gives the image's colours.
bool SavedHeaderFits(const QByteArray& saved, const QImage& image, int bits)
{
    // The fixed-offset reads below need a whole 40-byte header; an absent text key decodes to an
    // empty array and ends here.
    if (saved.size() < static_cast<qsizetype>(kDibHeaderSize))
        return false;
    const auto* h = reinterpret_cast<const BYTE*>(saved.constData());
    const DWORD headerSize = Read32(h);
    const LONG height = static_cast<LONG>(Read32(h + 8));
    // The INT32_MIN test has to come before the negation, which would overflow for that value.
    // Comparing the absolute height lets a top-down header fit too, so its row order survives the
    // round trip.
    if (headerSize < kDibHeaderSize || headerSize > static_cast<DWORD>(saved.size()) ||
        Read32(h + 16) != BI_RGB || Read32(h + 32) > 0xFFFF || static_cast<int>(Read16(h + 14)) != bits ||
        static_cast<LONG>(Read32(h + 4)) != image.width() || height == INT32_MIN ||
        (height < 0 ? -height : height) != image.height())
        return false;
    // The saved bytes must end exactly where the table ends, because FromQImage appends the pixel
    // rows directly after them. BI_RGB was required above, so no masks lie in between.
    const std::size_t table = GetDibPaletteSize(h);
    if (headerSize + table != static_cast<std::size_t>(saved.size()))
        return false;
    // Compares with the padded table ToQImage would have set, so editing a colour in the image
    // rejects the old header and a new table gets written.
    if (bits <= 8 && image.colorTable() != ColourTableOf(h, headerSize, table))
        return false;
    return true;
}

// Pixels-per-metre for a DIB made from an image: the saved value unless the image now says
// otherwise (QImage cannot hold 0, so a saved 0 stands while the image keeps Qt's default).
LONG PelsPerMeter(LONG saved, int imageValue, int qtDefault)
{
    // If the default is 3780, a saved 0 with an image value of 3780 stays 0, while an image value
    // of 11811 replaces it. A negative saved value is treated like 0, matching ToQImage, which
    // passes on only positive ones.
    const int expected = saved > 0 ? saved : qtDefault;
    return imageValue == expected ? saved : imageValue;
}

// Answers in one of two ways: the returned byte applies to the whole image when plane stays empty,
// otherwise plane holds one byte per pixel. "u:255" returns 255; a missing or unparsable key
// yields 0.
std::uint8_t ReservedFill(const QImage& image, std::vector<std::uint8_t>& plane)
{
    const QString key = image.text(kReservedKey);
    if (key.startsWith(QLatin1String("u:")))
        return static_cast<std::uint8_t>(key.mid(2).toUInt() & 0xFF);
    if (key.startsWith(QLatin1String("p:"))) {
        const QByteArray raw = qUncompress(QByteArray::fromBase64(key.mid(2).toLatin1()));
        // FromQImage indexes the plane by y * width + x, so a plane that no longer matches the
        // image's size is dropped and the fill of 0 is used.
        if (raw.size() == static_cast<qsizetype>(image.width()) * image.height())
            plane.assign(raw.begin(), raw.end());
    }
    return 0;
}

// Appends stride x rows zero bytes for the pixel rows; false when the size overflows or memory runs out.
// The size of `front` bytes and `rows` rows of `stride` bytes after them; false past what memory
// can address.
bool SizeWithRows(std::size_t front, std::uint64_t stride, std::uint64_t rows, std::size_t& size)
{
    std::uint64_t total = 0;
    // The arithmetic is done in 64 bits and then compared with SIZE_MAX, which matters where
    // size_t is narrower. The output is left untouched on failure.
    if (__builtin_mul_overflow(stride, rows, &total) || __builtin_add_overflow(total, front, &total) ||
        total > SIZE_MAX)
        return false;
    size = static_cast<std::size_t>(total);
    return true;
}

bool AppendRows(std::vector<std::uint8_t>& block, std::uint64_t stride, std::uint64_t rows)
{
    // The total includes the bytes already in the block, since resize takes the final length, not
    // the growth. If resize throws, the block keeps its old contents.
    std::size_t total = 0;
    if (!SizeWithRows(block.size(), stride, rows, total))
        return false;
    try {
        block.resize(total, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

} // namespace

// A non-zero colour count takes up room at any depth: 10 colours in a 24-bit DIB occupy 40 bytes.
// A count of 0 means the full table for depths up to 8, so 1024 bytes at 8 bits, and no table
// above that. Only the low 16 bits count, which is why DibLayout::Read refuses larger values.
DWORD GetDibPaletteSize(const BYTE* header)
{
    const DWORD used = Read32(header + 32) & 0xFFFF;
    if (used)
        return used * 4;
    const unsigned bits = Read16(header + 14);
    return bits <= 8 && IsDibDepth(bits) ? (DWORD{1} << bits) * 4 : 0;
}

// Adds up the parts in front of the rows: a 40-byte header with a full 8-bit table gives offset
// 1064. No block size is passed in, so the header must already be known to be valid. The sum has
// to stay in step with the offsets in DibLayout::Read.
const BYTE* GetDibBits(const BYTE* dib)
{
    return dib + Read32(dib) + MaskBytes(dib) + GetDibPaletteSize(dib);
}

BYTE* GetDibBits(BYTE* dib)
{
    return dib + Read32(dib) + MaskBytes(dib) + GetDibPaletteSize(dib);
}

// Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is 8
// units, hence 32 bytes. Arguments outside the accepted range give 0, and the limits keep the
// product well within 64 bits.
std::uint64_t DibStride(std::int64_t width, int bitCount)
{
    if (width < 0 || bitCount < 0 || width > INT32_MAX || bitCount > 64)
        return 0;
    return ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32) * 4;
}

PackedDib::PackedDib(PackedDib&& other) noexcept
{
    *this = std::move(other);
}

PackedDib& PackedDib::operator=(PackedDib&& other) noexcept
{
    if (this != &other) {
        // The layout holds offsets, not pointers, so it stays true when the bytes change owner.
        // The source is reset so that its layout does not describe bytes it has given away.
        m_bytes = std::move(other.m_bytes);
        m_layout = other.m_layout;
        other.Reset();
    }
    return *this;
}

void PackedDib::Reset()
{
    m_bytes.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    m_bytes.shrink_to_fit();
    m_layout = DibLayout{};
}

// Hands the block to the caller and leaves this object empty, its layout cleared along with the
// bytes.
std::vector<std::uint8_t> PackedDib::Release()
{
    std::vector<std::uint8_t> out = std::move(m_bytes);
    Reset();
    return out;
}

// The offset itself is not checked. A block accepted by DibLayout::Read has at least 40 bytes, so
// fields of the basic header can be read.
DWORD PackedDib::Field32(std::size_t offset) const
{
    return isNull() ? 0 : Read32(data() + offset);
}

unsigned PackedDib::Field16(std::size_t offset) const
{
    return isNull() ? 0 : Read16(data() + offset);
}

void PackedDib::SetField32(std::size_t offset, DWORD v)
{
    if (!isNull())
        Write32(data() + offset, v);
}

void PackedDib::SetPelsPerMeter(LONG x, LONG y)
{
    SetField32(24, static_cast<DWORD>(x));
    SetField32(28, static_cast<DWORD>(y));
}

// Checks that every part the header describes lies inside the block, before anyone reads a pixel.
bool DibLayout::Read(const BYTE* data, std::size_t size)
{
    // The members are assigned only at the very end, so a refused block leaves the layout as it
    // was. The size check must precede the header reads at fixed offsets.
    if (!data || size < kDibHeaderSize)
        return false;
    const BYTE* h = data;
    const DWORD headerSize = Read32(h);
    const LONG width = static_cast<LONG>(Read32(h + 4));
    const LONG height = static_cast<LONG>(Read32(h + 8));
    const unsigned bits = Read16(h + 14);
    const DWORD compression = Read32(h + 16);
    // A negative height marks rows stored top-down; INT32_MIN is refused because it has no
    // positive counterpart as a LONG. Headers longer than 40 bytes are accepted if they lie inside
    // the block.
    if (headerSize < kDibHeaderSize || headerSize > size || width <= 0 || height == 0 ||
        height == INT32_MIN || !IsDibDepth(bits))
        return false;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    switch (compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length rows are always stored bottom-up.
        if (bits != (compression == BI_RLE8 ? 8u : 4u) || height < 0)
            return false;
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32)
            return false;
        break;
    default:
        return false;
    }
    // A count beyond 16 bits would be read differently by GetDibPaletteSize than it is stored.
    if (Read32(h + 32) > 0xFFFF)
        return false;

    // Added in 64 bits, because a header size near the 32-bit limit plus masks and table could
    // wrap. For an 8-bit DIB of 10 x 2 with a 40-byte header and a full table: table at 40, rows
    // at 1064, stride 12, image 24, so at least 1088 bytes are needed.
    const std::uint64_t tableOffset = std::uint64_t{headerSize} + MaskBytes(h);
    const std::uint64_t tableSize = GetDibPaletteSize(h);
    const std::uint64_t rowsOffset = tableOffset + tableSize;
    // Has to come before the subtraction below, which would otherwise wrap to a huge remainder.
    if (rowsOffset > size)
        return false;
    const std::uint64_t rest = size - rowsOffset;
    const std::uint64_t rowCount =
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    const std::uint64_t rowBytes = DibStride(width, static_cast<int>(bits));
    std::uint64_t image = 0;
    if (rle) {
        // The length of run-length data cannot be worked out from width and height, so the
        // header's image size is taken, or the whole remainder of the block when that field is 0.
        const DWORD sizeImage = Read32(h + 20);
        image = sizeImage ? sizeImage : rest;
    } else if (__builtin_mul_overflow(rowBytes, rowCount, &image)) {
        return false;
    }
    if (image > rest)
        return false;

    paletteOffset = static_cast<std::size_t>(tableOffset);
    paletteSize = static_cast<std::size_t>(tableSize);
    bitsOffset = static_cast<std::size_t>(rowsOffset);
    stride = static_cast<std::size_t>(rowBytes);
    imageSize = static_cast<std::size_t>(image);
    rows = static_cast<int>(rowCount);
    topDown = height < 0;
    return true;
}

bool PackedDib::ComputeLayout()
{
    // Read fills a local first, so m_layout changes only on success.
    DibLayout layout;
    if (!layout.Read(m_bytes.data(), m_bytes.size()))
        return false;
    m_layout = layout;
    return true;
}

// Takes over the vector. A block that fails the layout check is discarded and the result is empty,
// so callers test isNull() instead of catching an error.
PackedDib PackedDib::FromBytes(std::vector<std::uint8_t> bytes)
{
    PackedDib dib;
    dib.m_bytes = std::move(bytes);
    if (!dib.ComputeLayout())
        dib.Reset();
    return dib;
}

PackedDib PackedDib::FromBytes(const BYTE* data, std::size_t size)
{
    // Refuses hopeless input before copying it. Running out of memory during the copy gives an
    // empty result too.
    if (!data || size < kDibHeaderSize)
        return {};
    try {
        return FromBytes(std::vector<std::uint8_t>(data, data + size));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The copy passes through the same layout check as any other block, and a failed allocation yields
// an empty DIB.
PackedDib PackedDib::Clone() const
{
    return FromBytes(data(), size());
}

namespace {

// The header and zeroed colour table of a DIB Create makes; empty for what Create refuses.
std::vector<std::uint8_t> FreshFront(int width, int height, int bitCount, DWORD clrUsed)
{
    // The colour count limit matches the one in DibLayout::Read, so a header made here is not
    // refused there for its count.
    if (width <= 0 || height <= 0 || !IsDibDepth(static_cast<unsigned>(bitCount)) || clrUsed > 0xFFFF)
        return {};
    std::vector<std::uint8_t> block = FreshHeader(width, height, bitCount, clrUsed);
    // The table size is taken from the header just written, which applies the same rule for a
    // count of 0 that readers will apply.
    block.resize(kDibHeaderSize + GetDibPaletteSize(block.data()), 0);
    return block;
}

} // namespace

// The pixels start as zeros. Create(3, 2, 24, 0) gives 40 bytes of header and two rows of 12, 64
// bytes in all.
PackedDib PackedDib::Create(int width, int height, int bitCount, DWORD clrUsed)
{
    std::vector<std::uint8_t> block = FreshFront(width, height, bitCount, clrUsed);
    if (block.empty() || !AppendRows(block, DibStride(width, bitCount), static_cast<std::uint64_t>(height)))
        return {};
    return FromBytes(std::move(block));
}

// Builds the block row by row without zeroing the pixel area first. The callback gets the row
// number counted from the top, starting with height - 1, and a buffer of one stride that it must
// not overrun.
PackedDib CreateDibFromRows(int width, int height, int bitCount, DWORD clrUsed,
                            const std::function<void(int, BYTE*)>& row)
{
    std::vector<std::uint8_t> block = FreshFront(width, height, bitCount, clrUsed);
    const std::uint64_t stride = DibStride(width, bitCount);
    std::size_t total = 0;
    if (block.empty() || !SizeWithRows(block.size(), stride, static_cast<std::uint64_t>(height), total))
        return {};
    std::vector<std::uint8_t> one;
    try {
        // Reserving the full size here means the inserts below do not reallocate, so running out
        // of memory shows up inside this try block, before the first callback.
        block.reserve(total);
        one.resize(static_cast<std::size_t>(stride), 0);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
    // Bottom-up: the last row from the top comes first.
    for (int y = height - 1; y >= 0; --y) {
        // The same buffer serves every row and is not cleared in between, so bytes the callback
        // leaves alone, row padding included, repeat what the previous call wrote.
        row(y, one.data());
        block.insert(block.end(), one.begin(), one.end());
    }
    return PackedDib::FromBytes(std::move(block));
}

// Keeps the pointer and copies nothing, so the block must outlive the view and must not move. A
// block that fails the layout check gives an empty view.
DibView DibView::Of(const BYTE* block, std::size_t size)
{
    DibView view;
    if (!view.m_layout.Read(block, size))
        return {};
    view.m_data = block;
    view.m_size = size;
    return view;
}

DWORD DibView::HeaderSize() const
{
    return isNull() ? 0 : Read32(m_data);
}

LONG DibView::Width() const
{
    return isNull() ? 0 : static_cast<LONG>(Read32(m_data + 4));
}

WORD DibView::BitCount() const
{
    return isNull() ? 0 : static_cast<WORD>(Read16(m_data + 14));
}

DWORD DibView::Compression() const
{
    return isNull() ? 0 : Read32(m_data + 16);
}

DWORD DibView::PaletteEntry(int index) const
{
    if (index < 0 || index >= PaletteEntries())
        return 0;
    return Read32(m_data + m_layout.paletteOffset + 4 * static_cast<std::size_t>(index));
}

// Run-length rows differ in length and have no fixed offset to compute, so they give nullptr, as
// does a row out of range.
const BYTE* DibView::ScanLineFromTop(int y) const
{
    const DWORD compression = Compression();
    if (isNull() || y < 0 || y >= m_layout.rows || compression == BI_RLE8 || compression == BI_RLE4)
        return nullptr;
    return m_layout.RowFromTop(m_data, y);
}

DWORD PackedDib::PaletteEntry(int index) const
{
    if (index < 0 || index >= PaletteEntries())
        return 0;
    return Read32(Palette() + 4 * static_cast<std::size_t>(index));
}

bool PackedDib::SetPaletteEntry(int index, DWORD quad)
{
    if (index < 0 || index >= PaletteEntries())
        return false;
    Write32(Palette() + 4 * static_cast<std::size_t>(index), quad);
    return true;
}

// Packs the colour as 0x00RRGGBB: (255, 128, 0) becomes 0xFF8000, stored as the bytes 00 80 FF 00.
// Components are cut to 8 bits, not clamped, so 256 turns into 0.
bool PackedDib::SetPaletteEntry(int index, int r, int g, int b)
{
    return SetPaletteEntry(index, static_cast<DWORD>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF)));
}

const BYTE* PackedDib::ScanLine(int rowFromBottom) const
{
    if (isNull() || rowFromBottom < 0 || rowFromBottom >= m_layout.rows || Compression() == BI_RLE8 ||
        Compression() == BI_RLE4)
        return nullptr;
    // Converts the count from the bottom into one from the top: with 10 rows, row 0 here is row 9
    // from the top.
    return m_layout.RowFromTop(data(), m_layout.rows - 1 - rowFromBottom);
}

BYTE* PackedDib::ScanLine(int rowFromBottom)
{
    // Reuses the const overload's checks. Casting const away is valid because this object is not
    // const.
    return const_cast<BYTE*>(static_cast<const PackedDib*>(this)->ScanLine(rowFromBottom));
}

const BYTE* PackedDib::ScanLineFromTop(int y) const
{
    // ScanLine flips the index back again, so y arrives unchanged, and its range check also
    // catches a bad y: -1 becomes the row count, which is refused.
    return ScanLine(m_layout.rows - 1 - y);
}

BYTE* PackedDib::ScanLineFromTop(int y)
{
    return ScanLine(m_layout.rows - 1 - y);
}

// Handles uncompressed DIBs of 1, 4, 8, 24 and 32 bits; others, 16-bit ones included, give a null
// image. The front bytes go along as text so that FromQImage can restore them.
QImage PackedDib::ToQImage() const
{
    if (isNull() || Compression() != BI_RGB)
        return {};
    const int bits = BitCount();
    QImage::Format format;
    switch (bits) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 4:
    case 8:
        // QImage has no 4-bit indexed format, so these pixels are widened to a byte each; the
        // saved header later tells FromQImage to pack them again.
        format = QImage::Format_Indexed8;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    default:
        return {};
    }
    QImage image(Width(), m_layout.rows, format);
    if (image.isNull())
        return {};
    if (bits <= 8)
        image.setColorTable(ColourTableOf(data(), m_layout.paletteOffset, m_layout.paletteSize));

    const int width = Width();
    const std::size_t copy =
        std::min<std::size_t>(m_layout.stride, static_cast<std::size_t>(image.bytesPerLine()));
    bool reservedUniform = true;
    // DibLayout::Read refuses zero width or height, so a first pixel exists.
    const BYTE firstReserved = bits == 32 ? ScanLineFromTop(0)[3] : 0;
    for (int y = 0; y < m_layout.rows; ++y) {
        const BYTE* src = ScanLineFromTop(y);
        uchar* dst = image.scanLine(y);
        if (bits == 4) {
            // The left pixel of a pair sits in the high half of the byte: 0x3A gives 3, then 10.
            for (int x = 0; x < width; ++x)
                dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
        } else if (bits == 32) {
            auto* out = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < width; ++x) {
                const BYTE* p = src + 4 * static_cast<std::size_t>(x);
                // Format_RGB32 expects an alpha of 0xFF, so the reserved byte is overwritten here
                // and kept separately in the text below.
                out[x] = Read32(p) | 0xFF000000u;
                reservedUniform = reservedUniform && p[3] == firstReserved;
            }
        } else {
            std::memcpy(dst, src, copy);
        }
    }

    // Zero or negative values are skipped, leaving Qt's default in place; PelsPerMeter relies on
    // this to recognise an unchanged resolution.
    if (XPelsPerMeter() > 0)
        image.setDotsPerMeterX(XPelsPerMeter());
    if (YPelsPerMeter() > 0)
        image.setDotsPerMeterY(YPelsPerMeter());
    const QByteArray front(reinterpret_cast<const char*>(data()),
                           static_cast<qsizetype>(m_layout.bitsOffset));
    image.setText(kHeaderKey, QString::fromLatin1(front.toBase64()));
    if (bits == 32) {
        if (reservedUniform) {
            image.setText(kReservedKey, QStringLiteral("u:%1").arg(firstReserved));
        } else {
            // One byte per pixel, row by row from the top without padding, the order in which
            // FromQImage indexes the plane.
            QByteArray plane;
            plane.reserve(static_cast<qsizetype>(width) * m_layout.rows);
            for (int y = 0; y < m_layout.rows; ++y) {
                const BYTE* src = ScanLineFromTop(y);
                for (int x = 0; x < width; ++x)
                    plane.append(static_cast<char>(src[4 * static_cast<std::size_t>(x) + 3]));
            }
            image.setText(kReservedKey,
                          QStringLiteral("p:") + QString::fromLatin1(qCompress(plane).toBase64()));
        }
    }
    return image;
}

// Picks a DIB depth for the image's format, reuses the saved front part if it still fits or builds
// a new one, then appends zeroed rows and fills them in.
PackedDib PackedDib::FromQImage(const QImage& source)
{
    if (source.isNull())
        return {};
    QImage image = source;
    int bits = 0;
    bool alpha = false;
    bool grey = false;
    switch (image.format()) {
    case QImage::Format_MonoLSB:
        // A DIB keeps the leftmost pixel in the highest bit, which is the Format_Mono order.
        image = image.convertToFormat(QImage::Format_Mono);
        [[fallthrough]];
    case QImage::Format_Mono:
        bits = 1;
        break;
    case QImage::Format_Indexed8:
        bits = 8;
        break;
    case QImage::Format_Grayscale8:
        bits = 8;
        grey = true;
        break;
    case QImage::Format_BGR888:
        bits = 24;
        break;
    case QImage::Format_RGB32:
        bits = 32;
        break;
    case QImage::Format_ARGB32:
        bits = 32;
        alpha = true;
        break;
    default:
        // Formats with an alpha channel go through ARGB32 so that alpha lands in the fourth byte;
        // the others become 24-bit.
        if (image.hasAlphaChannel()) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            bits = 32;
            alpha = true;
        } else {
            image = image.convertToFormat(QImage::Format_BGR888);
            bits = 24;
        }
        break;
    }
    if (image.isNull())
        return {};

    const QByteArray saved = QByteArray::fromBase64(image.text(kHeaderKey).toLatin1());
    // An 8-bit image that came from a 4-bit DIB goes back to 4 bits.
    if (bits == 8 && !grey && SavedHeaderFits(saved, image, 4))
        bits = 4;
    std::vector<std::uint8_t> front;
    // A new image shows Qt's default resolution, which PelsPerMeter needs to tell an untouched
    // value from a changed one.
    const QImage probe(1, 1, QImage::Format_Mono);
    if (!grey && SavedHeaderFits(saved, image, bits)) {
        front.assign(saved.begin(), saved.end());
        BYTE* h = front.data();
        // Only the resolution is updated in the reused header; a longer header or a top-down
        // height stays as it was.
        Write32(h + 24, static_cast<DWORD>(PelsPerMeter(static_cast<LONG>(Read32(h + 24)),
                                                        image.dotsPerMeterX(), probe.dotsPerMeterX())));
        Write32(h + 28, static_cast<DWORD>(PelsPerMeter(static_cast<LONG>(Read32(h + 28)),
                                                        image.dotsPerMeterY(), probe.dotsPerMeterY())));
    } else {
        QList<QRgb> table;
        // Grey pixels are their own index, so a ramp of 256 greys gives them the right colours. An
        // 8-bit image without a colour table is treated the same way.
        if (grey || (bits == 8 && image.colorCount() == 0)) {
            for (int i = 0; i < 256; ++i)
                table.append(qRgb(i, i, i));
        } else if (bits <= 8) {
            table = image.colorTable().mid(0, 256);
        }
        const int entries = static_cast<int>(table.size());
        // A full table is written as count 0, its usual form: 256 colours at 8 bits give 0, while
        // 200 give 200 and a table of 800 bytes.
        const DWORD clrUsed = entries == DepthColours(bits) ? 0 : static_cast<DWORD>(entries);
        front = FreshHeader(image.width(), image.height(), bits, clrUsed);
        Write32(front.data() + 24, static_cast<DWORD>(image.dotsPerMeterX()));
        Write32(front.data() + 28, static_cast<DWORD>(image.dotsPerMeterY()));
        for (QRgb c : table) {
            BYTE quad[4];
            Write32(quad, c & 0x00FFFFFFu);
            front.insert(front.end(), quad, quad + 4);
        }
    }

    // Taken before the rows are appended, to be compared with the offset the header implies.
    const std::size_t frontSize = front.size();
    if (!AppendRows(front, DibStride(image.width(), bits), static_cast<std::uint64_t>(image.height())))
        return {};
    PackedDib dib = FromBytes(std::move(front));
    // If the header implied a different table size from the bytes written, the rows would start at
    // the wrong place, so such a result is refused.
    if (dib.isNull() || dib.BitsOffset() != frontSize)
        return {};

    std::vector<std::uint8_t> plane;
    const std::uint8_t fill = bits == 32 && !alpha ? ReservedFill(image, plane) : 0;
    const int width = image.width();
    const std::size_t copy =
        std::min<std::size_t>(dib.Stride(), static_cast<std::size_t>(image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* src = image.constScanLine(y);
        BYTE* dst = dib.ScanLineFromTop(y);
        if (bits == 4) {
            // Only sets bits, so it depends on AppendRows having zeroed the rows. Pixels 3 and 10
            // combine to 0x3A.
            for (int x = 0; x < width; ++x)
                dst[x / 2] |= static_cast<BYTE>((src[x] & 0x0F) << ((x & 1) ? 0 : 4));
        } else if (bits == 32) {
            const auto* in = reinterpret_cast<const QRgb*>(src);
            const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) {
                // The fourth byte is the image's own alpha if it has one, otherwise the saved
                // reserved byte, per pixel or uniform.
                const BYTE top = alpha
                                     ? static_cast<BYTE>(qAlpha(in[x]))
                                     : (plane.empty() ? fill : plane[rowStart + static_cast<std::size_t>(x)]);
                Write32(dst + 4 * static_cast<std::size_t>(x), (in[x] & 0x00FFFFFFu) | (DWORD{top} << 24));
            }
        } else {
            std::memcpy(dst, src, copy);
        }
    }
    return dib;
}

} // namespace qx
