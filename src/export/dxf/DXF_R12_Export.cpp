/*
 * Writes a page in the older Release 12 form of DXF, whose entities here carry neither handles nor
 * subclass markers. Begin collects the header and all tables in one string, writes it in one go
 * and leaves the ENTITIES section open. The drawing methods then append to that section, using the
 * state set through the base class, and End closes it. Open and closed outlines share
 * WritePolyline and differ only in the flag group they pass.
 */
#include "export/dxf/DXF_R12_Export.h"

#include "platform/Format.h"

namespace {

// Line types 1 to 8 in order. Entities refer to a line type by name, so each name here needs a row
// in kLineTypeTable.
constexpr std::array<const char*, 8> kLineTypeNames = {
    "DOTTED",       "DASHED",           "LONGDASH",   "DASHDOT",
    "LONGDASHDASH", "LONGDASHDASHDASH", "DASHDOTDOT", "DASHDOTDASHDOT",
};

// The line-type table: name, flags, description, pattern length and elements, written as they
// stand here.
struct LineTypeRow {
    const char* name;
    int flags;
    const char* description;
    // The sum of the elements without their signs, a positive one being a dash and a negative one
    // a gap: DASHDOT has 0.15 + 0.10 + 0.05 + 0.10 = 0.40. Change both together.
    const char* length;
    std::initializer_list<const char*> elements;
};

const LineTypeRow kLineTypeTable[] = {
    {"BYLAYER", 0, "", "0.0", {}},
    {"BYBLOCK", 0, "", "0.0", {}},
    {"DOTTED", 64, ". . . . . . . . . . . . . . . .", "0.20", {"0.05", "-0.15"}},
    {"CONTINUOUS", 64, "Solid", "0.0", {}},
    {"DASHED", 64, "__  __  __  __  __  __  __  __", "0.30", {"0.15", "-0.15"}},
    {"LONGDASH", 64, "___  ___  ___  ___  ___  ___  ___", "0.30", {"0.20", "-0.10"}},
    {"DASHDOT", 64, "__ . __ . __ . __ . __ . __ , __", "0.40", {"0.15", "-0.10", "0.05", "-0.10"}},
    {"LONGDASHDASH", 64, "__ _ __ _ __ _ __ _ __ _ __ _ __", "0.65", {"0.30", "-0.10", "0.15", "-0.10"}},
    {"LONGDASHDASHDASH",
     64,
     "__ _ _ __ _ _ __ _ _ __ _ _ __ _ _ __",
     "0.75",
     {"0.30", "-0.05", "0.15", "-0.05", "0.15", "-0.05"}},
    {"DASHDOTDOT",
     64,
     "__ .. __ .. __ .. __ .. __ .. __",
     "0.55",
     {"0.30", "-0.05", "0.05", "-0.05", "0.05", "-0.05"}},
    {"DASHDOTDASHDOT",
     64,
     "__ . _ . __ . _ . __ . _ . __ . _",
     "0.70",
     {"0.30", "-0.05", "0.05", "-0.05", "0.10", "-0.05", "0.05", "-0.05"}},
};

constexpr const char* kViewportFixedCentre =
    " 13\n0.0\n 23\n0.0\n 14\n1.0\n 24\n1.0\n 15\n0.0\n 25\n0.0\n 16\n0.0\n 26\n0.0\n 36\n1.0\n"
    " 17\n0.0\n 27\n0.0\n 37\n0.0\n";
// Also ends the VPORT table, so nothing more of the viewport may follow it.
constexpr const char* kViewportFixedTail =
    " 42\n50.0\n 43\n0.0\n 44\n0.0\n 50\n0.0\n 51\n0.0\n 71\n0\n 72\n100\n 73\n1\n 74\n1\n 75\n0\n 76\n0\n"
    " 77\n0\n 78\n0\n  0\nENDTAB\n";
// The empty line after group 4 is that group's value; dropping it would shift all later code and
// value pairs.
constexpr const char* kStyleTable =
    "  0\nTABLE\n  2\nSTYLE\n 70\n1\n0\nSTYLE\n  2\nSTANDARD\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n"
    " 42\n0.2\n  3\ntxt\n  4\n\n  0\nENDTAB\n";

} // namespace

CDXF_R12_Export::CDXF_R12_Export(const qx::exporter::ExporterSettings& settings)
    : CDXF_R12_Export(settings.metric)
{
}

CDXF_R12_Export::CDXF_R12_Export(int metric) : CDXFExportBase(metric, kLineTypeNames) {}

