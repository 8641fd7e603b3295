#include "readers/raster/TiffDecoder.h"

#include "model/MemoryBudget.h"
#include "platform/ByteReader.h"
#include "platform/CodePage.h"
#include "codec/G4Decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qx::readers {

using qx::model::ReadFailure;

namespace {

// ---- where the TIFF data begins --------------------------------------------------------------

bool HasText(std::string_view haystack, std::string_view needle)
{
    return haystack.find(needle) != std::string_view::npos;
}

// ---- client I/O: libtiff reads the TIFF where it lies ----------------------------------------

struct ClientHandle {
    const TiffSource* source;
    std::uint64_t position = 0;
};

tmsize_t ClientRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* h = static_cast<ClientHandle*>(handle);
    const std::uint64_t total = h->source->Size();
    if (size <= 0 || h->position >= total)
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - h->position);
    QIODevice& device = h->source->Device();
    if (!device.seek(h->source->Base() + static_cast<qint64>(h->position)))
        return -1;
    const qint64 got = device.read(static_cast<char*>(buffer), static_cast<qint64>(n));
    if (got < 0)
        return -1;
    h->position += static_cast<std::uint64_t>(got);
    return static_cast<tmsize_t>(got);
}

tmsize_t ClientWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t ClientSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* h = static_cast<ClientHandle*>(handle);
    // Relative seeks come as two's complement in the unsigned offset.
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t from = 0;
    if (whence == SEEK_CUR)
        from = static_cast<std::int64_t>(h->position);
    else if (whence == SEEK_END)
        from = static_cast<std::int64_t>(h->source->Size());
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    std::int64_t target = 0;
    if (whence == SEEK_SET) {
        if (offset > static_cast<toff_t>(INT64_MAX))
            return static_cast<toff_t>(-1);
        target = static_cast<std::int64_t>(offset);
    } else if (__builtin_add_overflow(from, delta, &target) || target < 0) {
        return static_cast<toff_t>(-1);
    }
    h->position = static_cast<std::uint64_t>(target);
    return static_cast<toff_t>(target);
}

int ClientClose(thandle_t)
{
    return 0;
}

toff_t ClientSize(thandle_t handle)
{
    return static_cast<ClientHandle*>(handle)->source->Size();
}

int ClientMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void ClientUnmap(thandle_t, void*, toff_t) {}

