/*
 * Turns drawing calls into PostScript text, mostly by writing the operands followed by the name of
 * a procedure that the prolog defines. Begin has to come first: it opens the output through the
 * base class, then writes the header, the prolog and the page setup. End closes what Begin left
 * open on the PostScript side. Colour, width, dash, caps and joins live in the interpreter's
 * graphics state, so a setter acts on whatever is drawn after it, while the fill mode stays in the
 * object until PolyPolygon reads it.
 */
#include "export/EPSExport.h"

#include "model/RecordFormat.h"
#include "platform/Format.h"

#include <cmath>
#include <cstdlib>

namespace {

// The procedures every page uses (and two that take a grey level, kept for files that include
// ours). Each is "operands procedure", documented in the comment above it.
constexpr const char kProlog[] = "% Rectangle draw operator:\n"
                                 "%   /xlo/ /xhi/ /ylo/ /yhi/ recd --> \n"
                                 "/recd\n"
                                 "{\n"
                                 "  gsave\n"
                                 "  newpath\n"
                                 "    3 index 2 index moveto\n"
                                 "    2 index 2 index lineto\n"
                                 "    2 index 1 index lineto\n"
                                 "    3 index 1 index lineto\n"
                                 "    pop pop pop pop\n"
                                 "    closepath\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Rectangle fill operator:\n"
                                 "%   /xlo/ /xhi/ /ylo/ /yhi/ recf --> \n"
                                 "/recf\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "    3 index 2 index moveto\n"
                                 "    2 index 2 index lineto\n"
                                 "    2 index 1 index lineto\n"
                                 "    3 index 1 index lineto\n"
                                 "    pop pop pop pop\n"
                                 "    closepath\n"
                                 "    fill\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Polygon draw operator:\n"
                                 "%   /x1/ /y1/ .. /xn/ /yn/ /n/ pold --> \n"
                                 "/pold\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "    3 1 roll moveto\n"
                                 "    1 sub 1 1  3 2 roll { pop lineto } for\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Polygon fill operator:\n"
                                 "%   /x1/ /y1/ .. /xn/ /yn/ /n/ /gray/ polf --> \n"
                                 "/polf\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "    3 1 roll moveto\n"
                                 "    1 sub 1 1  3 2 roll { pop lineto } for\n"
                                 "    closepath\n"
                                 "    fill\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Polygon fill and draw operator:\n"
                                 "%   /x1/ /y1/ .. /xn/ /yn/ /n/ /gray/ polfd --> \n"
                                 "/polfd\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "    4 2 roll moveto\n"
                                 "    exch 1 sub\n"
                                 "    % -- /x1/ /y1/ .. /x[n-1]/ /y[n-1]/ /gray/ /n-1/\n"
                                 "    1 1  3 2 roll { pop 3 1 roll lineto } for\n"
                                 "    closepath\n"
                                 "    gsave setgray fill grestore\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Circle fill operator:\n"
                                 "%   /x/ /y/ /radius/ /gray/ cirf --> \n"
                                 "/cirf\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "      0 360 arc\n"
                                 "      closepath\n"
                                 "    fill\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Circle draw operator:\n"
                                 "%   /x/ /y/ /radius/ cird --> \n"
                                 "/cird\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "      0 360 arc\n"
                                 "      closepath\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Circle fill and draw operator:\n"
                                 "%   /x/ /y/ /radius/ /gray/ cirfd --> \n"
                                 "/cirfd\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    4 1 roll\n"
                                 "    newpath\n"
                                 "      0 360 arc\n"
                                 "      closepath\n"
                                 "      gsave setgray fill grestore\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n"
                                 "% Segment draw operator:\n"
                                 "%   /xa/ /ya/ /xb/ /yb/ segd --> \n"
                                 "/segd\n"
                                 "{\n"
                                 "  gsave\n"
                                 "    newpath\n"
                                 "    moveto\n"
                                 "    lineto\n"
                                 "    stroke\n"
                                 "  grestore\n"
                                 "} def\n"
                                 "\n";

// Dash arrays of the fixed line types 0-8, in points; anything else draws solid.
constexpr const char* kDashOfLineType[9] = {
    "[1 4] 0",         "[1 4] 0",         "[8] 0",
    "[8] 0",           "[8 4 1 4] 0",     "[8 4 4 4] 0",
    "[8 4 4 4 4 4] 0", "[8 4 1 4 1 4] 0", "[8 4 1 4 4 4 1 4] 0",
};

using qx::model::ClampToInt;

} // namespace

CEPSExport::CEPSExport()
{
    // The page setup writes no scale operator, so coordinates are read in PostScript's default
    // unit of 1/72 inch, and the resolution set here has to agree with that.
    m_nUnitsPerInch = kUnitsPerInch;
}

