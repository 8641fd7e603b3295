// The two DXF writers: exact entity text as the format's group rules fix it, the layer tables,
// the fixed parts of the DXF 2000 file, and outside readers (ezdxf) accepting what we write.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/dxf/DXFExport.h"
#include "export/dxf/DXFFixedText.h"
#include "export/dxf/DXF_R12_Export.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/RenderImage.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using qx::test::InkCovered;
using qx::test::InkMask;
using qx::test::ReadFileBytes;

// Lines of a text, split at LF; a CR before the LF stays on the line.
std::vector<std::string> Lines(std::string_view text)
{
    // A text that ends in LF gives no empty last element, and a tail without LF is kept: "a\nb"
    // and "a\nb\n" both give {"a", "b"}. Index arithmetic in the tests below counts on this.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(at));
            break;
        }
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Cuts from the first `from` to the last `to`, markers excluded. Searching for `to` from the back
// lets the same text occur earlier in the file without ending the cut too soon. If a marker is
// missing, or the two overlap, the result is empty, just as for two markers that touch.
std::string Between(const std::string& text, std::string_view from, std::string_view to)
{
    const std::size_t a = text.find(from);
    if (a == std::string::npos)
        return {};
    const std::size_t b = text.rfind(to);
    if (b == std::string::npos || b < a + from.size())
        return {};
    return text.substr(a + from.size(), b - a - from.size());
}

// googletest builds a new fixture for each test, so no test sees another's files. Tests that write
// several files at once give them different names; the others reuse out.dxf, because Write hands
// back the bytes straight away.
class DxfWriters : public ::testing::Test {
protected:
    qx::test::TempFolder folder;

    // Begins a 10 x 5 inch page, lets the test draw, ends; answers the whole file.
    std::string Write(CExport& dev, const std::function<void(CExport&)>& draw, double width = 10.0,
                      double height = 5.0, const QString& name = "out.dxf")
    {
        const QString path = folder.File(name);
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning
        // void. After a failed Begin the drawing still runs, and the checks on the returned text
        // fail as well.
        EXPECT_EQ(dev.Begin(path, 0, 0, width, height, 1), S_OK);
        draw(dev);
        EXPECT_EQ(dev.End(), S_OK);
        // The file is read only after End, when the trailer has been written and the outcome
        // reported.
        return ReadFileBytes(path);
    }
    // This writer ends its lines with a bare LF, so the markers do too. The closing marker is the
    // very end of the file, which R12ShapesAndEnd checks separately.
    static std::string R12Entities(const std::string& file)
    {
        return Between(file, "  0\nSECTION\n  2\nENTITIES\n", "  0\nENDSEC\n0\nEOF\n");
    }
    // The section frame has CR LF line ends, while most entities between the markers have LF only.
    // The closing marker starts with "0" without blanks, as the file writes it there. If a marker
    // changes, the result is empty and a check for absent text would pass on its own, so pair it
    // with one for text that must be present.
    static std::string Dxf2000Entities(const std::string& file)
    {
        return Between(file, "ENTITIES\r\n", "0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS");
    }
    // Pens must lie in 0 to 255, as they index the table directly. The tests call this before
    // Begin. The table dies on return, so the writer has to take what it needs from it during
    // SetUsedPens.
    static void Flag(CExport& dev, std::initializer_list<int> pens)
    {
        std::vector<int> flags(256, 0);
        for (int p : pens)
            flags[std::size_t(p)] = 1;
        dev.SetUsedPens(256, flags.data());
    }
};

TEST_F(DxfWriters, R12LineIsWrittenExactly)
{
    // The colour is set before Begin and must survive it: 255,0,0 becomes index 1, which then
    // stands in group 62 of the line.
    CDXF_R12_Export dev(0);
    dev.SetColor(255, 0, 0);
    ASSERT_EQ(dev.GetColorIndex(), 1);
    const std::string plain = R12Entities(Write(dev, [](CExport& d) { d.Line(1, 2, 3, 4); }));
    EXPECT_EQ(plain, "  0\nLINE\n 62\n1\n 8\n0\n 10\n1.0000\n 20\n2.0000\n 11\n3.0000\n 21\n4.0000\n");

    // The same line with a width gains just one group, 39 with 0.5000, between colour and layer.
    // Without a width the group is left out, not written as zero.
    CDXF_R12_Export wide(0);
    wide.SetColor(255, 0, 0);
    wide.SetLineWidth(0.5);
    const std::string thick = R12Entities(Write(wide, [](CExport& d) { d.Line(1, 2, 3, 4); }));
    EXPECT_EQ(thick,
              "  0\nLINE\n 62\n1\n 39\n0.5000\n 8\n0\n 10\n1.0000\n 20\n2.0000\n 11\n3.0000\n 21\n4.0000\n");
}