// libtiff's complaints about odd files are not the user's business; the page says what failed.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const
    {
        if (tif)
            TIFFClose(tif);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff allocates strip buffers from sizes in the file; none may pass what a page may take.
TiffPtr OpenTiff(ClientHandle& handle, std::int64_t maxAllocation)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                        static_cast<tmsize_t>(std::max<std::int64_t>(maxAllocation, 1)));
    // "m": no memory mapping; the data may start inside a print job.
    TIFF* tif = TIFFClientOpenExt("tiff", "rm", &handle, ClientRead, ClientWrite, ClientSeek, ClientClose,
                                  ClientSize, ClientMap, ClientUnmap, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

void ResolutionOf(TIFF* tif, int& xDpi, int& yDpi)
{
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    const auto toDpi = [factor](float r) {
        const double d = static_cast<double>(r) * factor;
        return std::isfinite(d) && d >= 1 && d < 1e6 ? static_cast<int>(std::lround(d)) : 0;
    };
    xDpi = toDpi(xr);
    yDpi = toDpi(yr);
    if (xDpi == 0)
        xDpi = yDpi;
    if (yDpi == 0)
        yDpi = xDpi;
}

// ---- our own walk over the directories -------------------------------------------------------

// The file's byte order ("II" or "MM") applied to fields of a block read from it.
struct ByteOrder {
    bool big = false;
    std::uint16_t U16(const qx::ByteReader& r, std::uint64_t at = 0) const
    {
        return big ? r.U16BE(at) : r.U16(at);
    }
    std::uint32_t U32(const qx::ByteReader& r, std::uint64_t at = 0) const
    {
        return big ? r.U32BE(at) : r.U32(at);
    }
    std::uint64_t U64(const qx::ByteReader& r, std::uint64_t at = 0) const
    {
        const std::uint64_t a = U32(r, at), b = U32(r, at + 4);
        return big ? a << 32 | b : b << 32 | a;
    }
};

constexpr std::size_t kEntrySize = 12;
// A tag's text is read up to this many bytes, as much as a tag buffer holds.
constexpr std::size_t kTagTextBytes = 32768;

bool ReadHeader(const TiffSource& source, ByteOrder& order, std::uint32_t& firstDirectory)
{
    std::array<BYTE, 8> h{};
    if (!source.ReadAt(0, h.data(), h.size()))
        return false;
    if (h[0] == 'I' && h[1] == 'I')
        order.big = false;
    else if (h[0] == 'M' && h[1] == 'M')
        order.big = true;
    else
        return false;
    firstDirectory = order.U32(qx::ByteReader(h), 4);
    return true;
}

// Walks the chain to directory `index`; false when it ends, loops or leaves the file first.
bool FindDirectory(const TiffSource& source, const ByteOrder& order, std::uint32_t first, int index,
                   std::uint64_t& offset, std::uint16_t& entries, int* reached = nullptr)
{
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t at = first;
    for (int i = 0; i < kTiffMaxDirectories; ++i) {
        if (at == 0 || !seen.insert(at).second)
            return false;
        BYTE count[2];
        if (!source.ReadAt(at, count, 2))
            return false;
        const std::uint16_t n = order.U16(qx::ByteReader(count));
        const std::uint64_t next = std::uint64_t{at} + 2 + kEntrySize * n;
        if (reached)
            *reached = i + 1;
        if (i == index) {
            offset = at;
            entries = n;
            return true;
        }
        BYTE link[4];
        if (!source.ReadAt(next, link, 4))
            return false;
        at = order.U32(qx::ByteReader(link));
    }
    return false;
}

int TypeSize(unsigned type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

} // namespace

std::int64_t TiffDataOffset(std::span<const BYTE> head)
{
    if (head.size() >= 4 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) {
        // The magic is taken in either byte order, whatever the mark says.
        const bool magic = (head[2] == 0x2A && head[3] == 0) || (head[2] == 0 && head[3] == 0x2A);
        return magic ? 0 : -1;
    }
    const std::size_t n = std::min<std::size_t>(head.size(), kTiffJobSearchBytes);
    std::string_view text(reinterpret_cast<const char*>(head.data()), n);
    // The job's text ends at its first zero byte: nothing behind one counts.
    text = text.substr(0, text.find('\0'));
    if (!HasText(text, "@PJL") || !HasText(text, "LANGUAGE") || !HasText(text, "TIFF6"))
        return -1;
    const std::size_t at = text.find("II*");
    return at == std::string_view::npos ? -1 : static_cast<std::int64_t>(at);
}

std::int64_t TiffDataOffset(QIODevice& file)
{
    if (!file.seek(0))
        return -1;
    const QByteArray head = file.read(kTiffJobSearchBytes);
    return TiffDataOffset(
        std::span(reinterpret_cast<const BYTE*>(head.constData()), static_cast<std::size_t>(head.size())));
}

TiffSource::TiffSource(QIODevice& device, std::int64_t base)
    : m_device(device), m_base(std::max<std::int64_t>(base, 0)),
      m_size(static_cast<std::uint64_t>(std::max<qint64>(device.size() - m_base, 0)))
{
}

bool TiffSource::ReadAt(std::uint64_t offset, void* destination, std::size_t n) const
{
    if (offset > m_size || n > m_size - offset)
        return false;
    if (!m_device.seek(m_base + static_cast<qint64>(offset)))
        return false;
    return m_device.read(static_cast<char*>(destination), static_cast<qint64>(n)) == static_cast<qint64>(n);
}

bool ReadTiffTags(const TiffSource& source, int page, std::vector<TIFFTAGVALUE>& tags)
{
    tags.clear();
    ByteOrder order;
    std::uint32_t first = 0;
    std::uint64_t at = 0;
    std::uint16_t entries = 0;
    if (page < 0 || !ReadHeader(source, order, first) ||
        !FindDirectory(source, order, first, page, at, entries))
        return false;
    for (std::uint16_t i = 0; i < entries; ++i) {
        BYTE e[kEntrySize];
        // A directory cut short by the end of the file keeps the entries before the cut.
        if (!source.ReadAt(at + 2 + kEntrySize * i, e, kEntrySize))
            break;
        TIFFTAGVALUE v;
        v.tag = order.U16(qx::ByteReader(e));
        v.type = order.U16(qx::ByteReader(e), 2);
        v.count = order.U32(qx::ByteReader(e), 4);
        const int size = TypeSize(v.type);
        if (size == 0 || v.count == 0) {
            tags.push_back(std::move(v));
            continue;
        }
        const std::uint64_t total = std::uint64_t{v.count} * static_cast<unsigned>(size);
        // Values of four bytes or less sit in the entry itself.
        const std::uint64_t where =
            total <= 4 ? at + 2 + kEntrySize * i + 8 : order.U32(qx::ByteReader(e), 8);
        std::array<BYTE, 8> b{};
        if (v.type == 2) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(total, kTagTextBytes));
            QByteArray text(static_cast<qsizetype>(n), '\0');
            if (source.ReadAt(where, text.data(), n)) {
                const qsizetype end = text.indexOf('\0');
                v.text = qx::AnsiToUnicode(end >= 0 ? text.left(end) : text);
                v.kind = TIFFTAGVALUE::Kind::Text;
            }
            tags.push_back(std::move(v));
            continue;
        }
        if (!source.ReadAt(where, b.data(), static_cast<std::size_t>(size))) {
            tags.push_back(std::move(v));
            continue;
        }
        switch (v.type) {
        case 1:
            v.kind = TIFFTAGVALUE::Kind::Int;
            v.intValue = b[0];
            break;
        case 3:
            v.kind = TIFFTAGVALUE::Kind::Int;
            v.intValue = order.U16(qx::ByteReader(b));
            break;
        case 4:
            v.kind = TIFFTAGVALUE::Kind::Int;
            v.intValue = static_cast<int>(order.U32(qx::ByteReader(b)));
            break;
        case 5: {
            const std::uint32_t num = order.U32(qx::ByteReader(b));
            const std::uint32_t den = order.U32(qx::ByteReader(b), 4);
            v.kind = TIFFTAGVALUE::Kind::Int;
            v.intValue = static_cast<int>(num / (den == 0 ? 1 : den));
            break;
        }
        case 10: {
            const auto num = static_cast<std::int32_t>(order.U32(qx::ByteReader(b)));
            const auto den = static_cast<std::int32_t>(order.U32(qx::ByteReader(b), 4));
            // In 64 bits, so that INT_MIN / -1 cannot trap; C++ division truncates toward zero.
            const std::int64_t q = std::int64_t{num} / (den == 0 ? 1 : den);
            v.kind = TIFFTAGVALUE::Kind::Int;
            v.intValue = static_cast<int>(q);
            break;
        }
        case 12: {
            const std::uint64_t bits = order.U64(qx::ByteReader(b));
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            v.kind = TIFFTAGVALUE::Kind::Double;
            v.doubleValue = d;
            break;
        }
        default:
            break;
        }
        tags.push_back(std::move(v));
    }
    return true;
}

