// Markup as a RedlineXML document, the markup exchange format of an outside CAD viewer family.
// Not a page format of the exporter factory: the view's markup export creates this device, begins
// it with a zero page extent, lets the markup container export one page's elements into it and
// ends it. Every drawn object becomes a Style element followed by a Polyline or Text element in
// the document's Objects list. Output units are 1/1000 inch, written as millimetres; the y axis
// is not turned.
#pragma once

#include "export/Export.h"

#include <string>

class CRMLExport : public CExport {
public:
    static constexpr int kUnitsPerInch = 1000;
    // Millimetres per output unit.
    static constexpr double kMillimetresPerUnit = 25.4 / kUnitsPerInch;

    CRMLExport();

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override { return S_OK; }
    HRESULT SetRop2(int) override { return S_OK; }
    HRESULT SetLineType(int) override { return S_OK; }
    HRESULT SelectPen(int) override { return S_OK; }
    HRESULT Image(double, double, double, double, const BYTE*, std::size_t, DWORD, int) override
    {
        return S_OK;
    }
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT SetFont(const LOGFONTW* font) override;
    // The text arrives in the ANSI code page.
    HRESULT TextOut(double x, double y, const char* text) override;

    // 1 when (x, y) lies inside the polygon by the even-odd rule.
    static int IsInsidePolygon(int count, const DPOINT* points, double x, double y)
    {
        return qx::exporter::IsInsidePolygon(count, points, x, y);
    }

    COLORREF GetColor() const { return m_crColor; }

    // A text's extent and ascent in output units as the font layer measures them, the font taken
    // at escapement 0.
    struct TextExtent {
        int cx = 0;
        int cy = 0;
        int ascent = 0;
    };
    static TextExtent MeasureText(const LOGFONTW& font, const QString& text);

private:
    void WritePointList(const DPOINT* points, int count, bool close);

    LOGFONTW m_Font;
    double m_dLineWeight = 0.0;
    COLORREF m_crColor = 0;
};

namespace qx::exporter {

// The namespace URNs of the document's root, in the order the root names them.
struct RedlineNamespace {
    const char* attribute;
    const char* urn;
};
extern const RedlineNamespace RedlineNamespaces[4];

} // namespace qx::exporter