TEST_F(DxfWriters, R12LayersFollowTheUsedPens)
{
    CDXF_R12_Export dev(0);
    // Layers are numbered by a pen's rank among the used pens, not by the pen's own number: pen 3
    // gets layer 0 and pen 7 gets layer 1.
    Flag(dev, {3, 7});
    const std::string file = Write(dev, [](CExport& d) {
        d.Line(0, 0, 1, 1);
        d.SelectPen(7);
        d.Line(0, 0, 1, 1);
    });
    EXPECT_NE(
        file.find("  0\nTABLE\n2\nLAYER\n 70\n1\n 0\nLAYER\n  2\n0\n 70\n0\n 62\n 7\n 6\nCONTINUOUS\n0\n"
                  "LAYER\n  2\n1\n 70\n0\n 62\n 7\n 6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"),
        std::string::npos);
    // A plain R12 line takes 14 text lines, seven pairs of group code and value. The layer name is
    // at index 5, so the second line's layer is at 14 + 5.
    const std::vector<std::string> lines = Lines(R12Entities(file));
    ASSERT_GE(lines.size(), 18u);
    EXPECT_EQ(lines[5], "0"); // before SelectPen: pen 0 has no layer of its own
    EXPECT_EQ(lines[14 + 5], "1");

    // With no pen flagged the table has no layer records, yet its head stays the same, group 70
    // with 1 included.
    CDXF_R12_Export none(0);
    const std::string empty = Write(
        none, [](CExport&) {}, 10, 5, "none.dxf");
    EXPECT_NE(empty.find("LAYER\n 70\n1\n 0\nENDTAB\n"), std::string::npos);
}

TEST_F(DxfWriters, R12MetricExtentsViewportArcsAndLineTypes)
{
    // A metric device takes inches and writes millimetres: the 10 x 5 page becomes 254 x 127. The
    // viewport height in group 40 is scaled likewise, while group 41 is the ratio 10 / 5 = 2 and
    // has no unit.
    CDXF_R12_Export dev(1);
    const std::string file = Write(dev, [](CExport& d) {
        // A DXF arc runs counter-clockwise from group 50 to group 51. This one goes clockwise from
        // 0 to -90 degrees, so the writer has to swap the ends and write -90 and 0.
        d.Arc(0, 0, 1, 0, -std::numbers::pi / 2);
        d.SetLineType(2);
        d.Line(0, 0, 1, 0);
        // A line type the writer does not know must fall back to a plain line, like type 0, and
        // not keep the dashes of the line before.
        d.SetLineType(9);
        d.Line(0, 0, 1, 0);
        d.SetLineType(0);
        d.Line(0, 0, 1, 0);
    });
    EXPECT_NE(file.find("  9\n$EXTMAX\n 10\n254.0000\n 20\n127.0000\n"), std::string::npos);
    EXPECT_NE(file.find(" 40\n127.0000\n 41\n2.0000\n"), std::string::npos);
    // The pattern has two elements, a dash of 0.15 and a gap of -0.15. Group 40 holds their total
    // length without signs, 0.30.
    EXPECT_NE(
        file.find("  2\nDASHED\n 70\n64\n  3\n__  __  __  __  __  __  __  __\n 72\n65\n 73\n2\n 40\n0.30\n"
                  " 49\n0.15\n 49\n-0.15\n"),
        std::string::npos);
    const std::string entities = R12Entities(file);
    EXPECT_NE(entities.find(" 40\n25.4000\n 50\n-90.0000\n 51\n0.0000\n"), std::string::npos);
    // First and last match at the same place means at most one match. Two failed searches would
    // also be equal, so the next check makes sure there is one.
    EXPECT_EQ(entities.find(" 6\nDASHED\n"), entities.rfind(" 6\nDASHED\n")) << "only the dashed line";
    EXPECT_NE(entities.find(" 6\nDASHED\n"), std::string::npos);
}

TEST_F(DxfWriters, R12ShapesAndEnd)
{
    CDXF_R12_Export dev(0);
    const DPOINT tri[3] = {{0, 0}, {1, 0}, {0, 1}};
    const std::string file = Write(dev, [&](CExport& d) {
        // Even with the fill flag set, this writer gives a CIRCLE entity; the DXF 2000 writer
        // turns the same call into a wide ring.
        d.Circle(1, 1, 0.5, 1);
        d.Polygon(tri, 3);
        d.Polyline(tri, 2);
        d.Rectangle(1, 2, 3, 4, 1);
    });
    const std::string e = R12Entities(file);
    EXPECT_NE(e.find("  0\nCIRCLE\n 62\n0\n 8\n0\n 10\n1.0000\n 20\n1.0000\n 40\n0.5000\n"),
              std::string::npos);
    // Group 70 tells the two polylines apart: 1 marks the closed one from Polygon, 128 the open
    // one from Polyline. Group 66 with 1 announces that vertices follow, and SEQEND ends them.
    EXPECT_NE(e.find(" 66\n    1\n 10\n  0.0\n 20\n  0.0\n 30\n  0.0\n 70\n  1\n  0\nVERTEX\n"),
              std::string::npos);
    EXPECT_NE(e.find(" 70\n  128\n  0\nVERTEX\n 62\n0\n 8\n0\n 10\n0.0000\n 20\n0.0000\n 30\n0.0\n"),
              std::string::npos);
    EXPECT_NE(e.find("  0\nSEQEND\n 8\n0\n"), std::string::npos);
    // A SOLID takes its corners in zigzag order, so the third and fourth are lower-left to
    // upper-right: (1,2), (3,2), (1,4), (3,4). Going round the rectangle instead would draw a bow
    // tie.
    EXPECT_NE(e.find("  0\nSOLID\n 62\n0\n 8\n0\n 10\n1.0000\n 20\n2.0000\n 11\n3.0000\n 21\n2.0000\n"
                     " 12\n1.0000\n 22\n4.0000\n 13\n3.0000\n 23\n4.0000\n"),
              std::string::npos);
    EXPECT_TRUE(file.ends_with("  0\nENDSEC\n0\nEOF\n"));
}

