// One page as a Release 12 DXF file: header extents, a viewport, eleven line types, a text style,
// one layer per used pen, and LINE, SOLID, CIRCLE, ARC and POLYLINE entities. Texts, images and
// fills other than rectangles are not written. Every line ends with a line feed.
#pragma once

#include "export/dxf/DXFExportBase.h"

class CDXF_R12_Export : public CDXFExportBase {
public:
    // Takes the unit from the "Metric" setting.
    explicit CDXF_R12_Export(const qx::exporter::ExporterSettings& settings = {});
    explicit CDXF_R12_Export(int metric);

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT Arc(double cx, double cy, double radius, double start, double sweep) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;

private:
    // "  0\n<type>\n 62\n<colour>\n".
    std::string EntityHead(std::string_view type) const;
    HRESULT WritePolyline(const DPOINT* points, int count, std::string_view flags);
};
