/*
 * Turns drawing calls into DXF group code and value lines and hands them to the output at once,
 * keeping no list of entities. Begin has to run first: it writes the header, maps pens to layers
 * and then writes the layer table that depends on the map. The entity methods use the colour,
 * width, layer and line type left by the base class's setters, so a setter affects only what is
 * drawn after it. Added layer records and entities draw their handles from one running counter,
 * which keeps them distinct. End appends the closing text.
 */
#include "export/dxf/DXFExport.h"

#include "export/dxf/DXFFixedText.h"
#include "platform/Format.h"

#include <numbers>

namespace {

// Ordered by line type number: SetLineType(1) picks "DOT" and SetLineType(8) "DASHDOTDASHDOT", so
// the order may not change.
constexpr std::array<const char*, 8> kLineTypeNames = {
    "DOT", "DASH", "LONGDASH", "DASHDOT", "LONGDASHDASH", "LONGDASHDASHDASH", "DASHDOTDOT", "DASHDOTDASHDOT",
};

// The colour index of white: a filled white polygon is paper, not drawing, when asked so.
constexpr int kWhiteIndex = 7;

constexpr const char* kHatchTail = " 75\n  0\n 76\n  1\n 98\n  1\n 10\n0.0000\n 20\n0.0000\n";

} // namespace

CDXFExport::CDXFExport(const qx::exporter::ExporterSettings& settings)
    : CDXFExport(settings.metric, settings.acadIgnoreWhite, settings.dxfMText)
{
}

CDXFExport::CDXFExport(int metric, int ignoreWhiteAreas, int textMode)
    : CDXFExportBase(metric, kLineTypeNames), m_bIgnoreWhite(ignoreWhiteAreas)
{
    // Inherited from above CDXFExportBase, so it cannot stand in the initialiser list.
    m_bTextMode = textMode;
}

void CDXFExport::WriteGroupString(int code, std::string_view text)
{
    // The explicit length is needed because a string_view need not end in a null. A line end
    // inside the text would end the group early.
    Write(qx::CFormat("%3d\n%.*s\n", code, int(text.size()), text.data()));
}

void CDXFExport::WriteGroupInt(int code, int value)
{
    Write(qx::CFormat("%3d\n%d\n", code, value));
}

void CDXFExport::WriteGroupReal(int code, double value)
{
    Write(qx::CFormat("%3d\n", code) + Real(value) + "\n");
}

void CDXFExport::WriteGroupHex(int code, std::uint32_t value)
{
    Write(qx::CFormat("%3d\n%X\n", code, unsigned(value)));
}

void CDXFExport::WriteHandle(int code)
{
    WriteGroupHex(code, m_nHandle++);
}

HRESULT CDXFExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    // ExtentVariables expects output units, while the entity methods take inches and scale for
    // themselves. In metric an x1 of 10 becomes 254.
    x0 = Scale(x0);
    y0 = Scale(y0);
    x1 = Scale(x1);
    y1 = Scale(y1);

    WriteGroupString(0, "SECTION");
    WriteGroupString(2, "HEADER");
    WriteGroupString(9, "$ACADVER");
    WriteGroupString(1, "AC1015");
    WriteGroupString(9, "$ACADMAINTVER");
    WriteGroupString(70, "   20");
    WriteGroupString(9, "$DWGCODEPAGE");
    WriteGroupString(3, "ANSI_1252");

    std::string out =
        "  9\n$INSBASE\n" + RealGroup(" 10", 0.0) + RealGroup(" 20", 0.0) + RealGroup(" 30", 0.0);
    out += ExtentVariables(x0, y0, x1, y1);
    Write(out);

    // Entities name their layer by number. The fixed table defines "0" and "1"; every further
    // layer is added at the table's end so that no entity names a layer the file lacks.
    const int layers = BuildLayerMap();
    // Five used pens give layers 0 to 4, so extra is 3 and the loop below adds 2, 3 and 4. The
    // count is written ahead of the records and must agree with them.
    const int extra = layers > 2 ? layers - 2 : 0;
    Write(qx::exporter::kDxfFixedHead);
    Write(qx::CFormat(" 70\r\n%6d\r\n", qx::exporter::kDxfFixedLayerCount + extra));
    Write(qx::exporter::kDxfFixedLayers);
    // These records use the entities' handle counter: on a new object three extra layers take 196
    // to 198 (hexadecimal) and the first entity gets 199.
    for (int n = 2; n < layers; ++n)
        Write(qx::CFormat("  0\r\nLAYER\r\n  5\r\n%X\r\n330\r\n2\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\n"
                          "AcDbLayerTableRecord\r\n  2\r\n%d\r\n 70\r\n     0\r\n 62\r\n     7\r\n  6\r\n"
                          "Continuous\r\n370\r\n    -3\r\n390\r\nF\r\n",
                          unsigned(m_nHandle++), n));
    Write(qx::exporter::kDxfFixedTail);
    return S_OK;
}

