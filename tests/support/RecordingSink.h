// A drawing sink that writes one text line per call, for tests that check which calls a reader
// makes. Format: the operation name, then its arguments separated by single blanks, numbers in
// the C locale:
//   ints            %d                     "Line 0 0 100 50"
//   doubles         %.6g                   "Arc 0 0 100 0 1.5708"
//   colours         as ints                "SetPenColor 255"
//   point arrays    count, then x,y pairs   "Polyline 3 0,0 10,0 10,10"
//   PolyPolygon     polygon count, the counts in brackets, then the points
//                                          "PolyPolygon 2 [3 3] 0,0 1,0 1,1 5,5 6,5 6,6"
//   texts           in double quotes, UTF-8; '"', '\' and control characters escaped as \" \\ \xHH
//   byte data       length, then lower-case hex without blanks   "DefineFillPattern 1 8 8 8 ff00ff00ff00ff00"
//   bitmaps         the DIB as WxHxBPP (rows as stored, negative for top-down) or "null", then
//                   rop and transparent    "Bitmap 0 0 3386 1693 1000x500x24 13369376 0"
// Every operation answers 0, except Progress after CancelAt (E_FAIL from that percentage on).
#pragma once

#include "model/ParserInterface.h"
#include "platform/PackedDib.h"

#include <string>
#include <vector>

namespace qx::test {

class RecordingSink : public CParserInterface {
public:
    RecordingSink() = default;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // All lines joined with '\n'.
    std::string Text() const;
    // The lines that start with the operation name.
    std::vector<std::string> LinesOf(const std::string& operation) const;
    void Clear() { m_lines.clear(); }
    // Progress answers E_FAIL for every percentage at or above this one.
    void CancelAt(int percent) { m_cancelAt = percent; }
    // Bitmaps handed over, in order (the sink keeps them).
    const std::vector<qx::PackedDib>& Bitmaps() const { return m_bitmaps; }

    HRESULT Line(int x1, int y1, int x2, int y2) override;
    HRESULT Rectangle(int x1, int y1, int x2, int y2) override;
    HRESULT FilledRectangle(int x1, int y1, int x2, int y2) override;
    HRESULT Circle(int cx, int cy, int radius) override;
    HRESULT Arc(int cx, int cy, int radius, double start, double sweep) override;
    HRESULT SetPenColor(int color) override;
    HRESULT SetPenWidth(int width) override;
    HRESULT SetLineType(int type, int length) override;
    HRESULT SelectPen(int pen) override;
    HRESULT PolyPolygon(const POINT* points, const int* counts, int polygonCount) override;
    HRESULT Polyline(int count, const POINT* points) override;
    HRESULT Polygon(int count, const POINT* points) override;
    HRESULT Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop, int transparent) override;
    HRESULT CompressedBitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                             int transparent) override;
    HRESULT SetFillType(int type, int option1, int option2) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetAnchorCorner(int x, int y) override;
    HRESULT DefineFillPattern(int index, int width, int height, int length, const BYTE* data) override;
    HRESULT DefineFillPatternEx(int index, int width, int height, int bitsPerPixel, int length,
                                const BYTE* data) override;
    HRESULT SetLineAttributes(int cap, int join, int miterLimit) override;
    HRESULT DefineUserLineType(int index, int count, const int* elements) override;
    HRESULT SetFillMode(int winding) override;
    HRESULT Progress(int percent) override;
    HRESULT NewPage() override;
    HRESULT EndDocument() override;
    HRESULT EndPage(int page) override;
    HRESULT SetPageCount(int count) override;
    HRESULT BeginText(const char* text, int length, int x, int y, double angle, double width, double height,
                      int origin) override;
    HRESULT EndText() override;
    HRESULT SetPageDescription(int page, const char16_t* description) override;
    HRESULT SetPaperSize(int page, int width, int height) override;
    HRESULT SetDocumentNote(const char16_t* note) override;
    HRESULT SetPagePropertyDouble(int page, const char16_t* key, double value) override;
    HRESULT SetPagePropertyInt(int page, const char16_t* key, int value) override;
    HRESULT SetPagePropertyString(int page, const char16_t* key, const char16_t* value) override;

private:
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    std::string BitmapLine(const char* op, int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                           int transparent);

    std::vector<std::string> m_lines;
    std::vector<qx::PackedDib> m_bitmaps;
    int m_cancelAt = 1 << 30;
};

// Quoted, escaped text as the sink writes it (exposed for tests of other sinks and dumps).
std::string QuoteText(const std::string& utf8);
std::string QuoteWide(const char16_t* text);
std::string PointList(int count, const POINT* points);

} // namespace qx::test
