// The HPGL reader as the load sees it: forwards the reader's output slots to a drawing sink,
// applies the frame offset that FR sets to every y coordinate, and maps HP merge values of raster
// images to raster operations. It is also the reader context that the entry points pass around.
#pragma once

#include "readers/ReaderEntryPoints.h"
#include "readers/hpgl/HPGLRead.h"
#include "readers/hpgl/HpglHelpers.h"

class CParserInterface;

class myParser : public HPGLRead, public qx::model::CReaderContext {
public:
    // A null model gives the format probe's reader: it draws nothing and never cancels.
    explicit myParser(CParserInterface* model = nullptr, qx::model::CMemoryBudget* budget = nullptr)
        : m_pModel(model), m_pBudget(budget)
    {
    }

    void SetLoadRasterImages(bool on) { m_nLoadRaster = on ? 1 : 0; }
    CParserInterface* Model() const { return m_pModel; }
    int YOffset() const { return m_nYOffset; }

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FilledRectangle(int x1, int y1, int x2, int y2) override;
    void Circle(int cx, int cy, int r) override;
    void PolyPolygon(const POINT* points, const int* counts, int n) override;
    void Polyline(int n, const POINT* points) override;
    void Polygon(int n, const POINT* points) override;
    int Arc(int cx, int cy, int r, double start, double sweep) override;
    int Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib& dib, int rop, int transparent) override;
    int WantRasterImages() override { return m_nLoadRaster; }
    qx::model::CMemoryBudget* MemoryBudget() override { return m_pBudget; }
    void SetAnchorCorner(int x, int y) override;
    void SetFillType(int type, int option1, int option2) override;
    void SetLineType(int type, int patternLength) override;
    void SelectPen(int pen) override;
    void SetPenWidth(int width) override;
    void SetPenColor(COLORREF color) override;
    void SetRop2(int rop2) override;
    void NewPage() override;
    int Progress(int step) override;
    void SetFrameOffset(int y) override;
    void BeginText(const char* text, int length, int x, int y, double angle, double width, double height,
                   int anchor) override;
    void EndText() override;
    void DefineFillPattern(int id, int width, int height, int length, const BYTE* data) override;
    void DefineFillPatternEx(int id, int width, int height, int encoding, int length,
                             const BYTE* data) override;
    void SetLineAttributes(int cap, int join, int miterLimit) override;
    void DefineUserLineType(int index, int count, const int* elements) override;
    void SetFillMode(int mode) override;
    void ReadFailed(qx::model::ReadFailure cause, const char* text) override;

private:
    // A record the display list could not take: it is out of memory, and the rest of the file
    // is lost with it.
    void Recorded(HRESULT hr);
    int Y(int y) const { return m_nYOffset ? hpgl::AddCoord(y, m_nYOffset) : y; }
    // The points with the frame offset added, or the caller's array when there is none.
    const POINT* Shifted(const POINT* points, int n);

    CParserInterface* m_pModel = nullptr;
    qx::model::CMemoryBudget* m_pBudget = nullptr;
    int m_nYOffset = 0;
    int m_nLoadRaster = 1;
    std::vector<POINT> m_shifted;
};
