#include "readers/FileLoad.h"

#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace qx::model {

namespace {

// Only regular files are read: a FIFO would block the first probe forever, a device could
// stream without end, a folder has no content.
bool IsRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

struct ReadOutcome {
    bool infoKnown = false;
    int pages = 0;
    int xDpi = 0;
    int yDpi = 0;
    // Why the reading failed, as the reader's context kept it.
    READFAILURE failure;
};

// One open-read-close sequence of a reader. A failed reading still shows as a model without
// pages, as the callers expect; its cause goes back to the caller.
ReadOutcome RunReader(const READERENTRIES& row, const QString& path, CZuvezed& model, int page,
                      bool configure, bool wantInfo, bool append = false)
{
    ReadOutcome out;
    // The reading may take steps in proportion to the file's size, whatever the file asks for.
    BeginWork(model, QFileInfo(path).size(), append);
    struct WorkEnd {
        CZuvezed& model;
        ~WorkEnd() { EndWork(model); }
    } workEnd{model};
    ReaderContextPtr context;
    const HRESULT opened = row.open(context, &model);
    if (FAILED(opened) || !context) {
        if (opened == E_OUTOFMEMORY)
            out.failure = {ReadFailure::OutOfMemory, QStringLiteral("no memory for the reader")};
        return out;
    }
    if (configure && row.configure)
        row.configure(context.get(), model);
    const HRESULT read = row.read(context.get(), path, page);
    if (row.finish)
        row.finish(context.get(), model);
    if (wantInfo && row.info)
        out.infoKnown = SUCCEEDED(row.info(context.get(), path, out.pages, out.xDpi, out.yDpi));
    out.failure = context->Failure();
    // What failed after the steps ran out (records refused, a cancelled read) is their consequence.
    if (IsWorkCut(model))
        out.failure = {
            ReadFailure::OverBound,
            QStringLiteral("more work than the file's size allows (setting \"WorkPerInputByte\")")};
    // A reader that ran out of memory without saying where still says that much.
    if (!out.failure.Failed() && read == E_OUTOFMEMORY)
        out.failure = {ReadFailure::OutOfMemory, QStringLiteral("no memory to read the file")};
    row.close(context);
    return out;
}

// The model keeps the first cause. An unattended run names it on stderr once per file: for
// every file loaded or appended, and for a page read later only when its file had none yet.
void KeepFailure(CZuvezed& model, const QString& path, const READFAILURE& failure, bool laterPage)
{
    const bool first = model.KeepLoadFailure(failure);
    if (failure.Failed() && (first || !laterPage))
        qx::CurrentPrompt().Note(path + QStringLiteral(": ") + DescribeReadFailure(failure));
}

// The depth of a raster whose type has no fixed one: what the file states for its first page
// where the reader can tell, else the depth the first page was recorded with.
int FirstPageDepth(const READERENTRIES& row, const QString& path, const CZuvezed& model)
{
    int width = 0, height = 0, bits = 0;
    if (row.describePage &&
        SUCCEEDED(row.describePage(path, 0, model.unitsPerInchX, model.unitsPerInchY, width, height, bits)) &&
        bits > 0)
        return bits;
    const BITMAPENTRY* first = model.GetBitmapCount() > 0 ? model.GetBitmapEntry(0) : nullptr;
    return first ? first->bitCount : 0;
}

} // namespace

