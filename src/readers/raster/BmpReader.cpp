#include "readers/raster/BmpReader.h"

#include "readers/PagePicture.h"
#include "readers/raster/RasterKit.h"

#include "model/Zuvezed.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cmath>

namespace qx::readers {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint16_t kBmpMagic = 0x4D42; // "BM"
// A delta record of 4 bytes can skip 255 rows of 255 pixels; beyond that expansion per byte of
// stream (and beyond 256 MB) a run-length picture is taken as hostile.
constexpr std::uint64_t kMaxRleExpansion = 65536;
constexpr std::uint64_t kRleAlwaysAllowed = 1ull << 28;
// The largest picture made, in bytes of rows: a 60-inch roll at 600 dpi in 24 bits and some
// 60 inches long. A header asking for more is refused before anything is allocated.
constexpr std::uint64_t kBmpMaxPictureBytes = 1ull << 31;

using ByteView = KitBytes;

bool IsKnownInfoHeader(std::uint32_t size)
{
    // Version 3 (40), its mask extensions (52, 56), version 4 (108) and 5 (124). The version 4
    // and 5 headers only add colour-space fields after the ones read here.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a BI_BITFIELDS pixel scaled to 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0),
          m_bits(mask ? std::popcount(mask >> m_shift) : 0)
    {
    }
    std::uint8_t Of(std::uint32_t pixel) const
    {
        if (!m_mask)
            return 0;
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        if (m_bits >= 8)
            return static_cast<std::uint8_t>(v >> (m_bits - 8));
        const std::uint32_t max = (1u << m_bits) - 1;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }

private:
    std::uint32_t m_mask;
    int m_shift;
    int m_bits;
};

// Expands an RLE4 or RLE8 pixel stream into the rows of an 8-bit DIB. Pixels the stream skips
// (deltas, early line ends) keep index 0; runs past the picture's edge are clipped.
void ExpandRle(ByteView stream, bool rle4, qx::PackedDib& out)
{
    const std::int64_t width = out.Width();
    const std::int64_t rows = out.RowCount();
    std::int64_t x = 0, y = 0;
    std::size_t pos = 0;
    auto put = [&](int index) {
        if (x < width && y < rows)
            out.ScanLine(static_cast<int>(y))[x] = static_cast<BYTE>(index);
        ++x;
    };
    while (y < rows && stream.Has(pos, 2)) {
        const int count = *stream.At(pos);
        const int value = *stream.At(pos + 1);
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(rle4 ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (!stream.Has(pos, 2))
                break;
            x += *stream.At(pos);
            y += *stream.At(pos + 1);
            pos += 2;
        } else { // absolute run, padded to a 16-bit boundary
            const std::size_t bytes =
                rle4 ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
            if (!stream.Has(pos, bytes))
                break;
            const std::uint8_t* p = stream.At(pos);
            for (int i = 0; i < value; ++i)
                put(rle4 ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            pos += bytes + (bytes & 1);
        }
    }
}

} // namespace

int BmpDpiFromPelsPerMeter(std::int32_t pelsPerMeter)
{
    if (pelsPerMeter == 0)
        return 72;
    const int dpi = qx::model::ClampToInt(std::trunc(pelsPerMeter / 1000.0 * 25.4 + 0.5));
    // A negative or vanishing resolution would put the picture at no size or a negative one.
    return dpi > 0 ? dpi : 72;
}

qx::PackedDib DecodeBmp(std::span<const std::uint8_t> file, qx::model::CMemoryBudget* budget,
                        READFAILURE* reason)
{
    using qx::model::ReadFailure;
    const auto refuse = [reason](ReadFailure cause, const char* text) {
        if (reason)
            *reason = {cause, QString::fromLatin1(text)};
        return qx::PackedDib();
    };
    if (reason)
        *reason = {};
    const ByteView f(file);
    if (!f.Has(0, kFileHeaderSize + 40))
        return refuse(ReadFailure::Truncated, "file ends inside its headers");
    if (f.U16(0) != kBmpMagic)
        return refuse(ReadFailure::Unsupported, "no BM signature");
    if (f.U32(2) < kFileHeaderSize)
        return refuse(ReadFailure::Unsupported, "file size field below the file header");
    const std::uint32_t headerSize = f.U32(14);
    if (!IsKnownInfoHeader(headerSize))
        return refuse(ReadFailure::Unsupported, "info header of an unknown size");
    if (!f.Has(kFileHeaderSize, headerSize))
        return refuse(ReadFailure::Truncated, "file ends inside the info header");
    const std::size_t h = kFileHeaderSize;
    const std::int32_t width = f.S32(h + 4);
    const std::int32_t height = f.S32(h + 8);
    const int bitCount = f.U16(h + 14);
    const std::uint32_t compression = f.U32(h + 16);
    const std::int32_t xPels = f.S32(h + 24);
    const std::int32_t yPels = f.S32(h + 28);
    const std::uint32_t clrUsed = f.U32(h + 32);
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return refuse(ReadFailure::Unsupported, "width or height not positive");
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;

    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    switch (compression) {
    case BI_RGB:
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32)
            return refuse(ReadFailure::Unsupported, "pixel depth");
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length streams are bottom-up by definition.
        if (bitCount != (compression == BI_RLE8 ? 8 : 4) || topDown)
            return refuse(ReadFailure::Unsupported, "run-length depth or row order");
        break;
    case BI_BITFIELDS:
        if (bitCount != 16 && bitCount != 32)
            return refuse(ReadFailure::Unsupported, "bit-field depth");
        break;
    default:
        return refuse(ReadFailure::Unsupported, "compression");
    }

