/*
 * Turns device calls into lines of text kept in call order. The overrides format their arguments
 * and hand them to Record, which stores the line, copies it to the output file if one is being
 * written, and picks the answer: S_OK or a result set with FailOn. Begin opens the file and
 * restarts the page count, NewPage advances it, and End lets the base class finish the file. A
 * call is stored before its answer is chosen, so a failing one still leaves its line.
 */
#include "support/RecordingExport.h"

#include "platform/Format.h"

#include <QFile>

namespace {

// The count is written even when points is null: two points give "2: 0.00,0.00 90.00,45.00", a
// null array with count 2 gives "2:".
std::string Points(const DPOINT* points, int count)
{
    std::string s = std::to_string(count);
    s += ':';
    for (int i = 0; points && i < count; ++i)
        s += qx::CFormat(" %.2f,%.2f", points[i].x, points[i].y);
    return s;
}

std::string Counts(const int* counts, int n)
{
    std::string s = "[";
    for (int i = 0; counts && i < n; ++i)
        s += (i ? "," : "") + std::to_string(counts[i]);
    return s + "]";
}

} // namespace

CRecordingExport::CRecordingExport(int unitsPerInch)
{
    m_nUnitsPerInch = unitsPerInch;
}

std::vector<std::string> CRecordingExport::CallsOf(std::initializer_list<std::string> ops) const
{
    std::vector<std::string> out;
    for (const std::string& c : m_Calls) {
        // Names are compared whole, so "Text" does not pick up "TextOut". In a line without
        // arguments find gives npos and substr returns the whole line. A name passed twice returns
        // its lines twice.
        const std::string op = c.substr(0, c.find(' '));
        for (const std::string& o : ops)
            if (op == o)
                out.push_back(c);
    }
    return out;
}

std::string CRecordingExport::Text() const
{
    std::string s;
    for (const std::string& c : m_Calls)
        s += c + '\n';
    return s;
}

HRESULT CRecordingExport::Record(const std::string& operation, const std::string& arguments)
{
    m_Calls.push_back(arguments.empty() ? operation : operation + ' ' + arguments);
    if (m_bWriteFile && OutputStream())
        WriteOutput(m_Calls.back() + '\n');
    // With fromPage 1, calls made before the first NewPage has been counted answer S_OK and later
    // ones the set result. The operation name has to match exactly.
    const auto it = m_Failures.find(operation);
    return it == m_Failures.end() || m_nPagesEnded < it->second.fromPage ? S_OK : it->second.result;
}

HRESULT CRecordingExport::Begin(const QString& path, double x0, double y0, double x1, double y1,
                                int pageCount)
{
    if (m_bWriteFile) {
        // The file is opened before Record runs so that the Begin line reaches it too. If opening
        // fails, Begin returns without recording a line.
        Output().Discard();
        if (FAILED(Output().Open(path)))
            return E_FAIL;
    }
    SetOutput(path, pageCount);
    // fromPage counts within one document; lines and failures set earlier stay in force.
    m_nPagesEnded = 0;
    return Record("Begin", QFile::encodeName(path).toStdString() +
                               qx::CFormat(" %.2f %.2f %.2f %.2f %d", x0, y0, x1, y1, pageCount));
}

HRESULT CRecordingExport::End()
{
    // The End line has to be written before the base End finishes the file. The first failure is
    // the one returned: Record's, then OutputFailure's, then the base End's.
    HRESULT hr = Record("End", "");
    if (SUCCEEDED(hr) && FAILED(OutputFailure()))
        hr = OutputFailure();
    if (m_bWriteFile) {
        const HRESULT committed = CExport::End();
        if (SUCCEEDED(hr))
            hr = committed;
    }
    return hr;
}

HRESULT CRecordingExport::NewPage()
{
    const HRESULT hr =
        Record("NewPage", GetThumbnail() ? qx::CFormat("thumbnail=%zu", GetThumbnailSize()) : std::string());
    // Counted after Record, so a NewPage failure with fromPage 1 spares the first NewPage and hits
    // the second. A failed NewPage counts as well.
    ++m_nPagesEnded;
    return hr;
}

HRESULT CRecordingExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    return Record("SetPageExtent", qx::CFormat("%.2f %.2f %.2f %.2f", x0, y0, x1, y1));
}

HRESULT CRecordingExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    return Record("SetColor", qx::CFormat("%d %d %d", red, green, blue));
}

HRESULT CRecordingExport::SetLineWidth(double width)
{
    return Record("SetLineWidth", qx::CFormat("%.2f", width));
}

HRESULT CRecordingExport::SetRop2(int rop2)
{
    return Record("SetRop2", std::to_string(rop2));
}

HRESULT CRecordingExport::SetLineType(int lineType)
{
    return Record("SetLineType", std::to_string(lineType));
}

HRESULT CRecordingExport::SelectPen(int pen)
{
    return Record("SelectPen", std::to_string(pen));
}
HRESULT CRecordingExport::SetLayer(int layer)
{
    return Record("SetLayer", std::to_string(layer));
}

