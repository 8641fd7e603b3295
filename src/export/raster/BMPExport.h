// Windows bitmap files: one page, uncompressed, at the raster output depth (1, 4, 8 or 24 bits).
#pragma once

#include "export/raster/RasterExport.h"

class CBMPExport : public CRasterExport {
public:
    explicit CBMPExport(const qx::exporter::ExporterSettings& settings = {});

    // Creates the output privately and builds the page raster; no file name appears before End.
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    // Writes the file and gives it its name.
    HRESULT End() override;

protected:
    // The file size field is 32 bits wide.
    bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const override;

private:
    // The depth of the setting, without the black-and-white rule; a page of the same size is kept.
    PageVariant Variant() const;
};