    // Masks follow a 40-byte header; the longer headers hold them inside.
    std::uint32_t masks[4] = {};
    std::uint64_t tableOffset = h + headerSize;
    if (compression == BI_BITFIELDS) {
        const std::size_t at = h + 40;
        if (!f.Has(at, headerSize >= 56 ? 16 : 12))
            return refuse(ReadFailure::Truncated, "file ends inside the colour masks");
        for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
            masks[i] = f.U32(at + 4 * i);
        if (headerSize == 40)
            tableOffset += 12;
    }

    // Colour table as stored in the file, and the part of it the picture can use.
    const std::uint32_t depthColours = bitCount <= 8 ? 1u << bitCount : 0;
    const std::uint64_t fileEntries = clrUsed ? clrUsed : depthColours;
    const std::uint32_t entries =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(fileEntries, depthColours));
    if (!f.Has(tableOffset, 4ull * entries))
        return refuse(ReadFailure::Truncated, "file ends inside the colour table");
    // The pixel offset wins when it points behind the table; writers leave gaps there.
    std::uint64_t bitsOffset = tableOffset + 4 * fileEntries;
    const std::uint32_t pixelOffset = f.U32(10);
    if (pixelOffset >= tableOffset + 4ull * entries && pixelOffset <= file.size())
        bitsOffset = pixelOffset;
    if (bitsOffset > file.size())
        return refuse(ReadFailure::Truncated, "pixels start past the end of the file");

    // Refuse before allocating: the picture must fit the bound, plain rows must all be in the
    // file; a run-length stream may skip pixels, but a picture far larger than its stream could
    // ever describe is refused too.
    const ByteView pixels(file.subspan(bitsOffset));
    const std::uint64_t stride = qx::DibStride(width, bitCount);
    const std::uint64_t outStride = rle ? qx::DibStride(width, 8) : stride;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows);
    if (outStride * static_cast<std::uint64_t>(rows) > kBmpMaxPictureBytes)
        return refuse(ReadFailure::OverBound, "picture larger than the bitmap bound");
    if (rle) {
        const std::uint64_t expanded = outStride * static_cast<std::uint64_t>(rows);
        if (expanded > kMaxRleExpansion * std::max<std::uint64_t>(pixels.size(), 1) &&
            expanded > kRleAlwaysAllowed)
            return refuse(ReadFailure::OverBound, "run-length picture far larger than its stream");
    } else if (!pixels.Has(0, needed)) {
        return refuse(ReadFailure::Truncated, "pixel rows end early");
    }

    const int outBits = rle ? 8 : compression == BI_BITFIELDS ? (bitCount == 32 ? 32 : 24) : bitCount;
    const DWORD outColours = (outBits <= 8 && entries < (1u << outBits)) ? entries : 0;
    const std::uint64_t outBytes = qx::DibStride(width, outBits) * static_cast<std::uint64_t>(rows);
    if (budget && !budget->Allows(static_cast<std::int64_t>(std::min<std::uint64_t>(outBytes, INT64_MAX))))
        return refuse(ReadFailure::Budget, "picture over the document's memory budget");
    qx::PackedDib out = qx::PackedDib::Create(width, rows, outBits, outColours);
    if (out.isNull())
        return refuse(ReadFailure::OutOfMemory, "no memory for the picture");
    for (std::uint32_t i = 0; i < entries && static_cast<int>(i) < out.PaletteEntries(); ++i) {
        const std::uint8_t* q = f.At(tableOffset + 4 * i);
        out.SetPaletteEntry(static_cast<int>(i), q[2], q[1], q[0]);
    }
    out.SetPelsPerMeter(xPels, yPels);

    if (rle) {
        ExpandRle(pixels, compression == BI_RLE4, out);
        return out;
    }
    for (int row = 0; row < rows; ++row) {
        // Output rows count from the bottom of the picture.
        const int srcRow = topDown ? rows - 1 - row : row;
        const std::uint8_t* src = pixels.At(static_cast<std::size_t>(srcRow * stride));
        BYTE* dst = out.ScanLine(row);
        if (compression != BI_BITFIELDS) {
            std::copy_n(src, std::min<std::size_t>(stride, out.Stride()), dst);
            continue;
        }
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = bitCount == 32
                                        ? ByteView({src + 4 * x, 4}).U32(0)
                                        : static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
            BYTE* d = dst + static_cast<std::size_t>(x) * (outBits / 8);
            d[0] = blue.Of(v);
            d[1] = green.Of(v);
            d[2] = red.Of(v);
            if (outBits == 32)
                d[3] = alpha.Of(v);
        }
    }
    return out;
}

