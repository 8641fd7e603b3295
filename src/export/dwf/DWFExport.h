// The DWF writer: all pages of a conversion in one DWF 6 package, each page a section whose
// graphics are a W2D stream in 1/1000 inch, with a PNG thumbnail when the replay lends one.
// Dashed lines are cut into solid pieces here; texts and polypolylines are not written.
#pragma once

#include "export/Export.h"
#include "export/dwf/DwfPackage.h"
#include "export/dwf/W2dWriter.h"

#include <array>
#include <cstdint>
#include <memory>

class CDWFExport : public CExport {
public:
    static constexpr int kUnitsPerInch = 1000;
    static constexpr int kMaxDashElements = 32;

    explicit CDWFExport(const qx::exporter::ExporterSettings& settings = {});
    ~CDWFExport() override;

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;

    HRESULT DrawPolyline(const DPOINT* points, int count);
    void DashMoveTo(std::int32_t x, std::int32_t y);
    void DashLineTo(std::int32_t x, std::int32_t y);

    const char* ConversionNote() const override;

    // Metric paper (millimetres) or inches; the program's setting unless a caller fixes it.
    void SetMetric(bool metric) { m_bMetric = metric; }

private:
    void OpenStream();
    void Segment(W2dPoint from, W2dPoint to);

    CW2dWriter m_W2d;
    bool m_bDashing = false;
    std::array<std::int32_t, kMaxDashElements> m_Dash{};
    int m_nDashCount = 0;
    int m_nMerge = 13;
    double m_dX0 = 0, m_dY0 = 0, m_dX1 = 0, m_dY1 = 0;
    int m_nDashIndex = 0;
    std::int64_t m_nDashLeft = 0;
    W2dPoint m_DashPoint{0, 0};
    W2dPoint m_DashStart{0, 0};
    int m_nPagesStored = 0;
    bool m_bMetric = true;
    bool m_bFailed = false;
    std::unique_ptr<CDwfPackage> m_pPackage;
};