int CountTiffDirectories(const TiffSource& source)
{
    ByteOrder order;
    std::uint32_t first = 0;
    if (!ReadHeader(source, order, first))
        return 0;
    int reached = 0;
    std::uint64_t at = 0;
    std::uint16_t entries = 0;
    FindDirectory(source, order, first, kTiffMaxDirectories, at, entries, &reached);
    return reached;
}

const char16_t* TiffCompressionName(unsigned compression)
{
    struct Row {
        unsigned value;
        const char16_t* name;
    };
    static constexpr Row kNames[] = {
        {2, u"CCITT G3"},
        {3, u"CCITT G3-2D"},
        {4, u"CCITT G4"},
        {5, u"LZW"},
        {6, u"JPEG"},
        {7, u"JPEG DCT"},
        {32766, u"Next 2-Bit RLE"},
        {32771, u"CCITT G3 Word Aligned"},
        {32773, u"Machintosh RLE"},
        {32946, u"Deflate"},
        {34661, u"ISO JBIG"},
    };
    for (const Row& r : kNames)
        if (r.value == compression)
            return r.name;
    return u"None";
}

namespace {

class PageDecoder {
public:
    PageDecoder(TIFF* tif, const TiffSource& source, const KitLoadOptions& options, KitPage& out)
        : m_tif(tif), m_source(source), m_options(options), m_out(out)
    {
    }

    void Decode();

private:
    bool Fail(int result, ReadFailure cause, const char* text)
    {
        m_out.result = result;
        m_out.reason = {cause, QString::fromLatin1(text)};
        m_out.dib = {};
        return false;
    }
    void Short(const char* text)
    {
        if (!m_out.reason.Failed())
            m_out.reason = {ReadFailure::Truncated, QString::fromLatin1(text)};
    }
    bool MakeDib(int bitCount, DWORD colours = 0)
    {
        m_out.dib = AllocateKitDib(m_width, m_height, bitCount, colours, m_options, m_out);
        return !m_out.dib.isNull();
    }
    // 8-bit RGB in one plane, the common colour scan: its rows go straight into the page.
    bool IsPlainRgb() const
    {
        uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
        return !TIFFIsTiled(m_tif) && m_samples == 3 && m_bits == 8 && m_photometric == PHOTOMETRIC_RGB &&
               planar == PLANARCONFIG_CONTIG &&
               static_cast<std::uint64_t>(TIFFScanlineSize64(m_tif)) ==
                   std::uint64_t{static_cast<unsigned>(m_width)} * 3;
    }
    // 16-bit CMYK inks in one plane: libtiff's picture reader passes them in its check
    // and then reads nothing, which would leave the page white.
    bool IsCmyk16() const
    {
        uint16_t planar = PLANARCONFIG_CONTIG;
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_INKSET, &inks);
        return m_photometric == PHOTOMETRIC_SEPARATED && m_bits == 16 && m_samples >= 4 &&
               planar == PLANARCONFIG_CONTIG && inks == INKSET_CMYK;
    }
    void SetColourMap(int entries);
    void DecodeBilevel();
    void DecodeG4Strips();
    void DecodeIndexed();
    void DecodeRgb();
    void DecodeCmyk16();
    void DecodeRgba(bool grey);
    void DecodeGreyAlpha16();
    // Hands each row of a block of 16-bit samples (a strip or a tile, in planeCount planes of
    // pixelBytes a pixel) to lay: the page row, the first column, how many columns, and the row's
    // samples in each plane.
    using LayRow16 =
        std::function<void(int y, uint32_t left, uint32_t columns, const uint16_t* const* planes)>;
    void ReadBlocks16(int planeCount, std::uint64_t pixelBytes, const LayRow16& lay);
    bool RoomForRgba(std::uint64_t pixels);
    void SetGreyRamp();
    uint16_t GreyAlpha() const;