namespace {

struct BmpReaderContext : CReaderContext {
    explicit BmpReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    QString path;
};

HRESULT ReadBmpImage(BmpReaderContext& c)
{
    QFile file(c.path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)));
    } catch (const std::bad_alloc&) {
        c.Fail(qx::model::ReadFailure::OutOfMemory, QStringLiteral("no memory for the file"));
        return E_OUTOFMEMORY;
    }
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    if (got < 0) {
        c.Fail(qx::model::ReadFailure::Truncated, QStringLiteral("file could not be read to its end"));
        return E_FAIL;
    }
    bytes.resize(static_cast<std::size_t>(got));

    READFAILURE reason;
    qx::PackedDib dib = DecodeBmp(bytes, &c.model->Budget(), &reason);
    if (dib.isNull()) {
        c.Fail(reason);
        return reason.cause == qx::model::ReadFailure::OutOfMemory ? E_OUTOFMEMORY : E_FAIL;
    }
    const int xDpi = BmpDpiFromPelsPerMeter(dib.XPelsPerMeter());
    const int yDpi = BmpDpiFromPelsPerMeter(dib.YPelsPerMeter());
    CZuvezed& model = *c.model;
    const int x2 = qx::readers::PictureUnits(dib.Width(), xDpi, model.unitsPerInchX);
    const int y2 = qx::readers::PictureUnits(dib.RowCount(), yDpi, model.unitsPerInchY);
    if (qx::readers::PlacePicture(model, x2, y2, std::move(dib)) == E_OUTOFMEMORY)
        c.Fail(qx::model::ReadFailure::OutOfMemory, QStringLiteral("no memory to record the picture"));
    model.EndDocument();
    model.resolutionX = xDpi;
    model.resolutionY = yDpi;
    return S_OK;
}

} // namespace

HRESULT OpenBmpReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<BmpReaderContext>(context, model);
}

HRESULT ReadBmpFile(CReaderContext* context, const QString& path)
{
    auto* c = dynamic_cast<BmpReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    c->path = path;
    // A refused picture leaves the page empty; the context keeps why.
    ReadBmpImage(*c);
    c->model->EndDocument();
    return S_OK;
}

HRESULT GetBmpInfo(const QString&, int& pages)
{
    pages = 1;
    return S_OK;
}

HRESULT CloseBmpReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsBmpLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    std::uint8_t header[kFileHeaderSize];
    if (file.read(reinterpret_cast<char*>(header), sizeof header) != static_cast<qint64>(sizeof header))
        return E_FAIL;
    const ByteView v({header, sizeof header});
    return v.U16(0) == kBmpMagic && v.U32(2) > 13 ? S_OK : E_FAIL;
}

} // namespace qx::readers