TEST_F(DxfWriters, R12ZeroHeightPageHasAFiniteAspect)
{
    CDXF_R12_Export dev(0);
    // The viewport aspect is width over height, here 10 / 0. The writer must put 1 in its place,
    // as a number printed as inf or nan is not valid in a DXF file.
    const std::string file = Write(
        dev, [](CExport&) {}, 10, 0);
    EXPECT_NE(file.find(" 40\n0.0000\n 41\n1.0000\n"), std::string::npos);
    EXPECT_EQ(file.find("inf"), std::string::npos);
    EXPECT_EQ(file.find("nan"), std::string::npos);
}

TEST_F(DxfWriters, Dxf2000LineAndHandles)
{
    // Every entity in this layout carries a handle in group 5 that must be unique in the whole
    // file. With no added layers, entities begin at 196 and count up by one, past the handles of
    // the fixed text.
    CDXFExport dev(0, 0, 0);
    dev.SetColor(0, 0, 255);
    ASSERT_EQ(dev.GetColorIndex(), 5);
    const std::string e = Dxf2000Entities(Write(dev, [](CExport& d) {
        d.Line(0, 0, 1, 1);
        d.Line(0, 0, 1, 1);
        d.Line(0, 0, 1, 1);
    }));
    const std::vector<std::string> lines = Lines(e);
    // One line entity is 20 text lines, ten groups, including the two subclass markers that R12
    // does not have.
    const std::vector<std::string> first(lines.begin(), lines.begin() + 20);
    EXPECT_EQ(first, (std::vector<std::string>{"  0",    "LINE",     " 62",        "5",      " 5",
                                               "196",    "100",      "AcDbEntity", " 8",     "0",
                                               "100",    "AcDbLine", " 10",        "0.0000", " 20",
                                               "0.0000", " 11",      "1.0000",     " 21",    "1.0000"}));
    EXPECT_NE(e.find(" 5\n197\n"), std::string::npos);
    EXPECT_NE(e.find(" 5\n198\n"), std::string::npos);
}

TEST_F(DxfWriters, Dxf2000PolygonsAndHatches)
{
    // The rings repeat their first point at the end, so a ring has one edge fewer than points: the
    // square's 5 points give 4 edges in group 93, and the 4 points of each ring below give 3.
    const DPOINT square[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const DPOINT rings[8] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}};
    const int counts[2] = {4, 4};
    CDXFExport dev(0, 0, 0);
    const std::string e = Dxf2000Entities(Write(dev, [&](CExport& d) {
        d.Polygon(square, 5);
        d.PolyPolygon(rings, counts, 2);
        d.Line(0, 0, 1, 1);
    }));
    // Hatch 196 and its outline 197; the poly-polygon's one hatch 198; the line 199.
    EXPECT_NE(e.find("  0\nHATCH\n 62\n0\n 5\n196\n"), std::string::npos);
    EXPECT_NE(e.find("  0\nLWPOLYLINE\n 62\n0\n 5\n197\n"), std::string::npos);
    EXPECT_NE(e.find(" 91\n1\n 92\n1\n 93\n4\n 72\n1\n"), std::string::npos);
    EXPECT_NE(e.find("  0\nHATCH\n 62\n0\n 5\n198\n"), std::string::npos);
    // Group 91 counts the boundary paths of the hatch. The first ring is written with path flag 1
    // and the next with 16, each followed by its own edge count.
    EXPECT_NE(e.find(" 91\n2\n 92\n1\n 93\n3\n"), std::string::npos);
    EXPECT_NE(e.find(" 97\n  0\n 92\n16\n 93\n3\n"), std::string::npos);
    // The line's handle shows how many the shapes before it used up. Were the poly-polygon to get
    // an outline as Polygon does, the line would move from 199 to 200.
    EXPECT_NE(e.find("  0\nLINE\n 62\n0\n 5\n199\n"), std::string::npos);
}

