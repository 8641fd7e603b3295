#include "readers/raster/CalsReader.h"

#include "model/ParserInterface.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "codec/G4Decoder.h"
#include "readers/PagePicture.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

namespace qx::readers {

namespace {

struct CalsReaderContext : CReaderContext {
    explicit CalsReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    QFile file;
    int xResolution = 0;
    int yResolution = 0;
};

bool StartsWithKeyword(std::span<const BYTE> record, std::string_view keyword)
{
    if (record.size() < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const int c = record[i];
        const int lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        if (lower != keyword[i])
            return false;
    }
    return true;
}

// A decimal number at `pos` after blanks; `pos` ends on the first byte after the digits. Values
// beyond INT_MAX saturate, so a wild count fails the size checks instead of wrapping.
int ReadNumber(std::span<const BYTE> record, std::size_t& pos)
{
    while (pos < record.size() && record[pos] == ' ')
        ++pos;
    long long value = 0;
    for (; pos < record.size() && record[pos] >= '0' && record[pos] <= '9'; ++pos)
        value = std::min<long long>(value * 10 + (record[pos] - '0'), INT_MAX);
    return static_cast<int>(value);
}

int NumberAt(std::span<const BYTE> record, std::size_t pos)
{
    return ReadNumber(record, pos);
}

} // namespace

CalsHeader ScanCalsHeader(std::span<const BYTE> header)
{
    CalsHeader h;
    if (header.size() < static_cast<std::size_t>(kCalsHeaderSize))
        return h;
    for (int r = 0; r < kCalsHeaderSize / kCalsRecordSize; ++r) {
        const auto record = header.subspan(static_cast<std::size_t>(r) * kCalsRecordSize, kCalsRecordSize);
        if (StartsWithKeyword(record, "rtype:") || StartsWithKeyword(record, "dtype:")) {
            h.rasterType = NumberAt(record, 7);
        } else if (StartsWithKeyword(record, "rpelcnt:")) {
            std::size_t pos = 9;
            h.width = ReadNumber(record, pos);
            while (pos < record.size() && record[pos] != ',')
                ++pos;
            if (pos >= record.size())
                break; // a broken count record ends the header
            ++pos;
            h.height = ReadNumber(record, pos);
        } else if (StartsWithKeyword(record, "rdensty:")) {
            h.density = NumberAt(record, 9);
        } else if (StartsWithKeyword(record, "rorient:")) {
            // Read for completeness; the page is shown as coded, whatever it says.
            h.orientation = NumberAt(record, 9);
        }
    }
    return h;
}

bool IsCalsHeader(const CalsHeader& header)
{
    return header.rasterType == 1 || header.width != 0 || header.height != 0;
}

HRESULT ReadCalsImage(CParserInterface& sink, QIODevice& file, int& xResolution, int& yResolution,
                      qx::model::CMemoryBudget* budget, READFAILURE* reason)
{
    using qx::model::ReadFailure;
    const auto refuse = [reason](HRESULT hr, ReadFailure cause, const char* text) {
        if (reason)
            *reason = {cause, QString::fromLatin1(text)};
        return hr;
    };
    if (reason)
        *reason = {};
    std::array<BYTE, kCalsHeaderSize> bytes{};
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), kCalsHeaderSize);
    if (got < kCalsHeaderSize)
        return refuse(E_FAIL, ReadFailure::Truncated, "file ends inside the header");
    const CalsHeader header = ScanCalsHeader(bytes);
    if (!IsCalsHeader(header))
        return refuse(E_FAIL, ReadFailure::Unsupported, "header names no CALS raster");
    // The page is sized as pixels / dpi, so the density must be positive before that.
    xResolution = yResolution = header.density > 0 ? header.density : kCalsDefaultDensity;
    if (header.width <= 0 || header.height <= 0)
        return refuse(E_FAIL, ReadFailure::Unsupported, "header gives no page size");
    if (header.width > CCITTG4Dec::kMaxWidth)
        return refuse(E_FAIL, ReadFailure::OverBound, "rows wider than the decoder takes");

    const std::size_t stride = (static_cast<std::size_t>(header.width) + 31) / 32 * 4;
    if (static_cast<std::size_t>(header.height) > kCalsMaxPageBytes / stride)
        return refuse(E_OUTOFMEMORY, ReadFailure::OverBound, "page larger than the bitmap bound");
    // A header without coded data behind it is a damaged file, not a blank page of the size it
    // promises.
    if (file.atEnd())
        return refuse(E_FAIL, ReadFailure::Truncated, "no coded page after the header");
    // The page is as tall as its coded rows reach: a header's height is not believed beyond its
    // data, so a few bytes cannot ask for a gigabyte of blank rows.
    const int height = qx::g4::CountG4Rows(file, header.width, header.height, 1);
    if (height == 0)
        return refuse(E_FAIL, ReadFailure::Truncated, "coded page holds no rows");
    if (budget && !budget->Allows(static_cast<std::int64_t>(stride * static_cast<std::size_t>(height)) + 48))
        return refuse(E_OUTOFMEMORY, ReadFailure::Budget, "page over the document's memory budget");
    qx::PackedDib dib = qx::PackedDib::Create(header.width, height, 1);
    if (dib.isNull())
        return refuse(E_OUTOFMEMORY, ReadFailure::OutOfMemory, "no memory for the page");
    dib.SetPaletteEntry(0, 255, 255, 255);
    dib.SetPaletteEntry(1, 0, 0, 0);

    {
        G4Decoder decoder(file, header.width, dib.Stride(), height, dib.Bits());
        decoder.Decode(header.width, height, 0, 1);
    }
    // The rows decoded are the page; it still says that it ends early.
    if (height < header.height)
        refuse(S_OK, ReadFailure::Truncated, "coded page ends before its last row");

    const int sx = qx::readers::PictureUnits(header.width, xResolution, sink.unitsPerInchX);
    const int sy = qx::readers::PictureUnits(height, yResolution, sink.unitsPerInchY);
    if (qx::readers::PlacePicture(sink, sx, sy, std::move(dib)) == E_OUTOFMEMORY)
        refuse(S_OK, ReadFailure::OutOfMemory, "no memory to record the page");
    sink.SetPageDescription(0, u"CCITT-G4");
    sink.EndDocument();
    sink.resolutionX = xResolution;
    sink.resolutionY = yResolution;
    return S_OK;
}

HRESULT OpenCalsReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<CalsReaderContext>(context, model);
}

HRESULT ReadCalsFile(CReaderContext* context, const QString& path)
{
    auto* c = dynamic_cast<CalsReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    c->file.setFileName(path);
    if (!c->file.open(QIODevice::ReadOnly))
        return E_FAIL;
    // A page that fails to read leaves the model empty; the load judges it by its pages and
    // names the cause the context keeps.
    READFAILURE reason;
    ReadCalsImage(*c->model, c->file, c->xResolution, c->yResolution, &c->model->Budget(), &reason);
    c->Fail(reason);
    c->file.close();
    c->model->EndDocument();
    return S_OK;
}

HRESULT GetCalsInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    auto* c = dynamic_cast<CalsReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    pages = 1;
    xDpi = c->xResolution;
    yDpi = c->yResolution;
    return S_OK;
}

HRESULT CloseCalsReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsCalsLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    std::array<BYTE, kCalsHeaderSize> bytes{};
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), kCalsHeaderSize);
    if (got != kCalsHeaderSize)
        return E_FAIL;
    return IsCalsHeader(ScanCalsHeader(bytes)) ? S_OK : E_FAIL;
}

} // namespace qx::readers
