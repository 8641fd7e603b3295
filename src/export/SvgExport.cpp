/*
 * Writes one page as SVG elements, keeping colour, dash, opacity, line ends and width as state
 * that AppendStyleTail puts into each drawn element. Begin has to run first, because it opens the
 * target and stores the page height from which y is turned over. WriteText sends the text to the
 * output or, when compressing, to a scratch file that End packs into the output. The drawing
 * methods return S_OK even when a write failed, so the result of End decides whether the file was
 * made.
 */
#include "export/SvgExport.h"

#include "export/ZlibEngine.h"
#include "platform/Format.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace {

// Dash fragments of the fixed line types 0-8; anything else draws solid.
constexpr const char* kDashOfLineType[9] = {
    "stroke-dasharray:1,4;fill:none;",
    "stroke-dasharray:1,4;fill:none;",
    "stroke-dasharray:8;fill:none;",
    "stroke-dasharray:8;fill:none;",
    "stroke-dasharray:8,4,1,3;fill:none;",
    "stroke-dasharray:8,4,4,4;fill:none;",
    "stroke-dasharray:8,4,4,4,4,4;fill:none;",
    "stroke-dasharray:8,4,1,4,1,4;fill:none;",
    "stroke-dasharray:8,4,1,4,4,4,1,4;fill:none;",
};

} // namespace

CSvgExport::CSvgExport(const qx::exporter::ExporterSettings& settings) : CSvgExport(settings.svgCompression)
{
}

CSvgExport::CSvgExport(int compress) : m_bCompress(compress)
{
    m_nUnitsPerInch = kUnitsPerInch;
}

CSvgExport::~CSvgExport() = default;

void CSvgExport::WriteText(std::string_view text)
{
    if (m_bCompress) {
        // The failure is kept for End, as WriteText has no result of its own.
        if (!m_Scratch.Write(QByteArray(text.data(), qsizetype(text.size()))))
            m_bScratchFailed = true;
    } else {
        WriteOutput(text);
    }
}

HRESULT CSvgExport::Begin(const QString& path, double, double, double x1, double y1, int pageCount)
{
    if (m_bCompress) {
        m_bScratchFailed = false;
        m_Scratch = qx::TempFile::Create(QStringLiteral("svg"));
        if (m_Scratch.isNull())
            return E_FAIL;
    } else {
        // Open fails while a file is still open, so an unfinished one from an earlier Begin is
        // dropped first.
        Output().Discard();
        if (FAILED(Output().Open(path)))
            return E_FAIL;
    }
    SetOutput(path, pageCount);
    WriteText("<?xml version=\"1.0\" standalone=\"no\"?>\r\n");
    WriteText("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"    "
              "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\r\n");
    WriteText(qx::CFormat("<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\""
                          " preserveAspectRatio=\"xMinYMin\" viewBox=\"0 0 %2.2f %2.2f\">\r\n",
                          x1, y1));
    // These apply to the whole group; a join set by SetLineAttributes stands in an element's own
    // style and takes precedence. The even-odd rule is what lets PolyPolygon cut holes.
    WriteText("<g stroke-linejoin=\"round\" fill-rule=\"evenodd\">\r\n");
    m_dPageHeight = y1;
    return S_OK;
}

HRESULT CSvgExport::End()
{
    if (!m_bCompress) {
        if (!Output().IsOpen())
            return E_FAIL;
        WriteText("</g>\r\n</svg>\r\n");
        return CExport::End();
    }

    if (m_Scratch.isNull())
        return E_FAIL;
    WriteText("</g>\r\n</svg>\r\n");
    // Closing comes first, so that buffered text is in the scratch file before it is opened again
    // for reading.
    const bool written = m_Scratch.Close() && !m_bScratchFailed && SUCCEEDED(OutputFailure());
    std::FILE* input = written ? std::fopen(QFile::encodeName(m_Scratch.Path()).constData(), "rb") : nullptr;
    HRESULT hr = E_FAIL;
    if (input && SUCCEEDED(Output().Open(GetOutputPath()))) {
        ZlibEngine engine;
        if (engine.CompressToGzip(input, Output().Stream()) == Z_OK)
            hr = Output().Commit();
    }
    if (input)
        std::fclose(input);
    // After a successful Commit there is nothing left to discard; on the failing paths this
    // removes the unfinished output.
    Output().Discard();
    m_Scratch.Remove();
    return hr;
}

HRESULT CSvgExport::NewPage()
{
    return S_OK;
}
HRESULT CSvgExport::SelectPen(int)
{
    return S_OK;
}

HRESULT CSvgExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    // Colours change often in a plot with many pens; "#RRGGBB" without the printf family.
    constexpr char kHex[] = "0123456789ABCDEF";
    m_strColor = {'#',
                  kHex[red >> 4],
                  kHex[red & 15],
                  kHex[green >> 4],
                  kHex[green & 15],
                  kHex[blue >> 4],
                  kHex[blue & 15]};
    return S_OK;
}

HRESULT CSvgExport::SetLineWidth(double width)
{
    // Widths below one unit are raised to 1, so WidthText, which cuts the fraction off, does not
    // turn them into 0: 0.4 becomes 1, while 2.9 is written as 2.
    m_dStrokeWidth = width < 1.0 ? 1.0 : width;
    return S_OK;
}

HRESULT CSvgExport::SetRop2(int rop2)
{
    if (rop2 == R2_MASKPEN)
        m_strOpacity = "opacity:0.90;";
    else if (rop2 == R2_COPYPEN)
        m_strOpacity.clear();
    return S_OK;
}