TEST_F(DxfWriters, Dxf2000SpecialCases)
{
    const DPOINT square[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const int one[1] = {5};
    // Each case lists pieces that must and must not occur among the entities. Each has at least
    // one piece that must be present, so an empty cut cannot pass.
    struct Case {
        const char* name;
        std::function<void(CExport&)> draw;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"white polygon is dropped, other white fills stay",
         [&](CExport& d) {
             // White is colour index 7. The dropped polygon uses up no handle, so the
             // poly-polygon's hatch gets 196, the rectangle 197 and the circle 198. The absent
             // piece ends in a bare LF on purpose: that is how a polygon's outline is written,
             // while the circle's polyline has CR LF and does not match.
             d.SetColor(255, 255, 255);
             d.Polygon(square, 5);
             d.PolyPolygon(square, one, 1);
             d.Rectangle(0, 0, 1, 1, 1);
             d.Circle(0, 0, 1, 1);
         },
         {"  0\nHATCH\n 62\n7\n 5\n196\n", "  0\nSOLID\n 62\n7\n 5\n197\n",
          "LWPOLYLINE\r\n 62\r\n7\r\n 5\r\n198\r\n"},
         {"AcDbPolyline\n"}},
        {"polygon of one point has no edge",
         [&](CExport& d) { d.Polygon(square, 1); },
         {" 93\n0\n 97\n  0\n"},
         {" 72\n1\n"}},
        {"filled circle is a wide ring in CR LF lines",
         [&](CExport& d) { d.Circle(10, 10, 2, 1); },
         {"  0\r\nLWPOLYLINE\r\n 62\r\n0\r\n 5\r\n196\r\n100\r\nAcDbEntity\r\n 8\r\n0\r\n100\r\nAcDbPolyline\r\n"
          " 90\r\n  3\r\n 10\r\n9.0000\r\n 20\r\n10.0000\r\n 42\r\n1.0\r\n 40\r\n2.0000\r\n 41\r\n2.0000\r\n"
          " 10\r\n11.0000\r\n 20\r\n10.0000\r\n 42\r\n1.0\r\n 40\r\n2.0000\r\n 41\r\n2.0000\r\n"
          " 10\r\n9.0000\r\n 20\r\n10.0000\r\n 40\r\n2.0000\r\n 41\r\n2.0000\r\n"},
         {}},
        {"text becomes MTEXT with non-breaking blanks",
         [&](CExport& d) { d.Text(1, 2, 0, 0.25, std::numbers::pi / 2, "A B", 7); },
         {"  0\nMTEXT\n 62\n0\n  5\n196\n100\nAcDbEntity\n100\nAcDbMText\n  8\n0\n 10\n1.0000\n 20\n2.0000\n"
          " 30\n0.0000\n 40\n0.2500\n 41\n0.0000\n  1\nA\\~B\n 71\n7\n 72\n1\n 50\n90.0000\n"},
         {}},
    };
    for (const Case& c : cases) {
        // A new writer for each case starts the handles at 196 again, so the cases do not depend
        // on their order. The tests that call Text on a CDXFExport they build themselves pass 1 as
        // its third argument.
        CDXFExport dev(0, 1, 1);
        const std::string e = Dxf2000Entities(Write(dev, c.draw));
        for (const std::string& s : c.present)
            EXPECT_NE(e.find(s), std::string::npos) << c.name << ": " << s;
        for (const std::string& s : c.absent)
            EXPECT_EQ(e.find(s), std::string::npos) << c.name << ": " << s;
    }
}

TEST_F(DxfWriters, Dxf2000MetricWritesMillimetresButKeepsInchUnits)
{
    // Coordinates and text height are both scaled by 25.4, so a height of 1 inch is written as
    // 25.4000. $INSUNITS comes with the unscaled part of the header and stays at 1, the format's
    // code for inches.
    CDXFExport dev(1, 0, 1);
    const std::string file = Write(dev, [](CExport& d) {
        d.Line(0, 0, 1, 1);
        d.Text(1, 1, 0, 1, 0, "x", 1);
    });
    EXPECT_NE(file.find("  9\n$EXTMAX\n 10\n254.0000\n 20\n127.0000\n"), std::string::npos);
    EXPECT_NE(file.find("  9\r\n$INSUNITS\r\n 70\r\n     1\r\n"), std::string::npos);
    const std::string e = Dxf2000Entities(file);
    EXPECT_NE(e.find(" 11\n25.4000\n 21\n25.4000\n"), std::string::npos);
    EXPECT_NE(e.find(" 40\n25.4000\n"), std::string::npos);
}

TEST_F(DxfWriters, Dxf2000EmptyPageIsHeaderFixedTextAndTrailer)
{
    CDXFExport dev(0, 0, 0);
    const std::string file = Write(dev, [](CExport&) {});
    // The line ends show the seam in the header: the page limits are written with LF, and from
    // $ORTHOMODE on the lines have CR LF. Lines leaves a CR in place, so these first 16 lines must
    // have none.
    const std::vector<std::string> lines = Lines(file);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 16);
    EXPECT_EQ(head, (std::vector<std::string>{"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1",
                                              "AC1015", "  9", "$ACADMAINTVER", " 70", "   20", "  9",
                                              "$DWGCODEPAGE", "  3", "ANSI_1252"}));
    EXPECT_NE(file.find("  9\n$LIMMAX\n 10\n10.0000\n 20\n5.0000\n  9\r\n$ORTHOMODE\r\n"), std::string::npos);
    EXPECT_NE(file.find("ENTITIES\r\n0\r\nENDSEC\r\n"), std::string::npos);
    EXPECT_TRUE(file.ends_with("  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
    // Group 5 gives the layer table handle 2. Each layer record below must name that 2 as its
    // owner in group 330, or a reader cannot tie it to the table.
    EXPECT_NE(
        file.find("  2\r\nLAYER\r\n  5\r\n2\r\n330\r\n0\r\n100\r\nAcDbSymbolTable\r\n 70\r\n   258\r\n"),
        std::string::npos);
    for (const char* handle : {"10", "89", "188", "1FFF0002"})
        EXPECT_NE(file.find(std::string("  0\r\nLAYER\r\n  5\r\n") + handle + "\r\n330\r\n2\r\n"),
                  std::string::npos)
            << handle;
}

TEST_F(DxfWriters, Dxf2000AddsTheLayersTheEntitiesName)
{
    CDXFExport dev(0, 0, 0);
    // Pen 5 is the third flagged pen and so draws on layer 2. The table's count goes from the
    // empty page's 258 to 259, and the new layer record takes handle 196, which moves the first
    // entity on to 197.
    Flag(dev, {1, 3, 5});
    const std::string file = Write(dev, [](CExport& d) {
        d.SelectPen(5);
        d.Line(0, 0, 1, 1);
    });
    EXPECT_NE(file.find("AcDbSymbolTable\r\n 70\r\n   259\r\n"), std::string::npos);
    EXPECT_NE(
        file.find(
            "  0\r\nLAYER\r\n  5\r\n196\r\n330\r\n2\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\n"
            "AcDbLayerTableRecord\r\n  2\r\n2\r\n 70\r\n     0\r\n 62\r\n     7\r\n  6\r\nContinuous\r\n"
            "370\r\n    -3\r\n390\r\nF\r\n  0\r\nENDTAB\r\n"),
        std::string::npos);
    EXPECT_NE(Dxf2000Entities(file).find("  0\nLINE\n 62\n0\n 5\n197\n100\nAcDbEntity\n 8\n2\n"),
              std::string::npos);
}

TEST_F(DxfWriters, LongMTextWithLineEndsStaysOneTextGroupChain)
{
    // The 30 lines end in LF and CR LF by turns and come to 245 characters; 55 more x fill them up
    // to 300. Escaping gives 345: one more for each of the 30 blanks and 30 line ends, less 15
    // dropped CRs.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    text.resize(300, 'x');
    CDXFExport dev(0, 0, 1);
    const std::string e =
        Dxf2000Entities(Write(dev, [&](CExport& d) { d.Text(0, 0, 0, 1, 0, text.c_str(), 1); }));
    const std::vector<std::string> lines = Lines(e);
    std::string joined;
    // A long MTEXT is split into groups of code 3, with the last part in code 1, so joining their
    // values in file order must give the whole text. A raw line end left in a value would break
    // the pairing of codes and values.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
        if (lines[i] == "  3" || lines[i] == "  1") {
            EXPECT_LE(lines[i + 1].size(), CDXFExport::kMaxGroupText);
            joined += lines[i + 1];
        }
    }
    // The expected text is built one character at a time: a blank becomes \~, LF becomes \P, and
    // CR vanishes, so both kinds of line end give one paragraph break.
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            expected += "\\~";
        else if (text[i] == '\r')
            continue;
        else if (text[i] == '\n')
            expected += "\\P";
        else
            expected += text[i];
    }
    EXPECT_EQ(joined, expected);
}

