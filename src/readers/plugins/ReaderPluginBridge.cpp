// The CGM and DXF readers: bridges to the vector reader plug-ins, which draw into the model
// through its sink. The bridge owns the loaded library for the life of one reading and gives the
// plug-in its handle back on every call.
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/PluginLibrary.h"
#include "platform/PluginInterface.h"
#include "readers/plugins/PluginReaders.h"

#include <algorithm>
#include <memory>
#include <new>

namespace qx::readers {

namespace {

using namespace qx::plugins;
using qx::model::ReadFailure;

// Vector plug-ins draw in plotter units; the page's resolution is that of the units.
constexpr std::int32_t kPluginResolution = 1016;

class CReaderPluginBridge : public CReaderContext {
public:
    CReaderPluginBridge(CZuvezed* model, qx::PluginLibrary library)
        : m_model(model), m_library(std::move(library))
    {
    }
    // The handle goes back to the plug-in only when the plug-in gave one.
    ~CReaderPluginBridge() override
    {
        if (m_initialized)
            if (const auto terminate = m_library.ResolveFunction<olTerminateReaderFn>("olTerminateReader"))
                terminate(m_handle);
    }
    CReaderPluginBridge(const CReaderPluginBridge&) = delete;
    CReaderPluginBridge& operator=(const CReaderPluginBridge&) = delete;

    HRESULT Init()
    {
        const auto init = m_library.ResolveFunction<olInitReaderFn>("olInitReader");
        if (!init) {
            Fail(ReadFailure::Unsupported, m_library.ErrorString());
            return E_FAIL;
        }
        const HRESULT hr = init(&m_handle, m_model);
        m_initialized = SUCCEEDED(hr);
        if (!m_initialized)
            Fail(ReadFailure::Unsupported, QStringLiteral("the reader plug-in refused to start"));
        return hr;
    }

    // Calls an optional setter of the plug-in with its handle; a missing export is skipped.
    template <typename Function, typename... Args> void CallOptional(const char* name, Args... args)
    {
        if (m_initialized)
            if (const auto function = m_library.ResolveFunction<Function>(name))
                function(m_handle, args...);
    }

    // The plug-in draws the file as one page; the document is ended here, whatever it answered.
    // A plug-in may leave its own resolution in the sink: for CGM it stays (1016 is set before
    // the read), for DXF it is replaced afterwards.
    HRESULT Read(const QString& path, bool resolutionAfterRead)
    {
        if (!m_initialized)
            return E_FAIL;
        const auto read = m_library.ResolveFunction<olReadFileWFn>("olReadFileW");
        if (!read) {
            Fail(ReadFailure::Unsupported, m_library.ErrorString());
            return E_FAIL;
        }
        CParserInterface& sink = *m_model;
        if (!resolutionAfterRead)
            sink.resolutionX = sink.resolutionY = kPluginResolution;
        // A plug-in that counts what its drawing expands to refuses one that would pass the steps
        // the reading has left before it draws anything; each entity takes at least a step.
        const std::int64_t left = qx::model::WorkLeft(*m_model);
        if (left >= 0)
            CallOptional<olSetWorkLimitFn>("olSetWorkLimit", std::max<std::int64_t>(left, 1));
        const HRESULT hr = read(m_handle, PluginText(path));
        if (hr == kReadOverWork && left >= 0)
            qx::model::SpendWork(*m_model, left + 1);
        if (resolutionAfterRead)
            sink.resolutionX = sink.resolutionY = kPluginResolution;
        if (hr == kReadTruncated)
            Fail(ReadFailure::Truncated, QStringLiteral("the drawing ends early"));
        else if (hr == kReadOverBound)
            Fail(ReadFailure::OverBound, QStringLiteral("picture larger than the bitmap bound"));
        else if (hr == kReadOverCap)
            Fail(ReadFailure::OverBound,
                 QStringLiteral("more entities than are read (%1 kept from a file, %2 drawn with "
                                "inserts expanded); the rest is left out")
                     .arg(kDxfMaxEntities)
                     .arg(kDxfMaxDrawnEntities));
        sink.EndDocument();
        return hr;
    }

private:
    CZuvezed* m_model;
    qx::PluginLibrary m_library;
    void* m_handle = nullptr;
    bool m_initialized = false;
};

HRESULT OpenBridge(const char* pluginName, ReaderContextPtr& context, CZuvezed* model)
{
    if (!model)
        return E_INVALIDARG;
    qx::PluginLibrary library;
    if (!library.Load(QString::fromLatin1(pluginName)))
        return E_FAIL;
    CReaderPluginBridge* bridge = nullptr;
    try {
        auto made = std::make_unique<CReaderPluginBridge>(model, std::move(library));
        bridge = made.get();
        context = std::move(made);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return bridge->Init();
}

HRESULT ReadBridge(CReaderContext* context, const QString& path, bool resolutionAfterRead)
{
    auto* bridge = dynamic_cast<CReaderPluginBridge*>(context);
    return bridge ? bridge->Read(path, resolutionAfterRead) : E_FAIL;
}

// Each probe loads the library on its own and frees it again.
HRESULT ProbeBridge(const char* pluginName, const QString& path)
{
    qx::PluginLibrary library;
    if (!library.Load(QString::fromLatin1(pluginName)))
        return E_FAIL;
    const auto probe = library.ResolveFunction<olIsLoadableWFn>("olIsLoadableW");
    return probe ? probe(PluginText(path), 0) : E_FAIL;
}

// Both formats are read as one page.
HRESULT OnePage(int& pages)
{
    pages = 1;
    return S_OK;
}

} // namespace

HRESULT OpenCgmReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenBridge(kCgmPluginName, context, model);
}
HRESULT ReadCgmFile(CReaderContext* context, const QString& path)
{
    return ReadBridge(context, path, false);
}
HRESULT GetCgmInfo(const QString&, int& pages)
{
    return OnePage(pages);
}
HRESULT CloseCgmReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}
HRESULT IsCgmLoadable(const QString& path)
{
    return ProbeBridge(kCgmPluginName, path);
}

