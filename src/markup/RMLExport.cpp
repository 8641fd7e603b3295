/*
 * Writes drawing calls as RedlineXML text to the output of the base exporter. Begin must come
 * first, as it writes the head and leaves the Objects element open; End closes it. Colour and line
 * width are only remembered, and the shape calls put them into a Style element written just before
 * the Polyline. SetFont writes its Style at once with the colour set by then and keeps the font
 * for TextOut to measure with, so the order is colour, font, text. Coordinates are scaled to
 * millimetres as they are written.
 */
#include "markup/RMLExport.h"

#include "markup/MarkupXml.h"
#include "markup/TrueTypeVectorize.h"
#include "platform/CodePage.h"
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qx::exporter {

// The format's owner publishes these schema names: "urn:", its domain with "_" for ".", ":dsd:"
// and the schema file. The default namespace and "redline" both name the markup schema.
const RedlineNamespace RedlineNamespaces[4] = {
    {"xmlns", "urn:autodesk_com:dsd:RedlineXML_v_002.xdr"},
    {"xmlns:redline", "urn:autodesk_com:dsd:RedlineXML_v_002.xdr"},
    {"xmlns:VoloView", "urn:autodesk_com:dsd:VoloView_v_001.xdr"},
    {"xmlns:acdb", "urn:autodesk_com:dsd:RMLFilterAcDb_v_001.xdr"},
};

} // namespace qx::exporter

namespace {

// Narrow text of the ANSI code page as UTF-8 for an attribute value, the XML specials escaped.
std::string AttributeText(const QString& text)
{
    QString escaped = text;
    qx::markup::EscapeXmlText(escaped);
    return escaped.toUtf8().toStdString();
}

} // namespace

CRMLExport::CRMLExport()
{
    m_nUnitsPerInch = kUnitsPerInch;
    m_bMarkupExport = 1;
}

HRESULT CRMLExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RedlineXML";
    for (const auto& ns : qx::exporter::RedlineNamespaces)
        head.append(" ").append(ns.attribute).append("=\"").append(ns.urn).append("\"");
    head +=
        ">\r\n"
        "<redline:RedlineMarkup>\r\n"
        "<redline:MarkupPlanes>\r\n"
        "<redline:MarkupPlane name=\"Model\" drawPriority=\"0.000000\" visibilityScaleMin=\"0.000000\" "
        "visibilityScaleMax=\"10000000000.000000\" transparency=\"0.000000\">\r\n"
        "<redline:Style styles=\"AFFillColor:16777215; AFFillPattern:None; AFPatternColor:0; ALColor:255; "
        "ALEndArrowScale:1; ALEndArrowType:None; ALEndType:Round; ALJoinType:Round; ALPattern:Solid; "
        "ALPatternScale:1; ALStartArrowScale:1; ALStartArrowType:None; ALWeight:0.56818; ATBold:0; "
        "ATCharset:0; ATColor:255; ATFace:Arial; ATHeight:12; ATItalic:0; ATPitchAndFamily:0; "
        "ATUnderline:0; \">\r\n"
        "</redline:Style>\r\n"
        "</redline:MarkupPlane>\r\n"
        "</redline:MarkupPlanes>\r\n"
        "<redline:Objects>\r\n";
    WriteOutput(head);
    return S_OK;
}

HRESULT CRMLExport::End()
{
    // The tags close in reverse of the order in which Begin opened them, and are written before
    // the base class finishes the output.
    if (OutputStream())
        WriteOutput("</redline:Objects>\r\n</redline:RedlineMarkup>\r\n</RedlineXML>\r\n");
    return CExport::End();
}

HRESULT CRMLExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    // Red sits in the low byte: pure red gives 255, pure blue 255 << 16 = 16711680. The casts
    // widen each byte before its shift.
    m_crColor = COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
    return S_OK;
}

HRESULT CRMLExport::SetLineWidth(double width)
{
    // Kept in millimetres, so Polyline can write it as it is: a width of 10 becomes 0.254.
    m_dLineWeight = width * kMillimetresPerUnit;
    return S_OK;
}

