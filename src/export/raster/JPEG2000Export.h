// JPEG 2000 files: one page drawn in 24 bits and handed to the JPEG 2000 plug-in, which codes
// it. The plug-in is loaded for the length of one export; without it no file is begun.
#pragma once

#include "export/raster/RasterExport.h"
#include "platform/PluginLibrary.h"

class CJPEG2000Export : public CRasterExport {
public:
    explicit CJPEG2000Export(const qx::exporter::ExporterSettings& settings = {});

    // Loads the plug-in, creates the output privately and builds the 24-bit page raster; every
    // failure is E_FAIL and leaves no file.
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    // Gives the plug-in the rate of the settings and the page; its result is the result here.
    // The file takes its name only when the plug-in wrote it.
    HRESULT End() override;

private:
    qx::PluginLibrary m_Module;
};
