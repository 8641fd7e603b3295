// CALS Type 1 raster files: a 2048-byte text header of sixteen 128-byte records, then one
// bilevel page coded as Group 4.
#pragma once

#include "export/raster/RasterExport.h"

#include <string>

class CCalsExport : public CRasterExport {
public:
    static constexpr int kHeaderSize = 2048;
    static constexpr int kRecordSize = 128;

    explicit CCalsExport(const qx::exporter::ExporterSettings& settings = {});

    // Creates the output privately and builds the 1-bit page raster.
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    HRESULT End() override;

    // The header for a page of this size and resolution.
    static std::string BuildHeader(int width, int height, int dpi);

protected:
    // The pixel counts take six digits, the density four.
    bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const override;

private:
    // Always one bit: every pen draws ink, only white stays paper.
    static constexpr PageVariant kVariant{1, 1, true, false};
};