void CRMLExport::WritePointList(const DPOINT* points, int count, bool close)
{
    std::string out = "<redline:Polyline markupPlaneName=\"Model\">\r\n";
    auto point = [&out](const DPOINT& p) {
        out += qx::CFormat("<redline:Point2d x=\"%2.3f\" y=\"%2.3f\">\r\n</redline:Point2d>\r\n",
                           p.x * kMillimetresPerUnit, p.y * kMillimetresPerUnit);
    };
    for (int i = 0; i < count; ++i)
        point(points[i]);
    // Adds the first point again only when the list does not already end on it: four corners of a
    // square come out as five points, and the five that Rectangle passes stay five.
    if (close && count > 0 && !(points[0] == points[count - 1]))
        point(points[0]);
    out += "</redline:Polyline>\r\n";
    WriteOutput(out);
}

HRESULT CRMLExport::Line(double x1, double y1, double x2, double y2)
{
    const DPOINT points[2] = {{x1, y1}, {x2, y2}};
    return Polyline(points, 2);
}

HRESULT CRMLExport::Polyline(const DPOINT* points, int count)
{
    WriteOutput(
        qx::CFormat("<redline:Style styles=\"ALColor:%d; ALEndArrowScale:1; ALEndArrowType:None; "
                    "ALEndType:Round; ALJoinType:Round; ALPatternScale:1.88852; ALStartArrowType:None; "
                    "ALWeight:%2.6f; \">\r\n</redline:Style>\r\n",
                    int(m_crColor), m_dLineWeight));
    WritePointList(points, count, false);
    return S_OK;
}

HRESULT CRMLExport::Polygon(const DPOINT* points, int count)
{
    // Closing the outline looks at the first point: an empty list draws nothing.
    if (!points || count <= 0)
        return S_OK;
    // The weight is 0 whatever SetLineWidth stored: the shape shows by its solid fill, in the same
    // colour as the line.
    WriteOutput(qx::CFormat("<redline:Style styles=\"ALColor:%d; AFFillColor:%d; ALEndArrowType:None; "
                            "ALEndType:Round; ALJoinType:Round; AFFillPattern:Solid; ALPatternScale:1.88852; "
                            "ALStartArrowType:None; ALWeight:%2.6f; \">\r\n</redline:Style>\r\n",
                            int(m_crColor), int(m_crColor), 0.0));
    WritePointList(points, count, true);
    return S_OK;
}

HRESULT CRMLExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    // The fifth point repeats the first because Polyline does not close its outline.
    const DPOINT points[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    return filled ? Polygon(points, 5) : Polyline(points, 5);
}

HRESULT CRMLExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    // The first count must be positive since the other rings are tested against the first one.
    if (!points || !counts || polygonCount <= 0 || counts[0] <= 0)
        return S_OK;
    // Polygon takes its colour from m_crColor, so the member is changed for each further ring and
    // put back at the end. Rings lie one after another in points: with counts of 4, 4 and 3 they
    // start at 0, 4 and 8.
    const COLORREF saved = m_crColor;
    const DPOINT* outer = points;
    const int outerCount = counts[0];
    Polygon(outer, outerCount);
    points += outerCount;
    for (int ring = 1; ring < polygonCount; ++ring) {
        // The format has no holes: a ring with a corner inside the first one is painted white.
        const bool hole = qx::exporter::HasCornerInside(outerCount, outer, counts[ring], points);
        m_crColor = hole ? 0xFFFFFF : saved;
        Polygon(points, counts[ring]);
        // Polygon draws nothing for a count of 0 or less, and a negative one must not move the
        // pointer back.
        if (counts[ring] > 0)
            points += counts[ring];
    }
    m_crColor = saved;
    return S_OK;
}

