// Paintbrush PCX files: one page, run-length coded, at 1, 4, 8 bits or as three 8-bit planes.
#pragma once

#include "export/raster/RasterExport.h"

#include <string>

class CPCXExport : public CRasterExport {
public:
    explicit CPCXExport(const qx::exporter::ExporterSettings& settings = {});

    // Creates the output privately and builds the page raster (black and white only on 1-bit
    // pages).
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;

    // Appends one row or plane in the file's run-length code: runs of up to 63 equal bytes as a
    // count byte 0xC0 + n and the byte; a single byte below 0xC0 stands for itself.
    static void WriteRleRow(const BYTE* row, std::size_t length, std::string& out);

protected:
    // Sizes, bytes per line and the resolution are 16-bit header fields.
    bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const override;
};