    TIFF* m_tif;
    const TiffSource& m_source;
    const KitLoadOptions& m_options;
    KitPage& m_out;
    int m_width = 0;
    int m_height = 0;
    uint16_t m_bits = 1;
    uint16_t m_samples = 1;
    uint16_t m_photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t m_compression = COMPRESSION_NONE;
};

// Palette pages take the file's colour map; its 16-bit entries are scaled down, except in the
// files that wrongly store 8-bit values there (every entry below 256).
void PageDecoder::SetColourMap(int entries)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (m_photometric == PHOTOMETRIC_PALETTE && TIFFGetField(m_tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g &&
        b) {
        bool wide = false;
        for (int i = 0; i < entries; ++i)
            wide = wide || r[i] > 255 || g[i] > 255 || b[i] > 255;
        const int shift = wide ? 8 : 0;
        for (int i = 0; i < entries; ++i)
            m_out.dib.SetPaletteEntry(i, r[i] >> shift, g[i] >> shift, b[i] >> shift);
        return;
    }
    for (int i = 0; i < entries; ++i) {
        int v = entries > 1 ? i * 255 / (entries - 1) : 0;
        if (m_photometric != PHOTOMETRIC_MINISBLACK)
            v = 255 - v;
        m_out.dib.SetPaletteEntry(i, v, v, v);
    }
}

void PageDecoder::Decode()
{
    uint32_t w = 0, h = 0;
    TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0) {
        Fail(kKitFailure, ReadFailure::Unsupported, "page has no size");
        return;
    }
    if (w > INT_MAX || h > INT_MAX) {
        Fail(kKitOutOfMemory, ReadFailure::OverBound, "page larger than the bitmap bound");
        return;
    }
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &m_bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &m_samples);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &m_compression);
    if (!TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &m_photometric))
        m_photometric = m_samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    ResolutionOf(m_tif, m_out.xDpi, m_out.yDpi);

    const bool single = m_samples == 1 && !TIFFIsTiled(m_tif);
    const bool mapped = m_photometric == PHOTOMETRIC_MINISWHITE || m_photometric == PHOTOMETRIC_MINISBLACK ||
                        m_photometric == PHOTOMETRIC_PALETTE;
    if (single && mapped && m_bits == 1)
        DecodeBilevel();
    else if (single && mapped && (m_bits == 2 || m_bits == 4 || m_bits == 8))
        DecodeIndexed();
    else if (IsPlainRgb())
        DecodeRgb();
    else if (IsCmyk16())
        DecodeCmyk16();
    else if (m_bits == 16 && GreyAlpha() != 0)
        DecodeGreyAlpha16();
    else
        DecodeRgba(m_samples == 1 && m_photometric != PHOTOMETRIC_PALETTE);
}