HRESULT CDXFExport::End()
{
    if (OutputStream())
        Write(qx::exporter::kDxfFixedTrailer);
    return CExport::End();
}

std::string CDXFExport::EntityHead(std::string_view type)
{
    // Each call uses up a handle and its group 0 starts a new entity, so call it once per entity
    // and put the result first.
    return qx::CFormat("  0\n%.*s\n 62\n%d\n 5\n%X\n", int(type.size()), type.data(), m_nColorIndex,
                       unsigned(m_nHandle++));
}

HRESULT CDXFExport::Line(double x1, double y1, double x2, double y2)
{
    std::string out = EntityHead("LINE") + "100\nAcDbEntity\n";
    // The pen width travels as the line's thickness.
    if (m_dLineWidth != 0.0)
        out += RealGroup(" 39", m_dLineWidth);
    out += LayerAndLineType() + "100\nAcDbLine\n";
    out += RealGroup(" 10", Scale(x1)) + RealGroup(" 20", Scale(y1));
    out += RealGroup(" 11", Scale(x2)) + RealGroup(" 21", Scale(y2));
    Write(out);
    return S_OK;
}

HRESULT CDXFExport::Polyline(const DPOINT* points, int count)
{
    std::string out = EntityHead("LWPOLYLINE") + "100\nAcDbEntity\n" + LayerAndLineType();
    // SetLineWidth has already scaled the width; scaling it again would make it 25.4 times too
    // wide in metric.
    if (m_dLineWidth != 0.0)
        out += RealGroup(" 43", m_dLineWidth);
    // The count must equal the vertices that follow. No closed flag is written, so a closed shape
    // has to repeat its first point at the end.
    out += qx::CFormat("100\nAcDbPolyline\n 90\n  %d\n", count);
    for (int i = 0; i < count; ++i)
        out += RealGroup(" 10", Scale(points[i].x)) + RealGroup(" 20", Scale(points[i].y));
    Write(out);
    return S_OK;
}

std::string CDXFExport::HatchHead(int paths)
{
    std::string out = EntityHead("HATCH") + "100\nAcDbEntity\n" + LayerAndLineType() + "100\nAcDbHatch\n";
    out += RealGroup(" 10", 0.0) + RealGroup(" 20", 0.0);
    out += RealGroup(" 210", 0.0) + RealGroup(" 220", 0.0) + RealGroup(" 230", 1.0);
    // A solid fill without links to boundary objects. Group 91 announces how many HatchPath
    // results the caller appends before kHatchTail.
    out += qx::CFormat(" 2\nSOLID\n 70\n1\n 71\n0\n 91\n%d\n", paths);
    return out;
}

