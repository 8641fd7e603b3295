// The entry points of the plot-file reader (file type 1), as the load dispatch calls them.
#include "model/ParserInterface.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "readers/hpgl/myParser.h"
#include "readers/hpgl/rtl/RtlInterpreter.h"

#include <new>

namespace qx::readers {

namespace {

constexpr std::int64_t kProbePrefixBytes = std::int64_t{1} << 20;

// Gives null when the context is null or is another kind of reader. The entry points below turn
// that into E_INVALIDARG, so a wrong context is never used as a plot reader.
myParser* Reader(CReaderContext* context)
{
    return dynamic_cast<myParser*>(context);
}

} // namespace

// Uses a temporary reader without a model, so probing leaves no trace in a document.
HRESULT IsHpglLoadable(const QString& path, bool strict)
{
    std::unique_ptr<myParser> reader(new (std::nothrow) myParser());
    if (!reader)
        return E_FAIL;
    // The scans read through raster data with the interpreter, as the load will.
    hpgl::rtl::Install(*reader);
    // A plot file shows what it is in its first commands; the probe never reads on through a
    // whole (possibly inflated) file.
    reader->SetReadLimit(kProbePrefixBytes);
    // The read limit has to be set before this call, because OpenInput already fills the first
    // buffer. For a gzip file the limit counts the expanded bytes.
    if (!reader->OpenInput(path))
        return E_FAIL;
    const bool yes = strict ? reader->DetectStrict() : reader->DetectLenient();
    reader->CloseInput();
    return yes ? S_OK : E_FAIL;
}

HRESULT OpenHpglReader(ReaderContextPtr& context, CZuvezed* model)
{
    if (!model)
        return E_INVALIDARG;
    // The reader is given the address of the model's budget, so the model must outlive the reader.
    std::unique_ptr<myParser> reader(new (std::nothrow) myParser(model, &model->Budget()));
    if (!reader)
        return E_OUTOFMEMORY;
    hpgl::rtl::Install(*reader);
    // The context is assigned last; when an earlier step fails, the caller's pointer keeps its old
    // value.
    context = std::move(reader);
    return S_OK;
}

// Like the other setters, this needs an opened reader and must come before ReadHpglFile, which
// does the whole parse in one call.
HRESULT SetHpglHonourInputWindow(CReaderContext* context, int honour)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    r->SetHonourInputWindow(honour != 0);
    return S_OK;
}

HRESULT SetHpglLoadRasterImages(CReaderContext* context, int load)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    r->SetLoadRasterImages(load != 0);
    return S_OK;
}

HRESULT SetHpglFixedSpaceFont(CReaderContext* context, int fixedSpace)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    r->SetFixedSpaceDefault(fixedSpace != 0);
    return S_OK;
}

HRESULT SetHpglPageSize(CReaderContext* context, double widthMm, double heightMm)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    r->SetPageSizeMm(widthMm, heightMm);
    return S_OK;
}

HRESULT SetHpglDefaultPenWidth(CReaderContext* context, double widthMm)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    r->SetDefaultPenWidthMm(widthMm);
    return S_OK;
}

HRESULT ReadHpglFile(CReaderContext* context, const QString& path)
{
    myParser* r = Reader(context);
    // A reader created without a model, as the probe does, cannot load anything and is refused.
    if (!r || !r->Model())
        return E_INVALIDARG;
    if (!r->OpenInput(path))
        return E_FAIL;
    r->Parse();
    r->CloseInput();
    CParserInterface* model = r->Model();
    model->resolutionX = 1016;
    model->resolutionY = 1016;
    // The paper size is passed on only when the plot gave one, and before EndDocument completes
    // the model.
    if (r->m_bPlotSizeGiven)
        model->SetPaperSize(0, r->m_nPSWidth, r->m_nPSLength);
    model->EndDocument();
    return S_OK;
}

HRESULT GetHpglRotation(CReaderContext* context, int& rotation)
{
    myParser* r = Reader(context);
    if (!r)
        return E_INVALIDARG;
    rotation = r->m_nRotation;
    return S_OK;
}

HRESULT CloseHpglReader(ReaderContextPtr& context)
{
    if (!context)
        return E_INVALIDARG;
    // Leaves the pointer empty, so closing a second time returns E_INVALIDARG.
    context.reset();
    return S_OK;
}

} // namespace qx::readers