HRESULT CSvgExport::SetLineType(int lineType)
{
    // A dash from DrawingDash comes before the fixed table, even for types 0 to 8; with neither,
    // the empty fragment draws solid.
    int elements[USERLINETYPE::kMaxElements];
    const int n = DrawingDash(lineType, elements);
    if (n > 0)
        m_strDash = "stroke-dasharray:" + DashText(elements, n, ',') + ";fill:none;";
    else if (lineType >= 0 && lineType <= 8)
        m_strDash = kDashOfLineType[lineType];
    else
        m_strDash.clear();
    return S_OK;
}

int CSvgExport::WidthText() const
{
    // A width beyond int is no real pen; clamp instead of overflowing the conversion.
    const double w = std::trunc(m_dStrokeWidth);
    return w >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(w);
}

HRESULT CSvgExport::Line(double x1, double y1, double x2, double y2)
{
    // A plot is mostly single lines: their text is built without the printf family, whose format
    // parsing and locale switch cost more than the rest of the export together.
    const double h = m_dPageHeight;
    std::string line = "<line x1=\"";
    qx::AppendFixed(line, x1, 2);
    line += "\" y1=\"";
    qx::AppendFixed(line, h - y1, 2);
    line += "\" x2=\"";
    qx::AppendFixed(line, x2, 2);
    line += "\" y2=\"";
    qx::AppendFixed(line, h - y2, 2);
    line += "\" style=\"stroke:";
    AppendStyleTail(line, m_strDash);
    WriteText(line);
    return S_OK;
}

HRESULT CSvgExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    // Ends and joins as the drawing asks; until it asks, the viewer's own stay.
    CExport::SetLineAttributes(lineEnd, lineJoin, miterLimit);
    m_strEnds = "stroke-linecap:";
    m_strEnds += GetLineCap() == kCapFlat ? "butt" : GetLineCap() == kCapSquare ? "square" : "round";
    m_strEnds += ";stroke-linejoin:";
    m_strEnds += GetLineJoin() == kJoinMiter ? "miter" : GetLineJoin() == kJoinBevel ? "bevel" : "round";
    m_strEnds += ';';
    return S_OK;
}

// The caller must have ended the text with "stroke:" inside an open style attribute; the tail
// begins with the bare colour and closes both attribute and element.
void CSvgExport::AppendStyleTail(std::string& out, std::string_view dash) const
{
    out += m_strColor;
    out += ';';
    out += dash;
    out += m_strEnds;
    out += m_strOpacity;
    out += "stroke-width:";
    qx::AppendInt(out, WidthText());
    out += "\"/>\r\n";
}

// Needs at least one point, since points[0] is read at once; the callers see to that. The start is
// absolute, the rest are steps: with page height 100, (10,20) and (13,25) give "M10.00,80.00 l3,-5
// ", or "l3.00,-5.00 " when the decimals stay.
void CSvgExport::AppendPath(std::string& out, const DPOINT* points, int count, bool dropZeroDecimals) const
{
    const double h = m_dPageHeight;
    out += 'M';
    qx::AppendFixed(out, points[0].x, 2);
    out += ',';
    qx::AppendFixed(out, h - points[0].y, 2);
    out += " l";
    // Every number has two decimals, so ".00" can only be a whole number's decimals.
    const auto step = [&out, dropZeroDecimals](double d) {
        qx::AppendFixed(out, d, 2);
        if (dropZeroDecimals && out.ends_with(".00"))
            out.resize(out.size() - 3);
    };
    for (int i = 1; i < count; ++i) {
        step(points[i].x - points[i - 1].x);
        out += ',';
        step((h - points[i].y) - (h - points[i - 1].y));
        out += ' ';
    }
}

HRESULT CSvgExport::Polyline(const DPOINT* points, int count)
{
    if (!points || count <= 0)
        return S_OK;
    std::string path = "<path d=\"";
    AppendPath(path, points, count, true);
    path += "\" style=\"fill:none;stroke:";
    AppendStyleTail(path, m_strDash);
    WriteText(path);
    return S_OK;
}

HRESULT CSvgExport::Polygon(const DPOINT* points, int count)
{
    if (!points || count <= 0)
        return S_OK;
    std::string path = "<path d=\"";
    AppendPath(path, points, count, true);
    path += "z";
    path += "\" style=\"fill:";
    path += m_strColor;
    path += ";stroke:";
    // No dash is passed: the dash fragments carry fill:none, which would come after the fill
    // colour in the style and override it.
    AppendStyleTail(path, {});
    WriteText(path);
    return S_OK;
}

HRESULT CSvgExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    // The fifth corner repeats the first because Polyline does not close its path.
    const DPOINT corners[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    return filled ? Polygon(corners, 5) : Polyline(corners, 5);
}

HRESULT CSvgExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount <= 0)
        return S_OK;
    // All outlines share one path, since the even-odd rule works within a path: an outline inside
    // another becomes a hole, while separate paths would be painted over each other.
    std::string path = "<path d=\"";
    const DPOINT* p = points;
    for (int j = 0; j < polygonCount; ++j) {
        // A skipped outline has no points in the array, so p stays: counts 4, 0, 3 start their
        // outlines at points 0 and 4.
        if (counts[j] <= 0)
            continue;
        AppendPath(path, p, counts[j], false);
        path += "z ";
        p += counts[j];
    }
    path += "\" style=\"fill:";
    path += m_strColor;
    path += ";stroke:";
    AppendStyleTail(path, {});
    WriteText(path);
    return S_OK;
}

// Images are left out without an error, as DropsImages announces.
HRESULT CSvgExport::Image(double, double, double, double, const BYTE*, std::size_t, DWORD, int)
{
    return S_OK;
}