HRESULT DetectFileType(const QString& path, int& type, const LoadOptions& options)
{
    if (!IsRegularFile(path))
        return E_FAIL;
    for (const int candidate : kProbeOrder) {
        const READERENTRIES* row = FindReader(candidate);
        if (row && row->probe && row->probe(path, options.strictTypeDetection) >= 0) {
            type = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT LoadDrawingFile(const QString& path, int type, CZuvezed* model, int append)
{
    if (!model)
        return E_INVALIDARG;
    if (!IsRegularFile(path))
        return E_FAIL;
    if (type == 0 && FAILED(DetectFileType(path, type, model->GetLoadOptions())))
        return E_FAIL;
    const FILETYPEINFO* info = GetFileTypeInfo(type);
    if (!info)
        return E_INVALIDARG;
    model->BeginLoad();
    model->SetPageLoader(LoadFilePage);

    if (const READERENTRIES* row = FindReader(type)) {
        // An appended file's first page lands after the pages already built, and so do its
        // description and properties, which its reader gives for its page 0.
        const int first = append ? model->GetPagesBuilt() : 0;
        model->SetReadPageBase(first);
        const ReadOutcome r = RunReader(*row, path, *model, 0, true, true, append != 0);
        model->SetReadPageBase(0);
        KeepFailure(*model, path, r.failure, false);
        switch (info->dpi) {
        case DpiSource::Info:
            if (r.infoKnown)
                model->SetResolution(r.xDpi, r.yDpi);
            break;
        case DpiSource::Fixed96:
            model->SetResolution(96, 96);
            break;
        case DpiSource::PdfOptions:
            model->SetResolution(model->GetPdfDpi(), model->GetPdfDpi());
            break;
        case DpiSource::PsOptions:
            model->SetResolution(model->GetPsDpi(), model->GetPsDpi());
            break;
        case DpiSource::None:
            break;
        }
        switch (info->depth) {
        case DepthSource::OneBit:
            model->SetBitsPerPixel(1);
            break;
        case DepthSource::PdfOptions:
            model->SetBitsPerPixel(model->GetPdfBitsPerPixel());
            break;
        case DepthSource::PsOptions:
            model->SetBitsPerPixel(model->GetPsBitsPerPixel());
            break;
        case DepthSource::None:
            if (!append && IsRasterFileType(type))
                model->SetBitsPerPixel(FirstPageDepth(*row, path, *model));
            break;
        }
        if (!append && r.infoKnown)
            model->SetPageCount(r.pages);
        // Its further pages are read when first shown, from that file.
        if (append && r.infoKnown && info->pagesOnDemand)
            model->DeclareAppendedPages(path, type, first, r.pages);
    }

    if (!append) {
        model->SetFormatName(QString::fromLatin1(info->formatName));
        model->SetFileType(type);
        model->SetFilePath(path);
    }
    return S_OK;
}

HRESULT LoadFilePage(const QString& path, int type, CZuvezed* model, int page)
{
    if (type == 0)
        return E_FAIL;
    if (!model)
        return E_INVALIDARG;
    model->SetPageLoader(LoadFilePage);
    const FILETYPEINFO* info = GetFileTypeInfo(type);
    if (info && info->pagesOnDemand && page >= 0 && page < kMaxPages) {
        if (!IsRegularFile(path))
            return E_FAIL;
        model->BeginLoad();
        if (const READERENTRIES* row = FindReader(type))
            KeepFailure(*model, path, RunReader(*row, path, *model, page, true, false).failure, true);
    }
    model->SetFileType(type);
    return S_OK;
}

HRESULT GetUnreadPageSize(const CZuvezed& model, int page, int& width, int& height)
{
    if (page < 0 || page >= model.GetPageCount())
        return E_FAIL;
    const PAGEINFO& p = model.GetPage(page);
    // Pages of appended files are read from their own files; the model's own pages from its path.
    if (p.loaded || p.sourceFile != 0)
        return E_FAIL;
    const READERENTRIES* row = FindReader(model.GetFileType());
    if (!row || !row->describePage)
        return E_FAIL;
    int w = 0, h = 0, bits = 0;
    const HRESULT hr =
        row->describePage(model.GetFilePath(), page, model.unitsPerInchX, model.unitsPerInchY, w, h, bits);
    if (FAILED(hr))
        return hr;
    width = w;
    height = h;
    return S_OK;
}

HRESULT LoadImageFile(const QString& path, qx::PackedDib& dib, int& xDpi, int& yDpi,
                      const LoadOptions& options)
{
    int type = 0;
    if (FAILED(DetectFileType(path, type, options)))
        return E_FAIL;
    CZuvezed model;
    model.SetLoadOptions(options);
    if (!IsVectorFileType(type)) {
        if (const READERENTRIES* row = FindReader(type))
            RunReader(*row, path, model, 0, false, false);
    }
    return model.DetachFirstBitmap(dib, xDpi, yDpi);
}

} // namespace qx::model