TEST_F(DxfWriters, NumbersKeepTheDotUnderAGermanLocale)
{
    // The tag keeps the files of the two runs apart. Comparing them byte for byte needs output
    // that depends on nothing but the drawing, so a time or file name written into the file would
    // break this test.
    auto writeBoth = [&](const QString& tag) {
        CDXF_R12_Export r12(1);
        CDXFExport d2000(1, 0, 1);
        auto draw = [](CExport& d) {
            d.SetLineWidth(0.013);
            d.Line(0.1, 0.2, 0.3, 0.4);
            d.Arc(1, 1, 0.5, 0.1, 1.2);
            d.Text(1, 1, 0, 0.1, 0.3, "Ab", 1);
        };
        return Write(r12, draw, 10, 5, tag + "12.dxf") + Write(d2000, draw, 10, 5, tag + "2000.dxf");
    };
    // This reference is written before the locale changes. Under the German one a printf-style
    // number would have a comma, 0,1000 for 0.1000, which a DXF reader does not take as a number.
    const std::string plain = writeBoth("c");
    qx::test::ScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    EXPECT_EQ(writeBoth("de"), plain);
}

TEST_F(DxfWriters, UnwritableOutputFailsAndLeavesNoFile)
{
    CDXFExport dev(0, 0, 0);
    EXPECT_EQ(dev.Begin(folder.File("missing/out.dxf"), 0, 0, 1, 1, 1), E_FAIL);

    // A file-size limit makes the writes fail part way: End must fail and leave nothing.
    HRESULT begun = S_OK, ended = S_OK;
    // The results are kept in variables and checked after the block, so that the limit is gone
    // before the test framework writes anything itself.
    const QString path = folder.File("big.dxf");
    {
        qx::test::FileSizeLimit limit(4096);
        CDXFExport big(0, 0, 0);
        begun = big.Begin(path, 0, 0, 1, 1, 1);
        // 2000 lines of 20 text lines each go far beyond 4096 bytes. Begin may still succeed; End
        // has to report a write that failed on the way and remove the partial file.
        for (int i = 0; i < 2000; ++i)
            big.Line(0, 0, 1, 1);
        ended = big.End();
    }
    EXPECT_EQ(begun, S_OK);
    EXPECT_NE(ended, S_OK);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DxfWriters, FactoryPicksTheLayoutFromTheSettings)
{
    // theSettings is shared by the whole test program, so a test names the fields it changes here
    // to have them put back.
    qx::test::SettingsRestore restore{&theSettings.AcadR12};
    for (int r12 : {0, 1}) {
        theSettings.AcadR12 = r12;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        // Type 5 selects the DXF writers, and AcadR12 decides between the two classes.
        ASSERT_EQ(qx::exporter::CreateExporter(5, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        EXPECT_EQ(vectorPdf, 0);
        EXPECT_EQ(dynamic_cast<CDXF_R12_Export*>(dev.get()) != nullptr, r12 == 1);
        EXPECT_EQ(dynamic_cast<CDXFExport*>(dev.get()) != nullptr, r12 == 0);
        // One unit per inch means that callers pass plain inches. The 1/1016 scale used in the
        // replay tests relies on it.
        EXPECT_EQ(dev->GetUnitsPerInch(), 1);
    }
}

// The fixed text is generated: change gen_dxf_fixed.py and commit its output, as an edit made only
// in DXFFixedText.cpp fails here.
TEST_F(DxfWriters, CommittedFixedTextIsWhatTheGeneratorWrites)
{
    const QString folderPath = QString(QX_SOURCE_DIR) + "/src/export/dxf";
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess gen;
    gen.start(python, {folderPath + "/gen_dxf_fixed.py"});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    QFile committed(folderPath + "/DXFFixedText.cpp");
    // Opened without the Text flag, so line ends are compared as they are stored.
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gen.readAllStandardOutput() == committed.readAll());
}

// ---- outside readers ---------------------------------------------------------------------------

// Debian's python3 with its ezdxf module, not whatever python3 comes first on the path.
constexpr const char* kSystemPython = "/usr/bin/python3";

// Adds outside programs to the writer fixture. Its tests check what another reader understands,
// not the exact text, and are skipped where that reader is not installed.
class DxfOracle : public DxfWriters {
protected:
    void SetUp() override
    {
        const qx::ProcessResult probe = qx::RunProgram(kSystemPython, {"-c", "import ezdxf"});
        // A skip in SetUp keeps the test body from running, so the tests themselves need not ask
        // for ezdxf again.
        if (probe.exitCode != 0)
            GTEST_SKIP() << "python3-ezdxf is not installed";
    }
    // Page 1 of the model through the replay into the device, at one inch to 1016 plotter units.
    void WritePage(CExport& dev, CZuvezed& model, const QString& out,
                   const std::int32_t* penVisible = nullptr)
    {
        // A plot of 4000 units becomes 4000 / 1016 = 3.937 inches.
        const double s = 1.0 / 1016.0;
        // A failed ASSERT leaves only this helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(dev.Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
        EXPORTOPTIONS o;
        // Only the pointer is stored, so the caller's table must stay alive until ExportPage
        // returns. Null stands for a call without a pen filter.
        o.penVisible = penVisible;
        CExportReplay::ExportPage(model, &dev, &o);
        ASSERT_EQ(dev.End(), S_OK);
    }
    // Runs the audit and prints "kind layer colour x y" for every entity of the model space.
    qx::ProcessResult Inspect(const QString& path)
    {
        // The error count is printed first, which is why the tests look for "errors 0" at the
        // start of the output. For MTEXT a "text" line comes before the entity's own line. Kinds
        // without a branch of their own, such as HATCH and SOLID, get the position 0 0.
        const char* script = R"(
import sys, ezdxf
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for e in auditor.errors:
    print("error", e.message)
names = set(l.dxf.name for l in doc.layers)
handles = set()
for e in doc.modelspace():
    if e.dxf.handle in handles:
        print("duplicate", e.dxf.handle)
    handles.add(e.dxf.handle)
    if e.dxf.layer not in names:
        print("undefined layer", e.dxf.layer)
    kind = e.dxftype()
    if kind == "LINE":
        p = e.dxf.start
    elif kind in ("CIRCLE", "ARC"):
        p = e.dxf.center
    elif kind == "LWPOLYLINE":
        p = e.get_points()[0]
    elif kind == "MTEXT":
        p = e.dxf.insert
        print("text", e.plain_text())
    else:
        p = (0, 0)
    print(kind, e.dxf.layer, e.dxf.color, "%.3f %.3f" % (p[0], p[1]))
)";
        return qx::RunProgram(kSystemPython, {"-c", script, path});
    }
};

