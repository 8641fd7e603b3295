// One page as an extended Gerber (RS-274X) photoplot: round apertures of the page's line widths,
// regions for filled shapes, and holes cleared with clear polarity. The aperture list stands in
// the header, so the drawing goes to a private body file first and is copied behind the header at
// the end. Output unit 1/10000 inch, the coordinate format the header declares.
#pragma once

#include "export/Export.h"
#include "platform/TempFile.h"

#include <array>
#include <string>

class CGerberExport : public CExport {
public:
    bool DropsImages() const override { return true; }
    static constexpr int kUnitsPerInch = 10000;
    static constexpr int kMaxApertures = 1000;
    // D codes below 10 are commands; apertures start here.
    static constexpr int kFirstDCode = 10;

    CGerberExport();

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT SetLineWidth(double width) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;

    // 1 when (x, y) lies inside the polygon by the even-odd rule.
    static int IsInsidePolygon(int count, const DPOINT* points, double x, double y)
    {
        return qx::exporter::IsInsidePolygon(count, points, x, y);
    }

    int GetApertureCount() const { return m_nApertures; }

private:
    void WriteBody(const std::string& text);

    std::array<int, kMaxApertures> m_Apertures{};
    int m_nApertures = 0;
    int m_nCurrentAperture = -1;
    qx::TempFile m_Body;
    bool m_bBodyFailed = false;
};
