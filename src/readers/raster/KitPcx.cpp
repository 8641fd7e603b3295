// ZSoft PCX images and DCX files (a table of PCX images). A PCX image is a 128-byte header, the
// scan lines run-length coded plane by plane, and for 256-colour images a palette of 768 bytes
// after a 0x0C byte at the end of the file.
#include "readers/raster/KitBackEnds.h"

#include <algorithm>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint32_t kDcxMagic = 987654321;
constexpr int kDcxMaxPages = 1023;
// A run byte codes at most 63 bytes in two: a picture needing more than this many times its
// data is taken as hostile rather than zero-filled into memory.
constexpr std::uint64_t kPcxMaxExpansion = 64;

// The next byte of the decoded scan-line stream.
class PcxStream {
public:
    PcxStream(KitBytes data, bool rle) : m_data(data), m_rle(rle) {}
    // False at the end of the data.
    bool Next(std::uint8_t& value)
    {
        if (m_count > 0) {
            --m_count;
            value = m_value;
            return true;
        }
        if (!m_data.Has(m_pos, 1))
            return false;
        std::uint8_t b = m_data.U8(m_pos++);
        if (m_rle && b >= 0xC0) {
            if (!m_data.Has(m_pos, 1))
                return false;
            m_count = b & 0x3F;
            m_value = m_data.U8(m_pos++);
            if (m_count == 0)
                return Next(value);
            --m_count;
            b = m_value;
        }
        value = b;
        return true;
    }

private:
    KitBytes m_data;
    bool m_rle;
    std::size_t m_pos = 0;
    int m_count = 0;
    std::uint8_t m_value = 0;
};

} // namespace

KitPage DecodePcxImage(std::span<const std::uint8_t> image, const KitLoadOptions& options)
{
    const KitBytes f(image);
    if (!f.Has(0, kPcxHeaderSize))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "file ends inside the PCX header");
    if (f.U8(0) != 0x0A)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "no PCX signature");
    const int bits = f.U8(3);
    const int planes = f.U8(65);
    const int xMin = f.S16(4), yMin = f.S16(6), xMax = f.S16(8), yMax = f.S16(10);
    const int bytesPerLine = f.U16(66);
    if (xMax < xMin || yMax < yMin)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "window of no size");
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    const bool indexed =
        (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && bits * planes <= 8;
    const bool trueColour = bits == 8 && planes == 3;
    if (!indexed && !trueColour)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "bits per pixel and planes");
    if (static_cast<std::int64_t>(bytesPerLine) * 8 < static_cast<std::int64_t>(width) * bits)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "bytes per line shorter than the window");

    const KitBytes data(f.From(kPcxHeaderSize));
    const std::uint64_t lineBytes = std::uint64_t(bytesPerLine) * planes;
    if (lineBytes * height > kPcxMaxExpansion * std::max<std::uint64_t>(data.size(), 1) + 65536)
        return KitFailure(kKitFailure, ReadFailure::OverBound, "picture far larger than its data");

    const int total = bits * planes;
    const int outBits = trueColour ? 24 : total == 1 ? 1 : total <= 4 ? 4 : 8;
    KitPage out;
    out.dib = AllocateKitDib(width, height, outBits, 0, options, out);
    if (out.dib.isNull())
        return out;

    // Colours: a bilevel image takes the two colours of the header's table when they differ, so
    // that a file saying 0 is black and 1 white (as ours do) is not shown as a negative; with no
    // table of its own (both entries alike, mostly all zero) a set bit is black on white, as the
    // common readers show such files. A 16-colour table in the header for up to 4 bits a pixel,
    // the table after the pixels for 8.
    const bool ownColours = f.U8(16) != f.U8(19) || f.U8(17) != f.U8(20) || f.U8(18) != f.U8(21);
    if (outBits == 1 && !ownColours) {
        out.dib.SetPaletteEntry(0, 255, 255, 255);
        out.dib.SetPaletteEntry(1, 0, 0, 0);
    } else if (outBits <= 4) {
        for (int i = 0; i < (1 << outBits); ++i)
            out.dib.SetPaletteEntry(i, f.U8(16 + 3 * i), f.U8(17 + 3 * i), f.U8(18 + 3 * i));
    } else if (outBits == 8) {
        const bool hasTable = image.size() >= kPcxHeaderSize + 769 && f.U8(image.size() - 769) == 0x0C;
        for (int i = 0; i < 256; ++i) {
            if (hasTable) {
                const std::size_t at = image.size() - 768 + 3 * i;
                out.dib.SetPaletteEntry(i, f.U8(at), f.U8(at + 1), f.U8(at + 2));
            } else {
                out.dib.SetPaletteEntry(i, i, i, i);
            }
        }
    }

    PcxStream stream(data, f.U8(2) == 1);
    std::vector<std::uint8_t> line(lineBytes);
    bool ended = false;
    for (int y = 0; y < height && !ended; ++y) {
        for (std::uint8_t& b : line) {
            if (!stream.Next(b)) {
                ended = true;
                break;
            }
        }
        if (ended) {
            out.reason = {ReadFailure::Truncated, QStringLiteral("scan lines end early")};
            break;
        }
        BYTE* dst = out.dib.ScanLineFromTop(y);
        if (trueColour) {
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = line[2 * std::size_t(bytesPerLine) + x];
                dst[3 * x + 1] = line[std::size_t(bytesPerLine) + x];
                dst[3 * x + 2] = line[x];
            }
            continue;
        }
        if (planes == 1 && bits == outBits) {
            std::copy_n(line.data(), (std::size_t(width) * bits + 7) / 8, dst);
            continue;
        }
        // Plane p gives bits p * bits of the colour index.
        for (int x = 0; x < width; ++x) {
            int index = 0;
            for (int p = 0; p < planes; ++p) {
                const std::size_t bit = std::size_t(x) * bits;
                const std::uint8_t byte = line[std::size_t(p) * bytesPerLine + bit / 8];
                const int value = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                index |= value << (p * bits);
            }
            if (outBits == 4)
                dst[x / 2] = static_cast<BYTE>(x % 2 ? (dst[x / 2] & 0xF0) | index : (index << 4));
            else
                dst[x] = static_cast<BYTE>(index);
        }
    }
    FinishKitPage(out, f.U16(12), f.U16(14));
    return out;
}

