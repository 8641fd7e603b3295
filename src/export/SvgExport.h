// One page as an SVG 1.1 document, optionally gzip-compressed. Output unit 1/90 inch; only the y
// axis is turned over, since SVG counts y downwards. The writer has no text, images or pens of its
// own: text arrives as the strokes the replay emits.
#pragma once

#include "export/Export.h"
#include "platform/TempFile.h"

#include <string>

class CSvgExport : public CExport {
public:
    bool DropsImages() const override { return true; }
    static constexpr int kUnitsPerInch = 90;

    // Takes the compression switch from the settings.
    explicit CSvgExport(const qx::exporter::ExporterSettings& settings = {});
    explicit CSvgExport(int compress);
    ~CSvgExport() override;

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit) override;
    HRESULT SelectPen(int pen) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;

    // Writes ASCII text to the open document.
    void WriteText(std::string_view text);

private:
    // "M x,y l" and the relative steps of one outline.
    void AppendPath(std::string& out, const DPOINT* points, int count, bool dropZeroDecimals) const;
    // "#RRGGBB;", the dash fragment, the opacity and the stroke width that end an element.
    void AppendStyleTail(std::string& out, std::string_view dash) const;
    int WidthText() const;

    double m_dStrokeWidth = 1.0;
    std::string m_strColor;
    std::string m_strDash;
    std::string m_strOpacity;
    // Line ends and joins the drawing asked for, as style text; empty until it asks.
    std::string m_strEnds;
    double m_dPageHeight = 0.0;
    int m_bCompress = 0;
    // The uncompressed document while compressing.
    qx::TempFile m_Scratch;
    bool m_bScratchFailed = false;
};