// The page count goes to the base class alone; the header declares one page whatever its value.
// Header text that passes through CFormat needs "%%%%" to give the two percent signs of a
// structure comment, while strings handed straight to WriteOutput carry "%%" as it stands.
HRESULT CEPSExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    // The bounding box takes whole points and must not cut off a fraction of the page. The
    // output is one page with a bounding box; the EPSF version on the first line is what tells
    // EPS readers to crop to that box instead of placing the plot on a default paper.
    WriteOutput(qx::CFormat("%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: Quorvex\n%%%%CreationDate: %s\n"
                            "%%%%BoundingBox: %d %d %d %d\n%%%%Pages: 1\n%%%%EndComments\n",
                            "none", ClampToInt(x0), ClampToInt(y0), ClampToInt(x1 + 0.9),
                            ClampToInt(y1 + 0.9)));
    // The procedures are defined inside a dictionary of their own, so their short names do not
    // spill into the dictionary of a document that embeds the file.
    WriteOutput("/$maindict 6400 dict def \n$maindict begin\n");
    WriteProlog();
    // The dictionary is closed after the prolog and opened again for the page, or the procedure
    // names would not be found there. The save comes after this second begin, and End undoes the
    // two in reverse order.
    WriteOutput("end\n%%EndProlog\n%%Page: 1\n$maindict begin\n/savedstate save def\n");
    WritePageSetup();
    return S_OK;
}

void CEPSExport::WriteProlog()
{
    // The length leaves out the terminating zero byte, which would otherwise land in the output.
    // The text is full of percent signs, so it must not be passed through CFormat as a format
    // string.
    WriteOutput(std::string_view(kProlog, sizeof(kProlog) - 1));
}

void CEPSExport::WritePageSetup()
{
    // These defaults last until a setter replaces them, because the prolog's procedures wrap their
    // work in gsave and grestore. A width of 0 means the thinnest line the device can draw.
    WriteOutput("% Round joints and caps:\n1 setlinecap 1 setlinejoin\n\n"
                "% Black thin lines:\n0 setlinewidth 0 setgray [ ] 0 setdash\n\n");
}

HRESULT CEPSExport::End()
{
    // Without an open stream the trailer is skipped, but the base class still ends the export and
    // supplies the result. The restore has to precede the end, since savedstate is looked up in
    // the dictionary that end closes.
    if (OutputStream())
        WriteOutput("showpage\nsavedstate restore\n\nend % $maindict\n\n%%Trailer\n");
    return CExport::End();
}

// Keeps drawing visible against the paper: a colour too close to the paper colour is replaced in
// place by the paper's inverse, and 1 is returned; otherwise the colour stays and the result is 0.
int CEPSExport::AdjustColor(BYTE& red, BYTE& green, BYTE& blue) const
{
    if (!m_bAdjustColors)
        return 0;
    // The paper colour holds red in its lowest byte, then green, then blue.
    const int pr = int(m_crPaper & 0xFF), pg = int((m_crPaper >> 8) & 0xFF),
              pb = int((m_crPaper >> 16) & 0xFF);
    // The three channel differences are summed. On white paper 250, 250, 250 gives 15 and turns
    // black, while 245, 245, 245 gives exactly 30 and is kept.
    if (std::abs(red - pr) + std::abs(green - pg) + std::abs(blue - pb) >= 30)
        return 0;
    red = BYTE(255 - pr);
    green = BYTE(255 - pg);
    blue = BYTE(255 - pb);
    return 1;
}

HRESULT CEPSExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    // The result can be ignored because the bytes are changed through references; they are this
    // method's own copies, so the caller's values stay as they were.
    AdjustColor(red, green, blue);
    WriteOutput(qx::CFormat("%.2f %.2f %.2f setrgbcolor\n", red / 255.0, green / 255.0, blue / 255.0));
    return S_OK;
}

HRESULT CEPSExport::SetLineWidth(double width)
{
    // One decimal is kept, so a width of 0.04 is written as 0.0 and draws as the device's thinnest
    // line.
    WriteOutput(qx::CFormat("%6.1f setlinewidth\n", width));
    return S_OK;
}

HRESULT CEPSExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    // Ends and joins as the drawing asks, where the page setup made them round.
    CExport::SetLineAttributes(lineEnd, lineJoin, miterLimit);
    // The base class must have taken the new values first, as they are read back through its
    // getters. PostScript numbers caps 0 butt, 1 round, 2 square and joins 0 miter, 1 round, 2
    // bevel; a style not tested for here falls to round.
    const int cap = GetLineCap() == kCapFlat ? 0 : GetLineCap() == kCapSquare ? 2 : 1;
    const int join = GetLineJoin() == kJoinMiter ? 0 : GetLineJoin() == kJoinBevel ? 2 : 1;
    WriteOutput(qx::CFormat("%d setlinecap %d setlinejoin\n", cap, join));
    return S_OK;
}

