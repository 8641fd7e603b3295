// JPEG files: one page as a baseline colour JPEG, whatever depth the page is drawn at.
#pragma once

#include "export/raster/RasterExport.h"

class CJPEGExport : public CRasterExport {
public:
    explicit CJPEGExport(const qx::exporter::ExporterSettings& settings = {});

    // Creates the output privately and builds the page raster (an 8-bit setting draws at 24).
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    // Writes the file and gives it its name; E_FAIL, and no file, after any library error.
    HRESULT End() override;

protected:
    // The library's largest side, and the JFIF density is a 16-bit field.
    bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const override;
};
