// What the two metafile writers share: a page replayed into metafile records exactly as it would
// be drawn on a device, with one pen and one solid brush at a time made from the current colour,
// y turned over so that the page's lower-left origin becomes the picture's upper-left one.
// Output unit 1/300 inch.
#pragma once

#include "export/Export.h"
#include "platform/MetafileRecorder.h"

#include <functional>
#include <memory>
#include <vector>

class CMetafileExportBase : public CExport {
public:
    static constexpr int kUnitsPerInch = 300;

    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetFillMode(int mode) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;

    // The colour pens and brushes are made of: near the white background it becomes black when
    // the adjustment is on.
    COLORREF AdjustColor(COLORREF colour) const;
    int GetPenStyle() const { return m_nPenStyle; }
    int GetPenWidth() const { return m_nPenWidth; }

protected:
    explicit CMetafileExportBase(const qx::exporter::ExporterSettings& settings = {});

    // Starts recording into the given recorder with the first pen and brush of the colour as it
    // stands (unadjusted), keeping the page extent for the y turn.
    void StartRecording(std::unique_ptr<qx::MetafileRecorder> recorder, double x0, double y0, double x1,
                        double y1);
    // Gives the pen and brush up and hands out the finished records.
    std::vector<std::uint8_t> FinishRecording();
    // Coordinates in the recorder's unit; the placeable metafile divides large pages.
    void SetDivisor(int divisor) { m_nDivisor = divisor; }
    int Divisor() const { return m_nDivisor; }
    int X(double x) const;
    int Y(double y) const;
    qx::MetafileRecorder* Recorder() const { return m_pRecorder.get(); }
    double PageX0() const { return m_dPage[0]; }
    double PageY0() const { return m_dPage[1]; }
    double PageX1() const { return m_dPage[2]; }
    double PageY1() const { return m_dPage[3]; }

private:
    void UpdatePen(bool adjust = true);
    void UpdateBrush(bool adjust = true);
    bool ToPoints(const DPOINT* points, std::size_t count);
    void WithFill(BYTE filled, const std::function<void()>& draw);
    // The transparent path: the picture stretched onto a white work bitmap, recorded with white
    // left out. Negative when the format has no such record or the bitmap cannot be made.
    HRESULT TransparentImage(int left, int top, int width, int height, const BYTE* dib, std::size_t dibSize,
                             DWORD rop);

    std::unique_ptr<qx::MetafileRecorder> m_pRecorder;
    std::uint32_t m_hPen = 0;
    std::uint32_t m_hBrush = 0;
    int m_nPenWidth = 0;
    int m_nPenStyle = 0;
    COLORREF m_crColor = 0;
    COLORREF m_crPaper = 0xFFFFFF;
    double m_dPage[4] = {};
    int m_nDivisor = 1;
    std::vector<POINT> m_Points;
};
