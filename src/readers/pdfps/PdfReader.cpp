// PDF files (file type 7): each page rasterised by poppler at the reader's resolution and depth
// and placed at its physical size; pages after the first are read on demand and kept compressed.
#include "model/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "readers/pdfps/PdfRaster.h"
#include "readers/raster/RasterPagePlacement.h"

#include <QFile>

#include <array>

namespace qx::readers {

namespace {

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
    const int dpi = c->dpi > 0 ? c->dpi : 200;
    PDFPAGE p = RenderPdfPage(path, page, dpi, c->bitsPerPixel, &c->model->Budget());
    c->Fail(p.reason);
    if (p.result < 0) {
        // Running out of memory has been told by the budget; anything else the rasteriser
        // could not do is told here, and the page stays empty.
        if (p.result != kPdfNoMemory)
            qx::ShowMessage(QStringLiteral("PDF Subsystem Error : %1").arg(p.result), QStringLiteral("Error"),
                            qx::PromptIcon::Error);
        return S_OK;
    }
    PlaceRasterPage(*c->model, std::move(p.dib), dpi, dpi, page, true);
    EndRasterPage(*c->model, page, dpi, dpi);
    return S_OK;
}

HRESULT GetPdfInfo(const QString& path, int& pages)
{
    pages = PdfPageCount(path);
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
