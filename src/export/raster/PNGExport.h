// Portable Network Graphics files: one page, palette images at 1, 4 and 8 bits, 8-bit RGB at 24.
#pragma once

#include "export/raster/RasterExport.h"

class CPNGExport : public CRasterExport {
public:
    explicit CPNGExport(const qx::exporter::ExporterSettings& settings = {});

    // Creates the output privately and builds the page raster (black and white only on 1-bit
    // pages).
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    // Writes the file and gives it its name; E_FAIL, and no file, after any library error.
    HRESULT End() override;

protected:
    bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const override;
};
