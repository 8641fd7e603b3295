// One page as Encapsulated PostScript: a DSC header, a small dictionary of drawing procedures, and
// one line of PostScript per drawing call. Output unit the point; PostScript's origin is the page's
// lower-left corner, so coordinates go out unchanged. Lines end with LF.
#pragma once

#include "export/Export.h"

class CEPSExport : public CExport {
public:
    bool DropsImages() const override { return true; }
    static constexpr int kUnitsPerInch = 72;

    CEPSExport();

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT SetFillMode(int mode) override;

    void WriteProlog();
    void WritePageSetup();
    // Near-background colours would vanish on the page; they become the background's complement.
    // 1 when the colour was changed.
    int AdjustColor(BYTE& red, BYTE& green, BYTE& blue) const;

private:
    void WritePoints(const DPOINT* points, int count, const char* procedure);

    COLORREF m_crPaper = 0xFFFFFF;
    // 1 even-odd, 2 non-zero winding: how the rings of one fill combine.
    int m_nFillMode = 1;
};
