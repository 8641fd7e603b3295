#include "export/raster/JPEG2000Export.h"

#include "platform/PluginInterface.h"
#include "readers/plugins/PluginReaders.h"

CJPEG2000Export::CJPEG2000Export(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
}

HRESULT CJPEG2000Export::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (!m_Module.Load(QString::fromLatin1(qx::plugins::kJpeg2000PluginName)))
        return E_FAIL;
    // The page is always colour; the output depth stays the setting's, so only the pictures
    // drawn into the page are dithered when it asks for fewer bits.
    if (FAILED(BeginRasterFile(path, pageCount, x0, y0, x1, y1, {24, RasterBitsSetting(), false, false}))) {
        m_Module.Unload();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CJPEG2000Export::End()
{
    qx::PackedDib page;
    if (const HRESULT hr = TakePage(page); FAILED(hr)) {
        m_Module.Unload();
        return hr;
    }
    using namespace qx::plugins;
    if (const auto setRate = m_Module.ResolveFunction<olSetCompressionRateFn>("olSetCompressionRate"))
        setRate(ExportSettings().jpeg2000Level);
    HRESULT result = E_FAIL;
    if (const auto write = m_Module.ResolveFunction<olWriteImageFn>("olWriteImage")) {
        // The plug-in writes the output's private file; it takes its name below.
        const QString target = Output().TempPath();
        result = write(qx::readers::PluginText(target), &page, GetUnitsPerInch(), GetUnitsPerInch());
    }
    m_Module.Unload();
    page = qx::PackedDib();
    if (FAILED(result)) {
        Output().Discard();
        return result;
    }
    return Output().Commit();
}