void PageDecoder::DecodeBilevel()
{
    if (m_compression == COMPRESSION_CCITTFAX4) {
        DecodeG4Strips();
        return;
    }
    if (!MakeDib(1, 2))
        return;
    SetColourMap(2);
    const tmsize_t lineSize = TIFFScanlineSize(m_tif);
    const std::size_t rowBytes = (static_cast<std::size_t>(m_width) + 7) / 8;
    if (lineSize <= 0 || static_cast<std::size_t>(lineSize) < rowBytes) {
        Fail(kKitFailure, ReadFailure::Unsupported, "rows of an unexpected size");
        return;
    }
    std::vector<BYTE> line(static_cast<std::size_t>(lineSize));
    // The bits after a row's last pixel are cleared, as every other bilevel path leaves them.
    const BYTE lastMask = static_cast<BYTE>(0xFF00 >> (((m_width - 1) & 7) + 1));
    for (int y = 0; y < m_height; ++y) {
        if (TIFFReadScanline(m_tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
            Short("pixel rows end early");
            return;
        }
        BYTE* row = m_out.dib.ScanLineFromTop(y);
        std::memcpy(row, line.data(), rowBytes);
        row[rowBytes - 1] &= lastMask;
    }
}

// Each strip of a Group 4 page is a coding of its own, decoded straight into its rows. The page
// is as tall as the coded rows reach, not as tall as the header declares: the strips are first
// decoded without drawing to find where their data end, so that a few bytes of code cannot ask
// for gigabytes of blank rows, and a page cut short says so when its data end.
void PageDecoder::DecodeG4Strips()
{
    const int declared = m_height;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > static_cast<uint32_t>(declared))
        rowsPerStrip = static_cast<uint32_t>(declared);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_FILLORDER, &fillOrder);
    const unsigned bitOrder = fillOrder == FILLORDER_LSB2MSB ? 2 : 1;
    uint64_t* byteCounts = nullptr;
    if (!TIFFGetField(m_tif, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) || !byteCounts) {
        Fail(kKitFailure, ReadFailure::Truncated, "page has no coded strips");
        return;
    }
    const uint32_t strips = TIFFNumberOfStrips(m_tif);
    QByteArray code;
    QBuffer device;
    // Strip s as a device over its coded bytes, and the rows it may hold; false when it holds none.
    const auto openStrip = [&](uint32_t s, std::uint64_t& top, int& rows) {
        top = std::uint64_t{s} * rowsPerStrip;
        if (top >= static_cast<std::uint64_t>(declared))
            return false;
        rows = static_cast<int>(std::min<std::uint64_t>(rowsPerStrip, declared - top));
        const std::uint64_t size = byteCounts[s];
        if (size == 0 || size > m_source.Size()) {
            Short("a coded strip lies outside the file");
            return false;
        }
        device.close();
        code.resize(static_cast<qsizetype>(size));
        const tmsize_t got = TIFFReadRawStrip(m_tif, s, code.data(), static_cast<tmsize_t>(size));
        if (got <= 0) {
            Short("a coded strip lies outside the file");
            return false;
        }
        device.setData(code.constData(), static_cast<qsizetype>(got));
        device.open(QIODevice::ReadOnly);
        return true;
    };
    int reached = 0;
    for (uint32_t s = 0; s < strips; ++s) {
        std::uint64_t top = 0;
        int rows = 0;
        if (!openStrip(s, top, rows)) {
            if (top >= static_cast<std::uint64_t>(declared))
                break;
            continue;
        }
        const int got = qx::g4::CountG4Rows(device, m_width, rows, bitOrder);
        if (got < rows)
            Short("coded strip ends before its last row");
        if (got > 0)
            reached = static_cast<int>(top) + got;
    }
    if (reached == 0) {
        Fail(kKitFailure, ReadFailure::Truncated, "coded page holds no rows");
        return;
    }
    m_height = reached;
    const READFAILURE shortBy = m_out.reason;
    if (!MakeDib(1, 2))
        return;
    m_out.reason = shortBy;
    SetColourMap(2);
    for (uint32_t s = 0; s < strips; ++s) {
        if (std::uint64_t{s} * rowsPerStrip >= static_cast<std::uint64_t>(m_height))
            break;
        std::uint64_t top = 0;
        int rows = 0;
        if (!openStrip(s, top, rows))
            continue;
        rows = static_cast<int>(std::min<std::uint64_t>(rows, m_height - top));
        // The strip's rows, bottom row first, as the decoder fills a picture of their height.
        BYTE* bits = m_out.dib.ScanLine(m_height - static_cast<int>(top) - rows);
        G4Decoder decoder(device, m_width, m_out.dib.Stride(), rows, bits);
        decoder.Decode(m_width, rows, 0, bitOrder);
    }
}