std::string CDXFExport::HatchPath(const DPOINT* points, int count, int pathType, double scale)
{
    // The boundary joins consecutive points; it is closed when the caller repeats the first.
    const int edges = count > 1 ? count - 1 : 0;
    // The callers' path types lack the polyline bit, so the boundary is a list of edges and group
    // 93 must give their number. A square passed as five points, the last equal to the first, has
    // four; a single point has none.
    std::string out = qx::CFormat(" 92\n%d\n 93\n%d\n", pathType, edges);
    for (int i = 0; i < edges; ++i) {
        out += " 72\n1\n";
        out += RealGroup(" 10", points[i].x * scale) + RealGroup(" 20", points[i].y * scale);
        out += RealGroup(" 11", points[i + 1].x * scale) + RealGroup(" 21", points[i + 1].y * scale);
    }
    out += " 97\n  0\n";
    return out;
}

HRESULT CDXFExport::Polygon(const DPOINT* points, int count)
{
    if (m_bIgnoreWhite && m_nColorIndex == kWhiteIndex)
        return S_OK;
    std::string out = HatchHead(1);
    // HatchPath is static and cannot see the unit setting, so it gets the factor: 25.4 in metric,
    // otherwise 1.
    out += HatchPath(points, count, 1, Scale(1.0));
    out += kHatchTail;
    Write(out);
    // The outline follows as a polyline of its own.
    return Polyline(points, count);
}

HRESULT CDXFExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (polygonCount <= 0)
        return S_OK;
    // All rings share one hatch, so that under hatch style 0 in the tail a ring inside another can
    // leave a hole.
    std::string out = HatchHead(polygonCount);
    for (int ring = 0; ring < polygonCount; ++ring) {
        // The first ring is the external path, the others outermost paths inside it.
        out += HatchPath(points, counts[ring], ring == 0 ? 1 : 16, Scale(1.0));
        // The rings lie end to end: with counts {5, 4} the second starts at points[5].
        points += counts[ring];
    }
    out += kHatchTail;
    Write(out);
    return S_OK;
}

HRESULT CDXFExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    if (!filled) {
        std::string out =
            EntityHead("CIRCLE") + "100\nAcDbEntity\n" + LayerAndLineType() + "100\nAcDbCircle\n";
        out += RealGroup(" 10", Scale(cx)) + RealGroup(" 20", Scale(cy)) + RealGroup(" 40", Scale(radius));
        Write(out);
        return S_OK;
    }
    // A disc is a closed ring of two half circles around the centre at half the radius, as wide
    // as the radius.
    constexpr std::string_view crlf = "\r\n";
    // For radius 2 at (10, 5), left is 9 and right is 11. The path has radius 1 and width 2, so it
    // covers everything from the centre out to 2.
    const double r = Scale(radius);
    const double left = Scale(cx) - r / 2.0;
    const double right = Scale(cx) + r / 2.0;
    const double y = Scale(cy);
    // Built by hand because EntityHead ends its lines with LF; the handle still comes from the
    // same counter.
    std::string out =
        qx::CFormat("  0\r\nLWPOLYLINE\r\n 62\r\n%d\r\n 5\r\n%X\r\n100\r\nAcDbEntity\r\n 8\r\n%d\r\n",
                    m_nColorIndex, unsigned(m_nHandle++), m_nCurrentLayer);
    if (m_pLineTypeName)
        out += qx::CFormat(" 6\r\n%s\r\n", m_pLineTypeName);
    out += "100\r\nAcDbPolyline\r\n 90\r\n  3\r\n";
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 bends the segment to the next
    // vertex into a half circle. The last vertex only returns to the start and needs none.
    auto vertex = [&](double x, bool bulge) {
        out += RealGroup(" 10", x, crlf) + RealGroup(" 20", y, crlf);
        if (bulge)
            out += " 42\r\n1.0\r\n";
        out += RealGroup(" 40", r, crlf) + RealGroup(" 41", r, crlf);
    };
    vertex(left, true);
    vertex(right, true);
    vertex(left, false);
    Write(out);
    return S_OK;
}

