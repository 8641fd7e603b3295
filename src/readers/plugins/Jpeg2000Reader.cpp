// JPEG 2000 images (type 9): the image plug-in decodes the file into a bitmap, which is placed as
// the page at the image's resolution. The plug-in is loaded for each read and each probe; the
// bitmap it hands back outlives the library.
#include "model/RecordFormat.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "platform/PluginLibrary.h"
#include "platform/PluginInterface.h"
#include "readers/PagePicture.h"
#include "model/WorkLimit.h"
#include "readers/plugins/PluginReaders.h"

#include <algorithm>
#include <cmath>

namespace qx::readers {

namespace {

using namespace qx::plugins;
using qx::model::ReadFailure;

// What the page gets when the image names no resolution of its own.
constexpr std::int32_t kJpeg2000DefaultDpi = 72;

struct Jpeg2000ReaderContext : CReaderContext {
    explicit Jpeg2000ReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    QString path;
    std::int32_t xDpi = kJpeg2000DefaultDpi;
    std::int32_t yDpi = kJpeg2000DefaultDpi;
};

HRESULT PlacePage(Jpeg2000ReaderContext& c)
{
    c.xDpi = c.yDpi = kJpeg2000DefaultDpi;
    qx::PackedDib lent;
    std::int32_t result = E_FAIL;
    {
        qx::PluginLibrary library;
        if (!library.Load(QString::fromLatin1(kJpeg2000PluginName))) {
            c.Fail(ReadFailure::Unsupported, library.ErrorString());
            return E_FAIL;
        }
        // A sample decoded is a step of the reading: a picture may declare no more samples than
        // the steps its file may take.
        const auto setWork = library.ResolveFunction<olSetImageWorkLimitFn>("olSetImageWorkLimit");
        if (setWork)
            setWork(std::max<std::int64_t>(qx::model::WorkLeft(*c.model), 0));
        if (const auto read = library.ResolveFunction<olReadImageWFn>("olReadImageW"))
            result = read(PluginText(c.path), &lent, &c.xDpi, &c.yDpi);
        else
            c.Fail(ReadFailure::Unsupported, library.ErrorString());
        if (setWork)
            setWork(0);
    }
    if (result == kImageOverWork) {
        // Said once with the limit's own message; the load names the limit as its cause.
        qx::model::SpendWork(*c.model, std::max<std::int64_t>(qx::model::WorkLeft(*c.model), 0) + 1);
        return E_FAIL;
    }
    // A resolution of nothing would make the page endless; the image is then taken at the default.
    if (c.xDpi <= 0)
        c.xDpi = kJpeg2000DefaultDpi;
    if (c.yDpi <= 0)
        c.yDpi = kJpeg2000DefaultDpi;
    // The plug-in's result says only why a picture is missing or cut.
    if (result == kImageTruncated)
        c.Fail(ReadFailure::Truncated, QStringLiteral("the image data end early"));
    else if (result == kImageOverBound)
        c.Fail(ReadFailure::OverBound, QStringLiteral("picture larger than the bitmap bound"));
    if (lent.isNull()) {
        c.Fail(ReadFailure::Unsupported, QStringLiteral("the plug-in read no image"));
        return E_FAIL;
    }
    // The plug-in's block is checked as any block from outside: its header, colour table and
    // rows must lie inside it.
    qx::PackedDib dib = qx::PackedDib::FromBytes(lent.Release());
    if (dib.isNull()) {
        c.Fail(ReadFailure::Truncated, QStringLiteral("the plug-in's bitmap does not hold its rows"));
        return E_FAIL;
    }
    CZuvezed& sink = *c.model;
    if (!sink.Budget().Allows(static_cast<std::int64_t>(dib.size()))) {
        c.Fail(ReadFailure::Budget, QStringLiteral("picture over the document's memory budget"));
        return E_OUTOFMEMORY;
    }
    const int x2 = qx::readers::PictureUnits(dib.Width(), c.xDpi, sink.unitsPerInchX);
    const int y2 = qx::readers::PictureUnits(dib.RowCount(), c.yDpi, sink.unitsPerInchY);
    // The budget allowed the pixels, but recording them can still find no memory: the page the
    // user would see is empty, so the load says why.
    if (qx::readers::PlacePicture(sink, x2, y2, std::move(dib)) == E_OUTOFMEMORY)
        c.Fail(ReadFailure::OutOfMemory, QStringLiteral("no memory to record the picture"));
    sink.EndDocument();
    sink.resolutionX = c.xDpi;
    sink.resolutionY = c.yDpi;
    return S_OK;
}

} // namespace

HRESULT OpenJpeg2000Reader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<Jpeg2000ReaderContext>(context, model);
}

// A failed page shows as an empty model; the reason stays with the context.
HRESULT ReadJpeg2000File(CReaderContext* context, const QString& path)
{
    auto* c = dynamic_cast<Jpeg2000ReaderContext*>(context);
    if (!c)
        return E_FAIL;
    c->path = path;
    PlacePage(*c);
    return S_OK;
}

HRESULT GetJpeg2000Info(const QString&, int& pages)
{
    pages = 1;
    return S_OK;
}

HRESULT CloseJpeg2000Reader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsJpeg2000Loadable(const QString& path)
{
    qx::PluginLibrary library;
    if (!library.Load(QString::fromLatin1(kJpeg2000PluginName)))
        return E_FAIL;
    const auto canRead = library.ResolveFunction<olCanReadFileWFn>("olCanReadFileW");
    return canRead && canRead(PluginText(path)) != 0 ? S_OK : E_FAIL;
}

} // namespace qx::readers