HRESULT CEPSExport::SetLineType(int lineType)
{
    int elements[USERLINETYPE::kMaxElements];
    // A dash reported by DrawingDash takes precedence over the fixed table, even for types 0 to 8.
    const int n = DrawingDash(lineType, elements);
    if (n > 0) {
        WriteOutput("[" + DashText(elements, n, ' ') + "] 0 setdash\n");
        return S_OK;
    }
    // The range test guards the table index, so a negative or larger type draws solid. The entries
    // already carry the dash offset: type 4 becomes "[8 4 1 4] 0 setdash".
    const char* dash = (lineType >= 0 && lineType <= 8) ? kDashOfLineType[lineType] : "[] 0";
    WriteOutput(qx::CFormat("%s setdash\n", dash));
    return S_OK;
}

HRESULT CEPSExport::Line(double x1, double y1, double x2, double y2)
{
    // The segd procedure takes its operands from the top of the stack, so the path starts at the
    // second point and runs to the first, and a dash pattern starts there too.
    WriteOutput(qx::CFormat("%6.1f %6.1f  %6.1f %6.1f segd\n", x1, y1, x2, y2));
    return S_OK;
}

// Pushes the points, then their count, then the procedure name. The count must match the pairs
// written, because the procedure loops by it: with 3 points it moves to the third, then draws to
// the second and the first.
void CEPSExport::WritePoints(const DPOINT* points, int count, const char* procedure)
{
    // Six points a line, so that long outlines stay readable and within line limits.
    std::string out;
    if (count > 6)
        out += '\n';
    for (int i = 0; i < count; ++i) {
        // Separators go before a point, not after it. Seven points give one line of six and a
        // second line with the seventh.
        if (i % 6 != 0)
            out += "  ";
        else if (i != 0)
            out += '\n';
        out += qx::CFormat("%6.1f %6.1f", points[i].x, points[i].y);
    }
    if (count > 6)
        out += '\n';
    out += qx::CFormat("  %d %s\n", count, procedure);
    WriteOutput(out);
}

HRESULT CEPSExport::Polyline(const DPOINT* points, int count)
{
    // The path is stroked without being closed, so a closed outline needs its first point repeated
    // at the end.
    WritePoints(points, count, "pold");
    return S_OK;
}

HRESULT CEPSExport::Polygon(const DPOINT* points, int count)
{
    // polf closes the path and fills it in the current colour, without an outline. Its body takes
    // only the points and the count, so no grey level may be pushed, although the prolog's header
    // for it lists one.
    WritePoints(points, count, "polf");
    return S_OK;
}

HRESULT CEPSExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    // As with polf, cirf paints in the current colour and takes no grey operand.
    WriteOutput(qx::CFormat("%6.1f %6.1f  %6.1f %s\n", cx, cy, radius, filled ? "cirf" : "cird"));
    return S_OK;
}

HRESULT CEPSExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    // Both x values go before both y values, as recd and recf index them that way. Corners 10, 20
    // and 110, 70 are written as 10 110 20 70.
    WriteOutput(qx::CFormat("%6.1f %6.1f  %6.1f %6.1f %s\n", x1, x2, y1, y2, filled ? "recf" : "recd"));
    return S_OK;
}

HRESULT CEPSExport::SetFillMode(int mode)
{
    // Nothing is written here; the mode takes effect at the next PolyPolygon, where 2 selects the
    // winding rule and other values the even-odd rule.
    m_nFillMode = mode;
    return S_OK;
}

// The rings lie one after another in points, and counts gives the length of each. Path operators
// are written point by point, so the operand stack does not grow with the outline as it does with
// WritePoints.
HRESULT CEPSExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    // All rings form one path, so a ring inside another is a hole under the even-odd rule (and
    // where its direction says so under the winding rule), as the reader's fill meant it.
    std::string out = "gsave newpath\n";
    for (int ring = 0; ring < polygonCount; ++ring) {
        for (int i = 0; i < counts[ring]; ++i)
            out += qx::CFormat("%6.1f %6.1f %s\n", points[i].x, points[i].y, i == 0 ? "moveto" : "lineto");
        // An empty ring has started no subpath, so it must not write a closepath either.
        if (counts[ring] > 0)
            out += "closepath\n";
        // Moves on to the next ring: with counts 4 and 3 the second ring starts at the fifth
        // point.
        points += counts[ring];
    }
    out += m_nFillMode == 2 ? "fill grestore\n" : "eofill grestore\n";
    WriteOutput(out);
    return S_OK;
}