HRESULT CRMLExport::SetFont(const LOGFONTW* font)
{
    if (!font)
        return S_OK;
    m_Font = *font;
    // Passing the name through the ANSI code page limits it to characters that page can hold, as
    // with the text in TextOut.
    const QByteArray face = qx::UnicodeToAnsi(m_Font.FaceName());
    const double height = std::fabs(m_Font.lfHeight * 72.0 * kMillimetresPerUnit);
    std::string out =
        qx::CFormat("<redline:Style styles=\"AFFillColor:%d; AFFillPattern:None; AFPatternColor:0; "
                    "ALColor:%d; ALEndArrowScale:1; ALEndArrowType:None; ALEndType:Round; "
                    "ALJoinType:Round; ALPattern:None; ALPatternScale:0.155223; ALStartArrowScale:1; "
                    "ALStartArrowType:None; ALWeight:0.0881944; ATBold:%d; ATCharset:%d; ATColor:%d; "
                    "ATFace:",
                    int(m_crColor), int(m_crColor), m_Font.lfWeight >= 700 ? 1 : 0, int(m_Font.lfCharSet),
                    int(m_crColor));
    out += AttributeText(qx::AnsiToUnicode(face));
    out += qx::CFormat("; ATHeight:%2.3f; ATItalic:%d; ATJustify:Left; ATPitchAndFamily:%d; ATUnderline:%d; "
                       "ATVJustify:Top; \">\r\n</redline:Style>\r\n",
                       height, int(m_Font.lfItalic), int(m_Font.lfPitchAndFamily), int(m_Font.lfUnderline));
    WriteOutput(out);
    return S_OK;
}

CRMLExport::TextExtent CRMLExport::MeasureText(const LOGFONTW& font, const QString& text)
{
    TextExtent extent;
    if (font.lfHeight == 0)
        return extent;
    LOGFONTW upright = font;
    upright.lfEscapement = 0;
    upright.lfOrientation = 0;
    CTrueTypeVectorize measure;
    measure.SetFont(upright);
    // The layer's metrics at its own em are whole units (it adds 0.9 to round up a scaled value).
    double ascent = 0.0, cell = 0.0;
    measure.GetFontMetrics(CTrueTypeVectorize::kEm, &ascent, nullptr, &cell);
    // Rounding down takes off the 0.9 named above: a cell of 2400.9 counts as 2400. A positive
    // height is then scaled by em over cell: with a cell 1.25 times kEm, a height of 100 becomes
    // an em of 80. The max keeps a cell of 0 from being divided by.
    const double cellUnits = std::floor(cell);
    // A negative height is the em height, a positive one the cell height, as a font request has it.
    const double em = font.lfHeight < 0
                          ? -double(font.lfHeight)
                          : double(font.lfHeight) * CTrueTypeVectorize::kEm / std::max(cellUnits, 1.0);
    double width = 0.0;
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    measure.MeasureText(units.c_str(), em, &width, nullptr);
    // Ascent and cell are read again at the real em; the first pair served only to find it. The
    // conversions to int drop the fraction.
    measure.GetFontMetrics(em, &ascent, nullptr, &cell);
    extent.cx = int(width);
    extent.cy = int(cell);
    extent.ascent = int(ascent);
    return extent;
}

HRESULT CRMLExport::TextOut(double x, double y, const char* text)
{
    // A null text counts as empty and still writes a Text element.
    const QString content = qx::AnsiToUnicode(QByteArrayView(text ? text : ""));
    const TextExtent extent = MeasureText(m_Font, content);
    // The text box: a fifth more than measured for an upright text, twice as wide for a rotated one.
    const double width = m_Font.lfEscapement != 0 ? 2.0 * extent.cx : std::trunc(1.2 * extent.cx);
    // The escapement counts tenths of a degree: 900 is written as 90.000.
    std::string out =
        qx::CFormat("<redline:Text rotation=\"%2.3f\" scale=\"1.000000\" markupPlaneName=\"Model\" "
                    "textContent=\"",
                    m_Font.lfEscapement / 10.0);
    out += AttributeText(content);
    // An upright text measured 101 units wide gets trunc(121.2) = 121 units, written as 121 *
    // 0.0254 = 3.0734.
    out += qx::CFormat("\" width=\"%2.4f\" height=\"%2.4f\" >\r\n", width * kMillimetresPerUnit,
                       extent.cy * kMillimetresPerUnit);
    // The point is set one ascent further along y than the caller's: y = 1000 with an ascent of
    // 100 gives 25.4 + 2.54 = 27.940.
    out += qx::CFormat(
        "<redline:Point2d x=\"%2.3f\" y=\"%2.3f\">\r\n</redline:Point2d>\r\n</redline:Text>\r\n",
        x * kMillimetresPerUnit, y * kMillimetresPerUnit + std::fabs(extent.ascent * kMillimetresPerUnit));
    WriteOutput(out);
    return S_OK;
}