TEST_F(DxfOracle, EzdxfReadsBackEveryKindInBothLayouts)
{
    const DPOINT tri[4] = {{1, 1}, {2, 1}, {1.5, 2}, {1, 1}};
    const int counts[1] = {4};
    auto draw = [&](CExport& d) {
        d.SelectPen(1);
        d.SetColor(255, 0, 0);
        d.Line(1, 2, 3, 4);
        d.SelectPen(3);
        d.SetColor(0, 0, 255);
        d.Circle(5, 2, 1, 0);
        d.Circle(5, 2, 0.5, 1);
        d.Arc(6, 3, 1, 0, std::numbers::pi);
        d.SelectPen(5);
        d.Polyline(tri, 4);
        d.Polygon(tri, 4);
        d.PolyPolygon(tri, counts, 1);
        d.Rectangle(7, 1, 8, 2, 1);
        d.Rectangle(7, 1, 8, 2, 0);
        d.Text(2, 2, 0, 0.2, 0, "Plan A\nrev 2", 1);
    };
    for (int metric : {0, 1}) {
        CDXF_R12_Export r12(metric);
        Flag(r12, {1, 3, 5});
        const QString r12Path = folder.File(QString("r12_%1.dxf").arg(metric));
        Write(r12, draw, 10, 5, QFileInfo(r12Path).fileName());
        CDXFExport d2000(metric, 0, 1);
        Flag(d2000, {1, 3, 5});
        const QString path2000 = folder.File(QString("d2000_%1.dxf").arg(metric));
        Write(d2000, draw, 10, 5, QFileInfo(path2000).fileName());

        const double s = metric ? 25.4 : 1.0;
        const QString line = QString("LINE 0 1 %1 %2").arg(1 * s, 0, 'f', 3).arg(2 * s, 0, 'f', 3);
        const QString circle = QString("CIRCLE 1 5 %1 %2").arg(5 * s, 0, 'f', 3).arg(2 * s, 0, 'f', 3);
        const QString arc = QString("ARC 1 5 %1 %2").arg(6 * s, 0, 'f', 3).arg(3 * s, 0, 'f', 3);
        for (const QString& path : {r12Path, path2000}) {
            const qx::ProcessResult r = Inspect(path);
            ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
            const QString out = r.standardOutput;
            EXPECT_TRUE(out.startsWith("errors 0\n")) << path.toStdString() << "\n" << out.toStdString();
            EXPECT_FALSE(out.contains("duplicate")) << out.toStdString();
            EXPECT_FALSE(out.contains("undefined layer")) << out.toStdString();
            EXPECT_TRUE(out.contains(line)) << out.toStdString();
            EXPECT_TRUE(out.contains(circle)) << out.toStdString();
            EXPECT_TRUE(out.contains(arc)) << out.toStdString();
            if (path == path2000) {
                EXPECT_TRUE(out.contains("HATCH 2 5")) << out.toStdString();
                EXPECT_TRUE(out.contains("SOLID 2 5")) << out.toStdString();
                // \P is a paragraph break to the reader; \~ stays as the blank that does not break.
                EXPECT_TRUE(out.contains("text Plan\\~A\nrev\\~2")) << out.toStdString();
            } else {
                EXPECT_TRUE(out.contains("POLYLINE 2 5")) << out.toStdString();
            }
        }
    }
}