namespace {

KitPage LoadPcxPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    if (page != 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "a PCX file holds one image");
    return DecodePcxImage(file.bytes, options);
}

int CountPcxPages(const KitFile& file)
{
    return KitBytes(file.bytes).U8(0) == 0x0A ? 1 : 0;
}

// The page offsets of a DCX file, up to the first 0 entry.
std::vector<std::uint32_t> DcxOffsets(const KitBytes& f)
{
    std::vector<std::uint32_t> offsets;
    if (f.U32(0) != kDcxMagic)
        return offsets;
    for (int i = 0; i < kDcxMaxPages && f.Has(4 + 4 * std::size_t(i), 4); ++i) {
        const std::uint32_t at = f.U32(4 + 4 * std::size_t(i));
        if (at == 0)
            break;
        offsets.push_back(at);
    }
    return offsets;
}

KitPage LoadDcxPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    const KitBytes f(file.bytes);
    const std::vector<std::uint32_t> offsets = DcxOffsets(f);
    if (page < 0 || page >= static_cast<int>(offsets.size()))
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such page");
    const std::uint32_t at = offsets[page];
    if (at >= f.size())
        return KitFailure(kKitFailure, ReadFailure::Truncated, "page offset past the end of the file");
    // A page ends where the next one begins when that lies behind it; the last runs to the end.
    std::uint64_t end = f.size();
    if (page + 1 < static_cast<int>(offsets.size()) && offsets[page + 1] > at && offsets[page + 1] < end)
        end = offsets[page + 1];
    return DecodePcxImage(f.Sub(at, end - at), options);
}

int CountDcxPages(const KitFile& file)
{
    return static_cast<int>(DcxOffsets(KitBytes(file.bytes)).size());
}

} // namespace

const KitBackEnd kPcxBackEnd{LoadPcxPage, CountPcxPages, true};
const KitBackEnd kDcxBackEnd{LoadDcxPage, CountDcxPages, true};

} // namespace qx::readers