HRESULT CRecordingExport::SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth,
                                  int patternHeight, const BYTE* patternBits)
{
    // The base class gets the fill too, but the answer is Record's. Colours print as COLORREF
    // values, blue byte first, so pure red is 0000FF. Of the pattern bits only their presence is
    // recorded.
    CExport::SetFill(on, background, foreground, patternWidth, patternHeight, patternBits);
    return Record("SetFill", qx::CFormat("%d %06X %06X %d %d %s", on, background, foreground, patternWidth,
                                         patternHeight, patternBits ? "bits" : "null"));
}

HRESULT CRecordingExport::Line(double x1, double y1, double x2, double y2)
{
    return Record("Line", qx::CFormat("%.2f %.2f %.2f %.2f", x1, y1, x2, y2));
}

HRESULT CRecordingExport::Polyline(const DPOINT* points, int count)
{
    return Record("Polyline", Points(points, count));
}

HRESULT CRecordingExport::Polygon(const DPOINT* points, int count)
{
    return Record("Polygon", Points(points, count));
}

HRESULT CRecordingExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    const HRESULT hr = Record("Circle", qx::CFormat("%.2f %.2f %.2f %d", cx, cy, radius, filled));
    return m_bDecomposeArcs ? CExport::Circle(cx, cy, radius, filled) : hr;
}

HRESULT CRecordingExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    return Record("Rectangle", qx::CFormat("%.2f %.2f %.2f %.2f %d", x1, y1, x2, y2, filled));
}

HRESULT CRecordingExport::Arc(double cx, double cy, double radius, double start, double sweep)
{
    // Angles get four decimals, coordinates and radius two.
    const HRESULT hr = Record("Arc", qx::CFormat("%.2f %.2f %.2f %.4f %.4f", cx, cy, radius, start, sweep));
    return m_bDecomposeArcs ? CExport::Arc(cx, cy, radius, start, sweep) : hr;
}

HRESULT CRecordingExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    // The vertices of all polygons lie in one array, so its length is the sum of the counts: {4,
    // 3} gives "[4,3] 7:" and seven pairs. Null counts give "[] 0:" and no point is read.
    int total = 0;
    for (int i = 0; counts && i < polygonCount; ++i)
        total += counts[i];
    return Record("PolyPolygon", Counts(counts, polygonCount) + ' ' + Points(points, total));
}

HRESULT CRecordingExport::PolyPolyline(const DPOINT* points, const int* counts, int polylineCount)
{
    int total = 0;
    for (int i = 0; counts && i < polylineCount; ++i)
        total += counts[i];
    return Record("PolyPolyline", Counts(counts, polylineCount) + ' ' + Points(points, total));
}

HRESULT CRecordingExport::Image(double x1, double y1, double x2, double y2, const BYTE* dib,
                                std::size_t dibSize, DWORD rop, int transparent)
{
    // Keeps a copy that outlives the caller's buffer. A null dib empties it, so an earlier image
    // does not linger.
    m_LastImage.assign(dib, dib ? dib + dibSize : dib);
    std::string size = "none";
    // BITMAPINFOHEADER has width and height as 4-byte fields at offsets 4 and 8, so 12 bytes must
    // be there. Bytes 40 01 00 00 read as 320; the values are signed, so a top-down image shows a
    // negative height.
    if (dib && dibSize >= 12) {
        const auto le32 = [dib](int o) {
            return std::int32_t(dib[o] | dib[o + 1] << 8 | dib[o + 2] << 16 | dib[o + 3] << 24);
        };
        size = qx::CFormat("%dx%d", le32(4), le32(8));
    }
    return Record("Image", qx::CFormat("%.2f %.2f %.2f %.2f %s %zu %06X %d", x1, y1, x2, y2, size.c_str(),
                                       dibSize, rop, transparent));
}

HRESULT CRecordingExport::Text(double x, double y, double width, double height, double angle,
                               const char* text, int origin)
{
    return Record("Text", qx::CFormat("%.2f %.2f %.2f %.2f %.4f \"%s\" %d", x, y, width, height, angle,
                                      text ? text : "", origin));
}

HRESULT CRecordingExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    CExport::SetLineAttributes(lineEnd, lineJoin, miterLimit);
    return Record("SetLineAttributes", qx::CFormat("%d %d %d", lineEnd, lineJoin, miterLimit));
}

HRESULT CRecordingExport::SetFillMode(int mode)
{
    return Record("SetFillMode", std::to_string(mode));
}

HRESULT CRecordingExport::SetFont(const LOGFONTW* font)
{
    // Fonts that differ in anything but height and escapement give the same line.
    return Record("SetFont",
                  font ? qx::CFormat("%d %d", font->lfHeight, font->lfEscapement) : std::string("null"));
}

HRESULT CRecordingExport::TextOut(double x, double y, const char* text)
{
    return Record("TextOut", qx::CFormat("%.2f %.2f \"%s\"", x, y, text ? text : ""));
}
