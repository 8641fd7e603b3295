// PDF files (file type 7): each page rasterised by poppler at the reader's resolution and depth
// and placed at its physical size; pages after the first are read on demand and kept compressed.
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "readers/pdfps/PdfRaster.h"
#include "model/FileTypes.h"
#include "model/WorkLimit.h"

#include <QFile>

#include <array>

namespace qx::readers {

namespace {

// Pages are placed at the resolution they were drawn at; later pages are kept compressed.
constexpr KitMember kPdfMember{
    qx::model::FT_PDF, &kPdfBackEnd, KitResolution::File, true, nullptr, false, false};
// For a conversion that writes each page once and lets it go, packing a page only to unpack it
// for the output is time lost: pages are kept as they are where the budget has room for them.
constexpr KitMember kPdfMemberPlain{
    qx::model::FT_PDF, &kPdfBackEnd, KitResolution::File, false, nullptr, false, false};

struct PdfReaderContext : CReaderContext {
    explicit PdfReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    int dpi = 200;
    int bitsPerPixel = 24;
};

} // namespace

HRESULT OpenPdfReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<PdfReaderContext>(context, model);
}

HRESULT SetPdfRasterOptions(CReaderContext* context, int dpi, int bitsPerPixel)
{
    auto* c = dynamic_cast<PdfReaderContext*>(context);
    if (!c)
        return E_FAIL;
    c->dpi = dpi;
    c->bitsPerPixel = bitsPerPixel;
    return S_OK;
}

HRESULT ReadPdfFile(CReaderContext* context, const QString& path, int page)
{
    auto* c = dynamic_cast<PdfReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    KitLoadOptions options;
    options.renderDpi = c->dpi;
    options.bitsPerPixel = c->bitsPerPixel;
    options.budget = &c->model->Budget();
    CZuvezed* model = c->model;
    options.stop = [model](std::int64_t steps) {
        return !qx::model::SpendWork(*model, steps) || model->Progress(-1) != S_OK;
    };
    if (model->ReadsPagesOnce()) {
        // The first page is read before the load asks for the count: counted here, the pages
        // after it are drawn ahead while it is.
        options.pagesInOrder = model->GetDeclaredPageCount();
        if (options.pagesInOrder == 0 && page == 0)
            options.pagesInOrder = CountKitPages(kPdfBackEnd, path);
    }
    options.stepsAllowed = qx::model::WorkLeft(*model);
    KitPage loaded = LoadKitPage(kPdfBackEnd, path, page, options);
    // Running out of memory has been told by the budget; anything else the rasteriser could not
    // do is told here, and the page stays empty.
    if (loaded.result < 0 && loaded.result != kPdfNoMemory)
        qx::ShowMessage(QStringLiteral("PDF Subsystem Error : %1").arg(loaded.result),
                        QStringLiteral("Error"), qx::PromptIcon::Error);
    int xDpi = 0, yDpi = 0;
    READFAILURE failure;
    const bool plain = model->ReadsPagesOnce() && !loaded.dib.isNull() &&
                       model->Budget().Fits(static_cast<std::int64_t>(loaded.dib.size()));
    PlaceKitPage(plain ? kPdfMemberPlain : kPdfMember, *c->model, page, std::move(loaded), xDpi, yDpi,
                 &failure);
    c->Fail(failure);
    return S_OK;
}

HRESULT GetPdfInfo(const QString& path, int& pages)
{
    pages = CountKitPages(kPdfBackEnd, path);
    return S_OK;
}

HRESULT ClosePdfReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsPdfLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    std::array<BYTE, 8> head{};
    const qint64 got = file.read(reinterpret_cast<char*>(head.data()), head.size());
    return got == static_cast<qint64>(head.size()) && IsPdfHeader(head) ? S_OK : E_FAIL;
}

} // namespace qx::readers