void PageDecoder::DecodeIndexed()
{
    const int entries = 1 << m_bits;
    if (!MakeDib(8, static_cast<DWORD>(entries)))
        return;
    SetColourMap(entries);
    const tmsize_t lineSize = TIFFScanlineSize(m_tif);
    const std::uint64_t needed = (std::uint64_t{static_cast<unsigned>(m_width)} * m_bits + 7) / 8;
    if (lineSize <= 0 || static_cast<std::uint64_t>(lineSize) < needed) {
        Fail(kKitFailure, ReadFailure::Unsupported, "rows of an unexpected size");
        return;
    }
    std::vector<BYTE> line(static_cast<std::size_t>(lineSize));
    const int perByte = 8 / m_bits;
    const int mask = entries - 1;
    for (int y = 0; y < m_height; ++y) {
        if (TIFFReadScanline(m_tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
            Short("pixel rows end early");
            return;
        }
        BYTE* row = m_out.dib.ScanLineFromTop(y);
        if (m_bits == 8) {
            std::memcpy(row, line.data(), static_cast<std::size_t>(m_width));
            continue;
        }
        for (int x = 0; x < m_width; ++x) {
            const int shift = 8 - m_bits * (x % perByte + 1);
            row[x] = static_cast<BYTE>(line[static_cast<std::size_t>(x / perByte)] >> shift & mask);
        }
    }
}

void PageDecoder::DecodeRgb()
{
    if (!MakeDib(24))
        return;
    for (int y = 0; y < m_height; ++y) {
        BYTE* row = m_out.dib.ScanLineFromTop(y);
        // The row is read in place and its red and blue swapped into the page's blue-first order.
        if (TIFFReadScanline(m_tif, row, static_cast<uint32_t>(y), 0) < 0) {
            std::memset(row, 0xFF, static_cast<std::size_t>(m_width) * 3);
            Short("pixel rows end early");
            for (int rest = y + 1; rest < m_height; ++rest)
                std::memset(m_out.dib.ScanLineFromTop(rest), 0xFF, static_cast<std::size_t>(m_width) * 3);
            return;
        }
        for (int x = 0; x < m_width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
    }
}

// Each ink is rounded to 8 bits and the four mixed as libtiff mixes 8-bit CMYK pages; samples after the
// fourth (an alpha) are passed over as they are there.
void PageDecoder::DecodeCmyk16()
{
    if (!MakeDib(24))
        return;
    for (int y = 0; y < m_height; ++y)
        std::memset(m_out.dib.ScanLineFromTop(y), 0xFF, static_cast<std::size_t>(m_width) * 3);
    const auto toByte = [](unsigned v) { return (v + 128) / 257; };
    const unsigned samples = m_samples;
    ReadBlocks16(1, 2 * samples, [&](int y, uint32_t left, uint32_t columns, const uint16_t* const* planes) {
        BYTE* row = m_out.dib.ScanLineFromTop(y) + 3 * std::size_t{left};
        for (uint32_t x = 0; x < columns; ++x) {
            const uint16_t* ink = planes[0] + std::size_t{x} * samples;
            const unsigned k = 255 - toByte(ink[3]);
            row[3 * x] = static_cast<BYTE>(k * (255 - toByte(ink[2])) / 255);
            row[3 * x + 1] = static_cast<BYTE>(k * (255 - toByte(ink[1])) / 255);
            row[3 * x + 2] = static_cast<BYTE>(k * (255 - toByte(ink[0])) / 255);
        }
    });
}

// A grey or colour sample laid on white by its alpha; an associated alpha was stored already
// multiplied into the sample.
BYTE OnWhite(unsigned sample, unsigned alpha, bool unassociated)
{
    return unassociated ? KitOnWhite(sample, alpha)
                        : static_cast<BYTE>(std::min(255u, sample + 255u - alpha));
}

// The alpha a grey page carries in its extra sample: EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA,
// or 0 for none.
uint16_t PageDecoder::GreyAlpha() const
{
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (m_samples != 2 ||
        (m_photometric != PHOTOMETRIC_MINISBLACK && m_photometric != PHOTOMETRIC_MINISWHITE) ||
        !TIFFGetField(m_tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount < 1 || !extra)
        return 0;
    return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA ? extra[0] : 0;
}

// Pages read beside a picture of four bytes a pixel are held to that picture's bound and budget.
bool PageDecoder::RoomForRgba(std::uint64_t pixels)
{
    if (pixels > kKitMaxPageBytes / 4)
        return Fail(kKitOutOfMemory, ReadFailure::OverBound, "page larger than the bitmap bound");
    if (m_options.budget && !m_options.budget->Allows(static_cast<std::int64_t>(pixels * 4)))
        return Fail(kKitOutOfMemory, ReadFailure::Budget, "page over the document's memory budget");
    return true;
}

void PageDecoder::SetGreyRamp()
{
    for (int i = 0; i < 256; ++i)
        m_out.dib.SetPaletteEntry(i, i, i, i);
}

// 16-bit grey pages with alpha are decoded here, a strip or a tile at a time: libtiff's RGBA
// reading drops their alpha. Rows or tiles that cannot be read stay white.
void PageDecoder::DecodeGreyAlpha16()
{
    const std::uint64_t pixels =
        std::uint64_t{static_cast<unsigned>(m_width)} * static_cast<unsigned>(m_height);
    if (!RoomForRgba(pixels) || !MakeDib(8, 256))
        return;
    SetGreyRamp();
    for (int y = 0; y < m_height; ++y)
        std::memset(m_out.dib.ScanLineFromTop(y), 0xFF, static_cast<std::size_t>(m_width));
    const bool unassociated = GreyAlpha() == EXTRASAMPLE_UNASSALPHA;
    const bool inverted = m_photometric == PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const auto toByte = [](unsigned v) { return (v + 128) / 257; };
    // In one plane grey and alpha alternate.
    ReadBlocks16(separate ? 2 : 1, separate ? 2 : 4,
                 [&](int y, uint32_t left, uint32_t columns, const uint16_t* const* planes) {
                     BYTE* dst = m_out.dib.ScanLineFromTop(y) + left;
                     for (uint32_t x = 0; x < columns; ++x) {
                         unsigned g = toByte(separate ? planes[0][x] : planes[0][2 * x]);
                         const unsigned a = toByte(separate ? planes[1][x] : planes[0][2 * x + 1]);
                         if (inverted)
                             g = 255 - g;
                         dst[x] = OnWhite(g, a, unassociated);
                     }
                 });
}

// Samples come in the machine's byte order. Only the rows a block's data reach are laid into the
// page; a block that ends early is said to.
void PageDecoder::ReadBlocks16(int planeCount, std::uint64_t pixelBytes, const LayRow16& lay)
{
    const bool tiled = TIFFIsTiled(m_tif);
    uint32_t blockWidth = static_cast<uint32_t>(m_width), blockHeight = 0;
    if (tiled) {
        TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        blockHeight = std::clamp<uint32_t>(blockHeight, 1, static_cast<uint32_t>(m_height));
    }
    const tmsize_t blockSize = tiled ? TIFFTileSize(m_tif) : TIFFStripSize(m_tif);
    const std::uint64_t rowBytes = std::uint64_t{blockWidth} * pixelBytes;
    if (blockWidth == 0 || blockHeight == 0 || blockSize <= 0 ||
        static_cast<std::uint64_t>(blockSize) < rowBytes * blockHeight) {
        Fail(kKitFailure, ReadFailure::Unsupported, "rows of an unexpected size");
        return;
    }
    // A strip or tile is held to the bound and budget libtiff holds its own buffers to.
    if (static_cast<std::uint64_t>(blockSize) > kKitMaxPageBytes) {
        Fail(kKitOutOfMemory, ReadFailure::OverBound, "page larger than the bitmap bound");
        return;
    }
    if (m_options.budget && !m_options.budget->Allows(static_cast<std::int64_t>(blockSize))) {
        Fail(kKitOutOfMemory, ReadFailure::Budget, "page over the document's memory budget");
        return;
    }
    const std::size_t words = static_cast<std::size_t>(blockSize) / 2;
    std::vector<std::unique_ptr<uint16_t[]>> blocks(static_cast<std::size_t>(planeCount));
    try {
        for (auto& block : blocks)
            block.reset(new uint16_t[words]);
    } catch (const std::bad_alloc&) {
        Fail(kKitOutOfMemory, ReadFailure::OutOfMemory, "no memory for the page");
        return;
    }
    const auto read = [&](uint16_t* into, uint32_t left, uint32_t top, uint16_t sample) -> std::uint64_t {
        const tmsize_t got =
            tiled ? TIFFReadTile(m_tif, into, left, top, 0, sample)
                  : TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, top, sample), into, blockSize);
        return got > 0 ? static_cast<std::uint64_t>(got) / rowBytes : 0;
    };
    std::vector<const uint16_t*> rows(blocks.size());
    const std::size_t rowWords = static_cast<std::size_t>(rowBytes / 2);
    for (uint32_t top = 0; top < static_cast<uint32_t>(m_height); top += blockHeight) {
        const uint32_t height = std::min<uint32_t>(blockHeight, static_cast<uint32_t>(m_height) - top);
        for (uint32_t left = 0; left < static_cast<uint32_t>(m_width); left += blockWidth) {
            std::uint64_t reached = UINT64_MAX;
            for (int p = 0; p < planeCount; ++p)
                reached = std::min(reached, read(blocks[std::size_t(p)].get(), left, top, uint16_t(p)));
            if (reached < height)
                Short("pixel rows end early");
            const uint32_t columns = std::min<uint32_t>(blockWidth, static_cast<uint32_t>(m_width) - left);
            for (uint32_t r = 0; r < std::min<std::uint64_t>(height, reached); ++r) {
                for (std::size_t p = 0; p < blocks.size(); ++p)
                    rows[p] = blocks[p].get() + std::size_t{r} * rowWords;
                lay(static_cast<int>(top + r), left, columns, rows.data());
            }
        }
    }
}

// Everything else through libtiff's RGBA reading, laid on white where it carries alpha (libtiff
// hands the colours premultiplied).
void PageDecoder::DecodeRgba(bool grey)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(m_tif, message)) {
        Fail(kKitFailure, ReadFailure::Unsupported, "a pixel layout libtiff cannot read");
        return;
    }
    const std::uint64_t pixels =
        std::uint64_t{static_cast<unsigned>(m_width)} * static_cast<unsigned>(m_height);
    // libtiff's picture takes four bytes a pixel beside the page itself.
    if (!RoomForRgba(pixels))
        return;
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<std::size_t>(pixels));
    } catch (const std::bad_alloc&) {
        Fail(kKitOutOfMemory, ReadFailure::OutOfMemory, "no memory for the page");
        return;
    }
    if (!MakeDib(grey ? 8 : 24, grey ? 256 : 0))
        return;
    if (grey)
        SetGreyRamp();
    // The rows come in the order the file stores them, as every other layout of page is read,
    // whatever its orientation tag says: asked for the file's own orientation, libtiff turns
    // nothing (asked for another, it would flip some pages and mirror those stored on their side).
    // Rows left unread stay transparent and come out white.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_ORIENTATION, &orientation);
    // Read where it lies (not mapped), an uncompressed tile goes into a buffer that libtiff
    // rounds up to whole kilobytes, and libtiff then refuses the tile for not filling it: a page
    // of small tiles would show nothing. A buffer of exactly one tile is filled by every tile.
    std::vector<std::uint8_t> tileBuffer;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(m_tif) && compression == COMPRESSION_NONE) {
        const tmsize_t tile = TIFFTileSize(m_tif);
        if (tile > 0 && tile % 1024 != 0 && static_cast<std::uint64_t>(tile) <= pixels * 4) {
            tileBuffer.resize(static_cast<std::size_t>(tile));
            TIFFReadBufferSetup(m_tif, tileBuffer.data(), tile);
        }
    }
    const int read =
        TIFFReadRGBAImageOriented(m_tif, static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height),
                                  raster.data(), orientation, 0);
    // libtiff takes a buffer of its own again before ours goes.
    if (!tileBuffer.empty())
        TIFFReadBufferSetup(m_tif, nullptr, 1024);
    if (!read)
        Short("pixel rows end early");
    // libtiff premultiplies colours by an unassociated alpha, except on 8-bit grey pages, which
    // it hands over as stored.
    const bool greyUnassociated = m_bits == 8 && GreyAlpha() == EXTRASAMPLE_UNASSALPHA;
    for (int y = 0; y < m_height; ++y) {
        const uint32_t* src = raster.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        BYTE* dst = m_out.dib.ScanLineFromTop(y);
        for (int x = 0; x < m_width; ++x) {
            const uint32_t p = src[x];
            const uint32_t alpha = TIFFGetA(p);
            const auto onWhite = [alpha, greyUnassociated](uint32_t c) {
                return OnWhite(c, alpha, greyUnassociated);
            };
            if (grey) {
                dst[x] = onWhite(TIFFGetR(p));
            } else {
                dst[3 * x] = onWhite(TIFFGetB(p));
                dst[3 * x + 1] = onWhite(TIFFGetG(p));
                dst[3 * x + 2] = onWhite(TIFFGetR(p));
            }
        }
    }
}

} // namespace