HRESULT CDXFExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (!filled) {
        return RectangleOutline(x1, y1, x2, y2);
    }
    std::string out = EntityHead("SOLID") + "100\nAcDbEntity\n" + qx::CFormat(" 8\n%d\n", m_nCurrentLayer);
    out += "100\nAcDbTrace\n";
    out += SolidCorners(x1, y1, x2, y2);
    Write(out);
    return S_OK;
}

HRESULT CDXFExport::Arc(double cx, double cy, double radius, double start, double sweep)
{
    double from = 0.0, to = 0.0;
    ArcAngles(start, sweep, from, to);
    std::string out = EntityHead("ARC") + "100\nAcDbEntity\n" + LayerAndLineType() + "100\nAcDbCircle\n";
    out += RealGroup(" 10", Scale(cx)) + RealGroup(" 20", Scale(cy)) + RealGroup(" 40", Scale(radius));
    out += "100\nAcDbArc\n" + RealGroup(" 50", from) + RealGroup(" 51", to);
    Write(out);
    return S_OK;
}

std::string CDXFExport::MTextValue(std::string_view text)
{
    // One pass over the input, so the backslashes added here are not escaped again: "a {b}"
    // becomes "a\~\{b\}".
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            out += "\\~";
        } else if (c == '\\' || c == '{' || c == '}') {
            // Format codes and groups of MTEXT: a label's own backslash or brace is shown as written.
            out += '\\';
            out += c;
        } else if (c == '^') {
            // A caret followed by a character is a control character; a caret and a blank is a caret.
            out += "^ ";
        } else if (c == '\r' || c == '\n') {
            // A raw line end would end the group; CR LF is one paragraph break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\P";
        } else {
            out += c;
        }
    }
    return out;
}

HRESULT CDXFExport::Text(double x, double y, double, double height, double angle, const char* text,
                         int origin)
{
    constexpr double kDegree = std::numbers::pi / 180.0;
    WriteGroupString(0, "MTEXT");
    WriteGroupInt(62, m_nColorIndex);
    WriteHandle(5);
    WriteGroupString(100, "AcDbEntity");
    WriteGroupString(100, "AcDbMText");
    WriteGroupInt(8, m_nCurrentLayer);
    if (m_pLineTypeName)
        WriteGroupString(6, m_pLineTypeName);
    WriteGroupReal(10, Scale(x));
    WriteGroupReal(20, Scale(y));
    WriteGroupReal(30, 0.0);
    WriteGroupReal(40, Scale(height));
    WriteGroupReal(41, 0.0);
    // The bytes are already in the file's code page (ANSI_1252). A value longer than one group
    // holds goes out in leading pieces of group 3, never cutting an escape in two.
    std::string value = MTextValue(text ? std::string_view(text) : std::string_view());
    std::size_t at = 0;
    // A value of exactly 250 bytes still fits in group 1; one of 251 sends 250 or 249 ahead.
    while (value.size() - at > kMaxGroupText) {
        std::size_t piece = kMaxGroupText;
        // MTextValue puts a blank after each caret, so this caret's blank would land in the next
        // piece. Stepping back keeps the two together.
        if (value[at + piece - 1] == '^') {
            --piece;
        } else if (value[at + piece - 1] == '\\') {
            // Backslashes pair up from the left, as no piece starts inside an escape. Two at the
            // end are a finished pair and stay; with three, the last one opens an escape and moves
            // to the next piece.
            std::size_t backslashes = 0;
            for (std::size_t k = at + piece; k > at && value[k - 1] == '\\'; --k)
                ++backslashes;
            if (backslashes % 2 == 1)
                --piece;
        }
        WriteGroupString(3, std::string_view(value).substr(at, piece));
        at += piece;
    }
    // The last piece closes the value and is written even when the text is null or empty.
    WriteGroupString(1, std::string_view(value).substr(at));
    // Written unchanged as the attachment point, so the caller must use DXF's numbering.
    WriteGroupInt(71, origin);
    WriteGroupInt(72, 1);
    WriteGroupReal(50, angle / kDegree);
    return S_OK;
}
