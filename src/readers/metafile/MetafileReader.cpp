#include "readers/metafile/MetafileReader.h"

#include "model/MemoryBudget.h"
#include "model/ParserInterface.h"
#include "model/RecordFormat.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/ByteReader.h"
#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"
#include "readers/PagePicture.h"
#include "readers/metafile/MetafilePlayer.h"
#include "readers/raster/CalsReader.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::readers {

namespace {

// The reference device of an enhanced metafile's bounds is taken at 96 dots per inch.
constexpr double kEmfPixelsPerInch = 96.0;

struct MetafileReaderContext : CReaderContext {
    explicit MetafileReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
};

using qx::model::READFAILURE;
using qx::model::ReadFailure;

HRESULT Refuse(READFAILURE* reason, HRESULT hr, ReadFailure cause, const char* text)
{
    if (reason)
        *reason = {cause, QString::fromLatin1(text)};
    return hr;
}

// The white page the metafile is played on, or a null image when it may not be made: the 24-bit
// rows must stay within the page bound of the raster readers, and the page drawn on together with
// the DIB made of it within the document's budget.
QImage WhitePage(std::int64_t width, std::int64_t height, qx::model::CMemoryBudget* budget,
                 READFAILURE* reason)
{
    const std::uint64_t stride = qx::DibStride(width, 24);
    if (stride == 0 || static_cast<std::uint64_t>(height) > kCalsMaxPageBytes / stride) {
        Refuse(reason, E_OUTOFMEMORY, ReadFailure::OverBound, "picture larger than the bitmap bound");
        return {};
    }
    const std::int64_t bytes = static_cast<std::int64_t>(stride) * height +
                               static_cast<std::int64_t>(kDibHeaderSize) + width * height * 4;
    if (budget && !budget->Allows(bytes)) {
        Refuse(reason, E_OUTOFMEMORY, ReadFailure::Budget, "picture over the document's memory budget");
        return {};
    }
    QImage page(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (page.isNull())
        Refuse(reason, E_OUTOFMEMORY, ReadFailure::OutOfMemory, "no memory for the picture");
    else
        page.fill(Qt::white);
    return page;
}

// The played page as the 24-bit DIB of the model, its rows copied once (no converted image
// between).
qx::PackedDib PageDib(const QImage& page)
{
    qx::PackedDib dib = qx::PackedDib::Create(page.width(), page.height(), 24);
    if (dib.isNull())
        return dib;
    // The resolution a picture made from the page would carry.
    dib.SetPelsPerMeter(page.dotsPerMeterX(), page.dotsPerMeterY());
    CopyRgbRows(page, dib);
    return dib;
}

// Why a playback stopped early; the page drawn so far is delivered all the same.
void NotePlayback(PlayResult result, READFAILURE* reason)
{
    if (result == PlayResult::Truncated)
        Refuse(reason, S_OK, ReadFailure::Truncated, "records end before the end of the metafile");
    else if (result == PlayResult::BadRecord)
        Refuse(reason, S_OK, ReadFailure::Unsupported, "a record that does not hold what it claims");
}

// Hands the played page, w x h metafile units at unitsPerInch, to the sink as the whole page and
// ends the document. A sink without memory for it leaves an empty page: that is the load's failure.
HRESULT Deliver(CParserInterface& sink, const QImage& page, std::int64_t w, std::int64_t h,
                double unitsPerInch, int resolution, READFAILURE* reason)
{
    qx::PackedDib dib = PageDib(page);
    if (dib.isNull())
        return E_OUTOFMEMORY;
    const int x2 = qx::readers::PictureUnits(w, unitsPerInch, sink.unitsPerInchX);
    const int y2 = qx::readers::PictureUnits(h, unitsPerInch, sink.unitsPerInchY);
    if (qx::readers::PlacePicture(sink, x2, y2, std::move(dib)) == E_OUTOFMEMORY)
        Refuse(reason, S_OK, ReadFailure::OutOfMemory, "no memory to record the picture");
    sink.EndDocument();
    sink.resolutionX = resolution;
    sink.resolutionY = resolution;
    return S_OK;
}

std::vector<std::uint8_t> ReadWholeFile(const QString& path, HRESULT& hr)
{
    QFile file(path);
    hr = E_FAIL;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A metafile larger than the largest page we would make of it is not played.
    if (static_cast<std::uint64_t>(file.size()) > kCalsMaxPageBytes) {
        hr = E_OUTOFMEMORY;
        return {};
    }
    const QByteArray bytes = file.readAll();
    hr = S_OK;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

HRESULT Probe(const QString& path, std::size_t headerSize, bool (*test)(std::span<const std::uint8_t>))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    const QByteArray head = file.read(static_cast<qint64>(headerSize));
    return test({reinterpret_cast<const std::uint8_t*>(head.constData()),
                 static_cast<std::size_t>(head.size())})
               ? S_OK
               : E_FAIL;
}

HRESULT ReadFile(CReaderContext* context, const QString& path,
                 HRESULT (*read)(CParserInterface&, std::span<const std::uint8_t>, qx::model::CMemoryBudget*,
                                 READFAILURE*, const PlayWork&))
{
    auto* c = dynamic_cast<MetafileReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, hr);
    // A page that fails to read leaves the model empty; the load judges it by its pages and
    // names the cause the context keeps.
    READFAILURE reason;
    // Playing counts against the file's work, and a cancelled reading stops it too.
    CZuvezed* model = c->model;
    const PlayWork work = [model](std::int64_t steps) {
        return qx::model::SpendWork(*model, steps) && model->Progress(-1) == S_OK;
    };
    if (hr == S_OK)
        read(*model, bytes, &model->Budget(), &reason, work);
    else
        Refuse(&reason, hr, ReadFailure::OverBound, "metafile larger than the bitmap bound");
    c->Fail(reason);
    return S_OK;
}

} // namespace

