// An output device that writes one text line per call, for tests that check which calls a
// replay or a markup export makes ("SetColor 255 0 0", "Line 0.00 0.00 90.00 45.00"). Numbers
// are written with two decimals in the C locale. Circle and Arc are recorded as they arrive and,
// when asked, also drawn as chords through the base device. Asked to, it also writes its lines
// into the file that Begin names, which takes its name only when End succeeds, as a writer's does.
#pragma once

#include "export/Export.h"

#include <map>
#include <string>
#include <vector>

class CRecordingExport : public CExport {
public:
    explicit CRecordingExport(int unitsPerInch = 1016);

    // The device kind the replay asks about.
    void SetMultiPage(int on) { m_bMultiPage = on; }
    void SetRaster(int on) { m_bRaster = on; }
    void SetTextMode(int on) { m_bTextMode = on; }
    void SetWantsThumbnail(int on) { m_bWantsThumbnail = on; }
    void SetMarkupExport(int on) { m_bMarkupExport = on; }
    void SetUnitsPerInch(int units) { m_nUnitsPerInch = units; }
    // Circle and Arc also go through the base chords (Polyline / Polygon lines follow).
    void SetDecomposeArcs(bool on) { m_bDecomposeArcs = on; }
    // Every call of the named operation answers result from then on; with fromPage, only once
    // that many pages have been ended by NewPage (1: from the second page on).
    void FailOn(const std::string& operation, HRESULT result, int fromPage = 0)
    {
        m_Failures[operation] = {result, fromPage};
    }
    // Begin opens the output file and every call line goes into it.
    void SetWriteFile(bool on) { m_bWriteFile = on; }

    const std::vector<std::string>& Calls() const { return m_Calls; }
    // The lines whose operation name is one of the given ones.
    std::vector<std::string> CallsOf(std::initializer_list<std::string> operations) const;
    // All lines joined with '\n'.
    std::string Text() const;
    void Clear() { m_Calls.clear(); }
    // The packed DIB of the last Image call.
    const std::vector<BYTE>& LastImage() const { return m_LastImage; }

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SelectPen(int pen) override;
    HRESULT SetLayer(int layer) override;
    HRESULT SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth, int patternHeight,
                    const BYTE* patternBits) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT Arc(double cx, double cy, double radius, double start, double sweep) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT PolyPolyline(const DPOINT* points, const int* counts, int polylineCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;
    HRESULT Text(double x, double y, double width, double height, double angle, const char* text,
                 int origin) override;
    HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit) override;
    HRESULT SetFillMode(int mode) override;
    HRESULT SetFont(const LOGFONTW* font) override;
    HRESULT TextOut(double x, double y, const char* text) override;

private:
    HRESULT Record(const std::string& operation, const std::string& arguments);

    std::vector<std::string> m_Calls;
    struct Failure {
        HRESULT result;
        int fromPage;
    };
    std::map<std::string, Failure> m_Failures;
    int m_nPagesEnded = 0;
    bool m_bDecomposeArcs = false;
    bool m_bWriteFile = false;
    std::vector<BYTE> m_LastImage;
};