// A CAD program reads a label's backslashes, braces and carets as format codes unless they are
// escaped: each label must read back exactly as it was drawn.
TEST_F(DxfOracle, LabelsReadBackWithTheirBackslashesBracesAndCarets)
{
    // The labels hold text that looks like format codes: \P in the path would break the line, \~
    // would become a blank, braces would vanish as a group and ^ would start a control code.
    const std::vector<std::string> labels = {"C:\\PLANS\\NEW", "{A} 50%", "x^2", "a\\~b\\P", "\\{}^"};
    CDXFExport dev(0, 0, 1);
    Write(
        dev,
        [&](CExport& d) {
            for (std::size_t i = 0; i < labels.size(); ++i)
                d.Text(1, 1 + 0.5 * double(i), 0, 0.2, 0, labels[i].c_str(), 1);
        },
        10, 5, "labels.dxf");
    // The brackets make lost or added characters at either end of a label visible.
    const char* script = R"(
import sys, ezdxf
from ezdxf.tools.text import plain_mtext
for e in ezdxf.readfile(sys.argv[1]).modelspace().query("MTEXT"):
    print("text [%s]" % plain_mtext(e.text))
)";
    const qx::ProcessResult r = qx::RunProgram(kSystemPython, {"-c", script, folder.File("labels.dxf")});
    ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    std::string expected;
    for (const std::string& label : labels)
        expected += "text [" + label + "]\n";
    // The whole output is compared, so a missing, doubled or reordered label fails too.
    EXPECT_EQ(r.standardOutput.toStdString(), expected);
}

