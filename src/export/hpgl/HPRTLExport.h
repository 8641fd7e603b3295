// Plot files that carry each page as one HP RTL raster, for raster plotters: the page is drawn
// by the raster device and sent as a PCL raster block inside an HP-GL/2 plot. Output unit the
// raster resolution ("RasterDPI").
#pragma once

#include "export/raster/RasterExport.h"

class CHPRTLExport : public CRasterExport {
public:
    explicit CHPRTLExport(const qx::exporter::ExporterSettings& settings = {});

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    // The finished page goes out as its raster block, after a page advance when pages came
    // before it, and a fresh page starts.
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;

    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT PolyPolyline(const DPOINT* points, const int* counts, int polylineCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;

    // The raster block of the page: the pen to the anchor, the page turned for a landscape
    // sheet, the block. 1 (and only the pen move) for a depth the block cannot carry.
    HRESULT WriteRaster(const qx::PackedDib& page);

private:
    HRESULT WritePage();

    int m_bPortrait = 0;
    int m_nDpi = 200;
    // The rotation the plot was last told (RO), 0 after the header.
    int m_nRotation = 0;
    int m_nBlocksWritten = 0;
    bool m_bDrawnSinceNewPage = false;
};
