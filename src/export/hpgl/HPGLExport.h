// Plot files in HP-GL/2: every page of a conversion in one file, each further page after a page
// advance. Output unit the plotter unit (1016 per inch), so coordinates are written as whole
// numbers; pictures travel as PCL raster blocks between the mode switches to PCL and back.
#pragma once

#include "export/Export.h"

#include <array>
#include <cstdint>
#include <string>

class CHPGLExport : public CExport {
public:
    static constexpr int kUnitsPerInch = 1016;

    // Takes "HPEnc" (encoded polylines) from the settings.
    explicit CHPGLExport(const qx::exporter::ExporterSettings& settings = {});
    explicit CHPGLExport(int encoded);

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit) override;
    HRESULT SelectPen(int pen) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;

    // One number of a PE command in 8-bit base 64, least significant digit first; the bytes.
    static int EncodeNumber(std::int32_t value, std::uint8_t* out);
    void WriteEncodedPolyline(const DPOINT* points, int count);

private:
    std::string EncodedPolyline(const DPOINT* points, int count) const;

    int m_nCurrentPen = 1;
    int m_nCurrentRop2 = 13;
    BYTE m_Red = 0, m_Green = 0, m_Blue = 0;
    // The width last set (plotter units), which a newly selected pen takes like the colour;
    // negative until one is set.
    double m_dWidth = -1.0;
    int m_bPortrait = 0;
    int m_bEncoded = 0;
    // The extent of the page the plotter was last told (x0, y0, x1, y1 in plotter units), and
    // whether a page advance came after it.
    std::array<int, 4> m_PageSize{};
    bool m_bPageAdvanced = false;
    // The user line types the plot file holds so far (the initialisation clears them).
    std::array<USERLINETYPE, kUserLineTypes> m_WrittenUserTypes{};
};

// The plot header the raster plot file shares: HP-GL/2 entered, the page size (height first)
// and the scaling points of the given extent in plotter units, pen 1.
std::string HpglPlotHeader(int x0, int y0, int x1, int y1);
// The part of it that sets up a page: its size, the scaling points and pen 1.
std::string HpglPageHeader(int x0, int y0, int x1, int y1);
// The page size (height first) and the scaling points alone.
std::string HpglPageSize(int x0, int y0, int x1, int y1);