bool MetafileBitmapSize(std::int64_t w, std::int64_t h, std::int64_t& width, std::int64_t& height)
{
    if (w <= 0 || h <= 0)
        return false;
    const double s = kMetafileBitmapWidth / static_cast<double>(w);
    width = static_cast<std::int64_t>(std::trunc(static_cast<double>(w) * s));
    const double rows = std::trunc(static_cast<double>(h) * s);
    // A hairline picture still gets one row; a tall one is clamped here and refused by the page bound.
    height = rows < 1        ? 1
             : rows > 4.0e18 ? std::int64_t{4'000'000'000'000'000'000}
                             : static_cast<std::int64_t>(rows);
    if (static_cast<double>(width) * static_cast<double>(height) <= static_cast<double>(kMetafileMaxPixels))
        return true;
    // Narrower, in proportion: across * (across * h / w) stays within the pixels.
    const double across = std::floor(
        std::sqrt(static_cast<double>(kMetafileMaxPixels) * static_cast<double>(w) / static_cast<double>(h)));
    if (across < 1)
        return true;
    width = static_cast<std::int64_t>(across);
    height = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::trunc(static_cast<double>(h) * across / static_cast<double>(w))));
    return true;
}

bool IsEmfHeader(std::span<const std::uint8_t> header)
{
    const qx::ByteReader h(header);
    return header.size() >= kEmfHeaderSize && h.U32(0) == 1 && h.U32(44) == 0x10000;
}

bool IsPlaceableWmfHeader(std::span<const std::uint8_t> header)
{
    return header.size() >= kPlaceableHeaderSize && qx::ByteReader(header).U32(0) == kPlaceableKey;
}