HRESULT CDXF_R12_Export::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    x0 = Scale(x0);
    y0 = Scale(y0);
    x1 = Scale(x1);
    y1 = Scale(y1);

    std::string out = "  0\nSECTION\n  2\nHEADER\n";
    out += ExtentVariables(x0, y0, x1, y1);
    out += "  0\nENDSEC\n";

    out += "0\nSECTION\n2\nTABLES\n";
    out +=
        "  0\nTABLE\n  2\nVPORT\n 70\n2\n0\nVPORT\n  2\n*ACTIVE\n 70\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n";
    // The view centre, for a page that starts at the origin: 11 by 8.5 inches gives 5.5 and 4.25,
    // and below a height of 8.5 and a ratio of 1.2941.
    out += RealGroup(" 12", x1 / 2.0) + RealGroup(" 22", y1 / 2.0);
    out += kViewportFixedCentre;
    // A page without height has no aspect ratio; a square one keeps the viewport readable.
    out += RealGroup(" 40", y1) + RealGroup(" 41", y1 != 0.0 ? x1 / y1 : 1.0);
    out += kViewportFixedTail;

    out += "  0\nTABLE\n  2\nVIEW\n 70\n0\n  0\nENDTAB\n  0\nTABLE\n  2\nUCS\n 70\n0\n  0\nENDTAB\n";

    out += "  0\nTABLE\n  2\nLTYPE\n 70\n0\n";
    // Group 73 is taken from the element list itself, so it matches the group 49 lines that
    // follow.
    for (const LineTypeRow& row : kLineTypeTable) {
        out += qx::CFormat("  0\nLTYPE\n  2\n%s\n 70\n%d\n  3\n%s\n 72\n65\n 73\n%d\n 40\n%s\n", row.name,
                           row.flags, row.description, int(row.elements.size()), row.length);
        for (const char* element : row.elements)
            out += qx::CFormat(" 49\n%s\n", element);
    }
    out += "  0\nENDTAB\n";
    out += kStyleTable;

    // Each layer record ends with the "0" that opens the next, so the table's last entry is
    // followed directly by ENDTAB.
    out += "  0\nTABLE\n2\nLAYER\n 70\n1\n 0\n";
    // The map has to be filled before the first SelectPen, and its size decides how many layers
    // are declared here.
    const int layers = BuildLayerMap();
    // Layer names are the plain numbers that entities write in group 8. With no used pen the loop
    // adds nothing, and the opening "0" pairs directly with ENDTAB.
    for (int n = 0; n < layers; ++n)
        out += qx::CFormat("LAYER\n  2\n%d\n 70\n0\n 62\n 7\n 6\nCONTINUOUS\n0\n", n);
    out += "ENDTAB\n0\nENDSEC\n";

    // BLOCKS stays empty. ENTITIES is opened here and ended by End, so whatever is written in
    // between must be an entity.
    out += "0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::End()
{
    if (OutputStream())
        Write("  0\nENDSEC\n0\nEOF\n");
    return CExport::End();
}

std::string CDXF_R12_Export::EntityHead(std::string_view type) const
{
    // Takes no handle, unlike the DXF 2000 writer's version, so WritePolyline can call it again
    // for each vertex.
    return qx::CFormat("  0\n%.*s\n 62\n%d\n", int(type.size()), type.data(), m_nColorIndex);
}

HRESULT CDXF_R12_Export::Line(double x1, double y1, double x2, double y2)
{
    std::string out = EntityHead("LINE");
    // The pen width travels as the line's thickness; no other entity carries it.
    if (m_dLineWidth != 0.0)
        out += RealGroup(" 39", m_dLineWidth);
    out += LayerAndLineType();
    out += RealGroup(" 10", Scale(x1)) + RealGroup(" 20", Scale(y1));
    out += RealGroup(" 11", Scale(x2)) + RealGroup(" 21", Scale(y2));
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::WritePolyline(const DPOINT* points, int count, std::string_view flags)
{
    std::string out = EntityHead("POLYLINE") + LayerAndLineType();
    // Group 66 says that vertices follow as entities of their own; the point after it is only a
    // placeholder. No count is written: the reader goes on until SEQEND, which is therefore needed
    // even after zero points.
    out += " 66\n    1\n 10\n  0.0\n 20\n  0.0\n 30\n  0.0\n";
    out += flags;
    for (int i = 0; i < count; ++i) {
        out += EntityHead("VERTEX");
        out += LayerAndLineType();
        out += RealGroup(" 10", Scale(points[i].x)) + RealGroup(" 20", Scale(points[i].y));
        out += " 30\n0.0\n";
    }
    out += qx::CFormat("  0\nSEQEND\n 8\n%d\n", m_nCurrentLayer);
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::Polyline(const DPOINT* points, int count)
{
    // The line-type pattern runs on through the vertices.
    return WritePolyline(points, count, " 70\n  128\n");
}

HRESULT CDXF_R12_Export::Polygon(const DPOINT* points, int count)
{
    // Flag 1 closes the outline from the last point to the first, so the first need not be
    // repeated. Only the outline is written, without a fill.
    return WritePolyline(points, count, " 70\n  1\n");
}

HRESULT CDXF_R12_Export::Circle(double cx, double cy, double radius, BYTE)
{
    // Release 12 has no filled circle; the disc is written as its outline.
    std::string out = EntityHead("CIRCLE") + LayerAndLineType();
    out += RealGroup(" 10", Scale(cx)) + RealGroup(" 20", Scale(cy)) + RealGroup(" 40", Scale(radius));
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::Arc(double cx, double cy, double radius, double start, double sweep)
{
    double from = 0.0, to = 0.0;
    ArcAngles(start, sweep, from, to);
    // ArcAngles has already put the angles in counter-clockwise order and in degrees, so they are
    // not scaled like the lengths.
    std::string out = EntityHead("ARC") + LayerAndLineType();
    out += RealGroup(" 10", Scale(cx)) + RealGroup(" 20", Scale(cy)) + RealGroup(" 40", Scale(radius));
    out += RealGroup(" 50", from) + RealGroup(" 51", to);
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (!filled) {
        return RectangleOutline(x1, y1, x2, y2);
    }
    // A SOLID is a filled area, so it gets the layer but no line type.
    std::string out = EntityHead("SOLID") + qx::CFormat(" 8\n%d\n", m_nCurrentLayer);
    out += SolidCorners(x1, y1, x2, y2);
    Write(out);
    return S_OK;
}

HRESULT CDXF_R12_Export::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    HRESULT hr = S_OK;
    for (int ring = 0; ring < polygonCount; ++ring) {
        // Each ring becomes a separate open polyline, closed only if its points end where they
        // began. The result is that of the last ring, or S_OK when there are none.
        hr = Polyline(points, counts[ring]);
        points += counts[ring];
    }
    return hr;
}