KitPage DecodeTiffPage(const TiffSource& source, int page, const KitLoadOptions& options)
{
    ClientHandle handle{&source};
    std::int64_t maxAllocation = static_cast<std::int64_t>(kKitMaxPageBytes);
    const qx::model::CMemoryBudget* budget = options.budget;
    if (budget && budget->GetLimit() > 0)
        maxAllocation =
            std::min(maxAllocation, std::max<std::int64_t>(budget->GetLimit() - budget->GetUsed(), 1));
    TiffPtr tif = OpenTiff(handle, maxAllocation);
    if (!tif)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "not a TIFF libtiff can read");
    if (page < 0 || page >= kTiffMaxDirectories || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page)))
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "the file has no such page");
    KitPage out;
    PageDecoder(tif.get(), source, options, out).Decode();
    if (!out.dib.isNull())
        FinishKitPage(out, out.xDpi, out.yDpi);
    return out;
}

bool TiffResolution(const TiffSource& source, int& xDpi, int& yDpi)
{
    ClientHandle handle{&source};
    TiffPtr tif = OpenTiff(handle, static_cast<std::int64_t>(kKitMaxPageBytes));
    if (!tif)
        return false;
    ResolutionOf(tif.get(), xDpi, yDpi);
    return true;
}

bool ReadTiffPageFacts(const TiffSource& source, int page, TIFFPAGEFACTS& facts)
{
    ClientHandle handle{&source};
    TiffPtr tif = OpenTiff(handle, static_cast<std::int64_t>(kKitMaxPageBytes));
    if (!tif || page < 0 || page >= kTiffMaxDirectories ||
        !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page)))
        return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX)
        return false;
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    facts = {};
    facts.width = static_cast<int>(w);
    facts.height = static_cast<int>(h);
    facts.bitsPerPixel = int{bits} * int{samples};
    ResolutionOf(tif.get(), facts.xDpi, facts.yDpi);
    return true;
}