TEST_F(DxfOracle, PlotFileConvertsThroughTheReplay)
{
    // HP-GL with a frame, a circle, a sloping line, a filled rectangle and a label, which ends at
    // the character 3. In a C++ literal that \x03 must not be followed by a hex digit, or the
    // escape would swallow it; the semicolon prevents that.
    const QString plot =
        folder.Write("p.plt", "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;SP2;PU2000,1500;CI500;"
                              "PU1000,1000;PD1500,1200;PU0,0;SP3;PA500,500;RA900,900;"
                              "LBQuorvex\x03;");
    CZuvezed model;
    qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
    // Must be set before the next line, which builds the load options from the settings.
    theSettings.StrictTypeDetection = 0;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    ASSERT_GE(model.GetPagesBuilt(), 1);
    // The plot is loaded once and exported twice, so the first export must leave the model fit for
    // the second.
    for (int r12 : {1, 0}) {
        qx::test::SettingsRestore restore{&theSettings.AcadR12};
        theSettings.AcadR12 = r12;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(5, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        const QString out = folder.File(QString("plot%1.dxf").arg(r12));
        ASSERT_NO_FATAL_FAILURE(WritePage(*dev, model, out));
        const qx::ProcessResult r = Inspect(out);
        ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        EXPECT_TRUE(r.standardOutput.startsWith("errors 0\n")) << r.standardOutput.toStdString();
        // "POLYLINE" also matches LWPOLYLINE, so the check holds for either layout, whichever way
        // the replay joins its strokes.
        EXPECT_TRUE(r.standardOutput.contains("LINE") || r.standardOutput.contains("POLYLINE"));
        EXPECT_TRUE(r.standardOutput.contains("CIRCLE")) << r.standardOutput.toStdString();
    }
}

// A label's pen and colour reach the writer with the strokes of its glyphs, after the text itself:
// the MTEXT must still carry them, not those of the entity before it, nor lend them to the next.
// Pens hidden in the view leave out their own labels, not those that follow their strokes.
TEST_F(DxfOracle, MTextTakesThePenAndColourOfItsOwnLabel)
{
    // The pens change between line and label on purpose: a red line, a blue label, then a red line
    // and a red label. A label that took its neighbour's pen or colour would show up in the list
    // of kinds.
    const QString plot = folder.Write("labels.plt", "IN;PC1,255,0,0;PC2,0,0,255;SP1;PU0,0;PD4000,0;"
                                                    "SP2;PU1000,1000;LBBLUE\x03;SP1;PU0,3000;PD4000,3000;"
                                                    "PU500,2000;LBRED\x03;");
    CZuvezed model;
    qx::test::SettingsRestore settings{&theSettings.StrictTypeDetection, &theSettings.AcadR12,
                                       &theSettings.DxfMText};
    theSettings.StrictTypeDetection = 0;
    theSettings.AcadR12 = 0;
    theSettings.DxfMText = 1;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // hiddenPen 0 hides nothing. The kinds are "entity layer colour" in plot order, and the texts
    // are the labels that must remain.
    struct Case {
        const char* name;
        int hiddenPen;
        const char* kinds;
        std::vector<const char*> texts;
    };
    for (const Case& c :
         {Case{"every pen shown", 0, "LINE 0 1 | MTEXT 1 5 | LINE 0 1 | MTEXT 0 1", {"BLUE", "RED"}},
          Case{"pen 1 hidden", 1, "MTEXT 1 5", {"BLUE"}},
          Case{"pen 2 hidden", 2, "LINE 0 1 | LINE 0 1 | MTEXT 0 1", {"RED"}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> visible(256, 1);
        // For hiddenPen 0 this writes 1 over the 1 already in entry 0; for 1 or 2 it clears that
        // pen's entry.
        visible[std::size_t(c.hiddenPen)] = c.hiddenPen == 0;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(5, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        ASSERT_EQ(dev->GetTextMode(), 1);
        // Both pens are flagged even when one is hidden, so the layer numbers stay put: with pen 1
        // hidden, pen 2 is still on layer 1 and its label reads "MTEXT 1 5".
        Flag(*dev, {1, 2});
        const QString out = folder.File("labels.dxf");
        ASSERT_NO_FATAL_FAILURE(WritePage(*dev, model, out, visible.data()));

        const qx::ProcessResult r = Inspect(out);
        ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        const QString text = r.standardOutput;
        EXPECT_TRUE(text.startsWith("errors 0\n")) << text.toStdString();
        // Entity by entity, in the order of the plot: kind, layer and colour index.
        QStringList kinds;
        // Polylines are let through although no case expects one: glyph strokes written beside
        // their MTEXT would then appear as extra entries and fail the comparison.
        for (const QString& line : text.split('\n'))
            if (line.startsWith("LINE") || line.startsWith("LWPOLYLINE") || line.startsWith("MTEXT"))
                kinds << line.section(' ', 0, 2);
        EXPECT_EQ(kinds.join(" | ").toStdString(), c.kinds) << text.toStdString();
        EXPECT_EQ(int(text.count("text ")), int(c.texts.size())) << text.toStdString();
        for (const char* label : c.texts)
            EXPECT_TRUE(text.contains(QStringLiteral("text ") + QLatin1String(label))) << text.toStdString();
    }
}

TEST_F(DxfOracle, AnotherCadProgramPrintsWhatOurRendererShows)
{
    if (QStandardPaths::findExecutable("librecad").isEmpty())
        GTEST_SKIP() << "librecad is not installed";
    const QString plot = folder.Write("frame.plt", "IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;PU1000,1000;"
                                                   "PD7000,5000;SP2;PU4000,3000;CI1500;PU500,4500;"
                                                   "PD2500,4500,2500,5500,500,5500,500,4500;PU;");
    CZuvezed model;
    qx::test::SettingsRestore settings{&theSettings.StrictTypeDetection, &theSettings.AcadR12};
    theSettings.StrictTypeDetection = 0;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // 72 / 1016 pixels per plotter unit is 72 dots per inch, the resolution given to pdftoppm
    // below, so the two images have the same scale.
    const QImage ours = InkMask(qx::test::RenderPageImage(model, 72.0 / 1016.0, 4));
    ASSERT_FALSE(ours.isNull());
    for (int r12 : {1, 0}) {
        theSettings.AcadR12 = r12;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(5, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        const QString out = folder.File(QString("frame%1.dxf").arg(r12));
        const double s = 1.0 / 1016.0;
        ASSERT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(model, dev.get(), &o);
        ASSERT_EQ(dev->End(), S_OK);

        // It prints beside its input, fitted to its page.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the Qt program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess cad;
        cad.setProcessEnvironment(env);
        cad.setWorkingDirectory(folder.Path());
        cad.start("librecad", {"dxf2pdf", "-a", out});
        ASSERT_TRUE(cad.waitForFinished(120000));
        const QString pdf = folder.File(QString("frame%1.pdf").arg(r12));
        // Success is judged by the PDF itself, which takes the input's base name: frame1.dxf gives
        // frame1.pdf.
        ASSERT_TRUE(QFile::exists(pdf)) << cad.readAllStandardError().toStdString();
        // With -singlefile the tool adds no page number, only its extension, to the output name,
        // so the image is frame1.pdf.ppm.
        const qx::ProcessResult r = qx::RunProgram("pdftoppm", {"-r", "72", "-singlefile", pdf, pdf});
        ASSERT_EQ(r.exitCode, 0);
        const QImage theirs = InkMask(QImage(pdf + ".ppm"));
        ASSERT_FALSE(theirs.isNull());
        // Coverage is checked in both directions, as one alone would miss half the errors: a line
        // missing from one image fails one check, and a line too many fails the other.
        EXPECT_GT(InkCovered(theirs, ours, 3), 0.9) << "R12 " << r12;
        EXPECT_GT(InkCovered(ours, theirs, 3), 0.9) << "R12 " << r12;
    }
}

} // namespace
