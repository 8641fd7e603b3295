// PostScript files (file type 8): each page rasterised by Ghostscript at the reader's resolution
// and depth and placed at its physical size; pages after the first are read on demand.
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "readers/pdfps/EofMarker.h"
#include "readers/pdfps/PsRaster.h"
#include "model/FileTypes.h"
#include "model/WorkLimit.h"

#include <QFile>

#include <algorithm>

namespace qx::readers {

namespace {

// The input is prepared before Ghostscript sees it, so pages come to the kit already drawn; they
// are placed at the resolution they were drawn at, every page through Bitmap.
constexpr KitMember kPsMember{qx::model::FT_PS, nullptr, KitResolution::File, false, nullptr, false, false};

struct PsReaderContext : CReaderContext {
    explicit PsReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    // The input of the last page read, for the page count.
    QString path;
    int dpi = 200;
    int bitsPerPixel = 24;
    // On: the page keeps the size the file's page setup gives; off: it is cut to the bounding box.
    int noCrop = 1;
    // The page run used up the reading's time: the page count is not asked of another run.
    bool outOfTime = false;
};

// Each run of Ghostscript may take the time the steps left to the reading give it: a small file
// gets seconds, not the minutes a large one may need.
template <typename Run> auto WithinWork(CZuvezed& model, Run run)
{
    return run(GhostscriptTimeFor(qx::model::WorkLeft(model)));
}

// The number after a "%%Pages:" comment at `at` in text; -1 for "(atend)" (the count follows in
// the trailer), 0 for none.
int PagesValue(const QByteArray& text, qsizetype at)
{
    qsizetype i = at + qsizetype(sizeof "%%Pages:") - 1;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (text.mid(i, 7) == "(atend)")
        return -1;
    int pages = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && pages < 1000000; ++i)
        pages = pages * 10 + (text[i] - '0');
    return pages;
}

// The page count a file announces: in its header comments ("%%Pages: 3") or, when the header
// defers it ("%%Pages: (atend)"), in the trailer after its last page. 0 when it gives none, -1
// when the header defers it and no trailer gives it (the end of the file is missing).
int AnnouncedPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(kPsHeadBytes);
    const qsizetype at = head.indexOf("\n%%Pages:");
    if (at < 0)
        return 0;
    const int announced = PagesValue(head, at + 1);
    if (announced >= 0)
        return announced;
    // Trailers are short; a few kilobytes reach past one that lists the document's fonts.
    constexpr qint64 kTrailerBytes = 16384;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(size - kTrailerBytes, 0)))
        return -1;
    const QByteArray tail = file.read(kTrailerBytes);
    const qsizetype trailer = tail.lastIndexOf("%%Trailer");
    const qsizetype pages = trailer < 0 ? -1 : tail.indexOf("\n%%Pages:", trailer);
    return pages < 0 ? -1 : PagesValue(tail, pages + 1);
}
} // namespace

HRESULT OpenPsReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<PsReaderContext>(context, model);
}

HRESULT SetPsRasterOptions(CReaderContext* context, int dpi, int bitsPerPixel, int noCrop)
{
    auto* c = dynamic_cast<PsReaderContext*>(context);
    if (!c)
        return E_FAIL;
    c->dpi = dpi;
    c->bitsPerPixel = bitsPerPixel;
    c->noCrop = noCrop;
    return S_OK;
}

HRESULT ReadPsFile(CReaderContext* context, const QString& path, int page)
{
    auto* c = dynamic_cast<PsReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    c->path = path;
    PsInput input;
    if (!input.Prepare(path)) {
        c->Fail(qx::model::ReadFailure::Unsupported, QStringLiteral("the file cannot be opened or copied"));
        return E_FAIL;
    }
    KitLoadOptions options;
    options.renderDpi = c->dpi;
    options.bitsPerPixel = c->bitsPerPixel;
    options.budget = &c->model->Budget();
    int xDpi = 0, yDpi = 0;
    READFAILURE failure;
    KitPage rendered = WithinWork(*c->model, [&](int timeLimitMs) {
        return RenderPsPage(input.Path(), page, options, c->noCrop == 0, timeLimitMs);
    });
    // The one refusal over a bound without a page of memory is the run that ran out of time.
    c->outOfTime = rendered.reason.cause == qx::model::ReadFailure::OverBound && rendered.dib.isNull() &&
                   rendered.result == kKitFailure;
    PlaceKitPage(kPsMember, *c->model, page, std::move(rendered), xDpi, yDpi, &failure);
    c->Fail(failure);
    return S_OK;
}

HRESULT GetPsInfo(CReaderContext* context, int& pages)
{
    auto* c = dynamic_cast<PsReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    PsInput input;
    if (c->outOfTime) {
        pages = 0;
        return S_OK;
    }
    if (c->path.isEmpty() || !input.Prepare(c->path)) {
        pages = 0;
        return S_OK;
    }
    pages = WithinWork(*c->model, [&](int timeLimitMs) { return PsPageCount(input.Path(), timeLimitMs); });
    // A file cut short inside a page ends without an error: Ghostscript draws the pages before and
    // drops the rest. Without its end-of-file comment and short of the pages it announces, it says so.
    const int announced = AnnouncedPages(input.Path());
    if (pages > 0 && (pages < announced || announced < 0) && !HasEofMarker(input.Path()))
        c->Fail(qx::model::ReadFailure::Truncated,
                announced < 0 ? QStringLiteral("the file ends after page %1, before the trailer that counts "
                                               "its pages")
                                    .arg(pages)
                              : QStringLiteral("the file ends after page %1 of the %2 it announces")
                                    .arg(pages)
                                    .arg(announced));
    return S_OK;
}

HRESULT ClosePsReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsPsLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    const QByteArray head = file.read(kPsHeadBytes);
    return IsPsHeader(std::span(reinterpret_cast<const BYTE*>(head.constData()),
                                static_cast<std::size_t>(head.size())))
               ? S_OK
               : E_FAIL;
}

} // namespace qx::readers