namespace {

// The TIFF data of a kit file: its bytes, or the file at its path.
class KitTiffData {
public:
    explicit KitTiffData(const KitFile& file)
    {
        QIODevice* device = &m_disk;
        if (!file.bytes.empty()) {
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.bytes.data()),
                                              static_cast<qsizetype>(file.bytes.size()));
            m_buffer.setBuffer(&m_bytes);
            device = &m_buffer;
        } else {
            m_disk.setFileName(file.path);
        }
        if (device->open(QIODevice::ReadOnly)) {
            const std::int64_t offset = TiffDataOffset(*device);
            if (offset >= 0)
                m_source.emplace(*device, offset);
        }
    }
    const TiffSource* Source() const { return m_source ? &*m_source : nullptr; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QFile m_disk;
    std::optional<TiffSource> m_source;
};

KitPage LoadTiffKitPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    const KitTiffData data(file);
    return data.Source()
               ? DecodeTiffPage(*data.Source(), page, options)
               : KitFailure(kKitUnreadable, ReadFailure::Unsupported, "neither a TIFF nor a TIFF print job");
}

int CountTiffKitPages(const KitFile& file)
{
    const KitTiffData data(file);
    return data.Source() ? CountTiffDirectories(*data.Source()) : 0;
}

} // namespace

const KitBackEnd kTiffBackEnd{LoadTiffKitPage, CountTiffKitPages, false};

} // namespace qx::readers
