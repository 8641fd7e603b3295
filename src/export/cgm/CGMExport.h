// One page as a binary Computer Graphics Metafile. Output unit 1/300 inch: coordinates become the
// metafile's integer VDC. The whole metafile is built in memory and written at End; colours are
// indices into a 256-entry table of the export palette.
#pragma once

#include "export/Export.h"
#include "export/cgm/CgmWriter.h"

#include <memory>

class CCGMExport : public CExport {
public:
    bool DropsImages() const override { return true; }
    static constexpr int kUnitsPerInch = 300;
    // The largest VDC value of 16-bit integer precision.
    static constexpr int kMaxVdc = 32767;

    CCGMExport();
    ~CCGMExport() override;

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;

    // Every coordinate and width is divided by this so that a page too large for 16-bit VDC
    // keeps its shape; 1 for pages that fit.
    int GetScaleDivisor() const { return m_nDivisor; }
    const CGMWRITER* Writer() const { return m_pWriter.get(); }

private:
    // A coordinate or width in VDC: divided for large pages, truncated toward zero.
    int Vdc(double v) const;
    // The same, clamped to what a 16-bit VDC holds, for point lists, which are not range-checked.
    int VdcPoint(double v) const;
    bool ToPoints(const DPOINT* points, int count);

    std::unique_ptr<CGMWRITER> m_pWriter;
    std::vector<CGMPOINT> m_Points;
    int m_nDivisor = 1;
};