HRESULT ReadEmfImage(CParserInterface& sink, std::span<const std::uint8_t> file,
                     qx::model::CMemoryBudget* budget, READFAILURE* reason, const PlayWork& work)
{
    if (reason)
        *reason = {};
    if (file.size() < kEmfHeaderSize)
        return Refuse(reason, E_FAIL, ReadFailure::Truncated, "file ends inside the header");
    if (!IsEmfHeader(file))
        return Refuse(reason, E_FAIL, ReadFailure::Unsupported, "header names no metafile of this kind");
    const qx::ByteReader f(file);
    const std::int64_t w = std::int64_t{f.S32(16)} - f.S32(8);
    const std::int64_t h = std::int64_t{f.S32(20)} - f.S32(12);
    std::int64_t width = 0, height = 0;
    if (!MetafileBitmapSize(w, h, width, height))
        return Refuse(reason, E_FAIL, ReadFailure::Unsupported, "picture without width or height");
    QImage page = WhitePage(width, height, budget, reason);
    if (page.isNull())
        return E_OUTOFMEMORY;
    PlayResult played = PlayResult::Complete;
    {
        qx::CDeviceContext dc(page);
        dc.SetStretchBltMode(COLORONCOLOR);
        played = PlayEmf(dc, file, QRect(0, 0, page.width(), page.height()), work);
    }
    if (played == PlayResult::Stopped)
        return Refuse(reason, E_FAIL, ReadFailure::OverBound, "playback stopped before its end");
    NotePlayback(played, reason);
    return Deliver(sink, page, w, h, kEmfPixelsPerInch, static_cast<int>(kEmfPixelsPerInch), reason);
}

HRESULT ReadWmfImage(CParserInterface& sink, std::span<const std::uint8_t> file,
                     qx::model::CMemoryBudget* budget, READFAILURE* reason, const PlayWork& work)
{
    if (reason)
        *reason = {};
    if (file.size() < kPlaceableHeaderSize)
        return Refuse(reason, E_FAIL, ReadFailure::Truncated, "file ends inside the header");
    if (!IsPlaceableWmfHeader(file))
        return Refuse(reason, E_FAIL, ReadFailure::Unsupported, "header names no metafile of this kind");
    const qx::ByteReader f(file);
    const int left = f.S16(6), top = f.S16(8), right = f.S16(10), bottom = f.S16(12);
    const int unitsPerInch = f.S16(14) != 0 ? f.S16(14) : 96;
    const std::int64_t w = right - left, h = bottom - top;
    std::int64_t width = 0, height = 0;
    if (!MetafileBitmapSize(w, h, width, height))
        return Refuse(reason, E_FAIL, ReadFailure::Unsupported, "picture without width or height");
    QImage page = WhitePage(width, height, budget, reason);
    if (page.isNull())
        return E_OUTOFMEMORY;
    PlayResult played = PlayResult::Complete;
    {
        qx::CDeviceContext dc(page);
        dc.SetStretchBltMode(COLORONCOLOR);
        played = PlayWmf(dc, file.subspan(kPlaceableHeaderSize), QPoint(left, top),
                         QSize(static_cast<int>(w + 1), static_cast<int>(h + 1)), QPoint(0, 0),
                         QSize(page.width(), page.height()), work);
    }
    if (played == PlayResult::Stopped)
        return Refuse(reason, E_FAIL, ReadFailure::OverBound, "playback stopped before its end");
    NotePlayback(played, reason);
    return Deliver(sink, page, w, h, unitsPerInch, unitsPerInch, reason);
}

HRESULT OpenEmfReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<MetafileReaderContext>(context, model);
}

HRESULT ReadEmfFile(CReaderContext* context, const QString& path)
{
    return ReadFile(context, path, ReadEmfImage);
}

HRESULT GetEmfInfo(const QString&, int& pages)
{
    pages = 1;
    return S_OK;
}

HRESULT CloseEmfReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsEmfLoadable(const QString& path)
{
    return Probe(path, kEmfHeaderSize, IsEmfHeader);
}

HRESULT OpenWmfReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<MetafileReaderContext>(context, model);
}

HRESULT ReadWmfFile(CReaderContext* context, const QString& path)
{
    return ReadFile(context, path, ReadWmfImage);
}

HRESULT GetWmfInfo(const QString&, int& pages)
{
    pages = 1;
    return S_OK;
}

HRESULT CloseWmfReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsWmfLoadable(const QString& path)
{
    return Probe(path, kPlaceableHeaderSize, IsPlaceableWmfHeader);
}

} // namespace qx::readers