HRESULT OpenDxfReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenBridge(kDxfPluginName, context, model);
}

HRESULT SetDxfUnit(CReaderContext* context, int unit)
{
    auto* bridge = dynamic_cast<CReaderPluginBridge*>(context);
    if (!bridge)
        return E_INVALIDARG;
    bridge->CallOptional<olSetUnitFn>("olSetUnit", static_cast<std::int32_t>(unit));
    return S_OK;
}

HRESULT SetDxfFontFolder(CReaderContext* context, const QString& folder)
{
    auto* bridge = dynamic_cast<CReaderPluginBridge*>(context);
    if (!bridge)
        return E_INVALIDARG;
    bridge->CallOptional<olSetFontFolderWFn>("olSetFontFolderW", PluginText(folder));
    return S_OK;
}

HRESULT ReadDxfFile(CReaderContext* context, const QString& path)
{
    return ReadBridge(context, path, true);
}
HRESULT GetDxfInfo(const QString&, int& pages)
{
    return OnePage(pages);
}
HRESULT CloseDxfReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}
HRESULT IsDxfLoadable(const QString& path)
{
    return ProbeBridge(kDxfPluginName, path);
}

qx::model::READERENTRIES CgmReaderRow()
{
    return qx::model::WholeFileRow<IsCgmLoadable, OpenCgmReader, ReadCgmFile, GetCgmInfo, CloseCgmReader>();
}

qx::model::READERENTRIES DxfReaderRow()
{
    auto r = qx::model::WholeFileRow<IsDxfLoadable, OpenDxfReader, ReadDxfFile, GetDxfInfo, CloseDxfReader>();
    r.configure = [](CReaderContext* c, const CZuvezed& model) {
        SetDxfUnit(c, model.GetDxfUnit());
        if (!model.GetDxfFontFolder().isEmpty())
            SetDxfFontFolder(c, model.GetDxfFontFolder());
    };
    return r;
}

qx::model::READERENTRIES Jpeg2000ReaderRow()
{
    return qx::model::WholeFileRow<IsJpeg2000Loadable, OpenJpeg2000Reader, ReadJpeg2000File, GetJpeg2000Info,
                                   CloseJpeg2000Reader>();
}

} // namespace qx::readers
