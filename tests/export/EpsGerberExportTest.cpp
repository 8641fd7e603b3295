// The EPS and Gerber writers: exact lines as the two formats' conventions fix them, and outside
// interpreters (Ghostscript, gerbv) drawing what our renderer draws.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/EPSExport.h"
#include "export/ExporterFactory.h"
#include "export/GerberExport.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "platform/TempFile.h"
#include "support/RenderImage.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::test::InkCovered;
using qx::test::InkMask;
using qx::test::ReadFileBytes;

// Write takes a writer through Begin, the drawing calls and End, then reads the finished file
// back. EpsBody and GerberBody cut that text down to what the drawing calls put there, so a test
// can compare an exact string without the header and trailer.
class EpsGerber : public ::testing::Test {
protected:
    qx::test::TempFolder folder;

    // The bytes are read after End because both formats finish their text there, and the Gerber
    // aperture table stands ahead of the drawing even though widths arrive during it. EXPECT is
    // used since gtest's ASSERT macros need a function returning void. Calls that keep the default
    // name share one path.
    std::string Write(CExport& dev, const std::function<void(CExport&)>& draw, double x1 = 612,
                      double y1 = 792, const QString& name = "out")
    {
        const QString path = folder.File(name);
        EXPECT_EQ(dev.Begin(path, 0, 0, x1, y1, 1), S_OK);
        draw(dev);
        EXPECT_EQ(dev.End(), S_OK);
        return ReadFileBytes(path);
    }
    // What the page's drawing calls wrote: between the page setup and "showpage".
    static std::string EpsBody(const std::string& file)
    {
        const std::string setup = "0 setlinewidth 0 setgray [ ] 0 setdash\n\n";
        const std::size_t a = file.find(setup);
        // Searching from the back finds the closing "showpage". If either marker is missing the
        // result is an empty string, which then fails against a non-empty expectation.
        const std::size_t b = file.rfind("showpage\n");
        if (a == std::string::npos || b == std::string::npos)
            return {};
        return file.substr(a + setup.size(), b - a - setup.size());
    }
    // An empty result has two meanings here: no markers, or a page on which nothing was drawn.
    // Compare the whole file when testing an empty page.
    static std::string GerberBody(const std::string& file)
    {
        const std::string head = "%LNEXPORT*%\r\nD02*\r\n";
        const std::size_t a = file.find(head);
        const std::size_t b = file.rfind("D02M02*\r\n");
        if (a == std::string::npos || b == std::string::npos)
            return {};
        return file.substr(a + head.size(), b - a - head.size());
    }
};

// ---- EPS --------------------------------------------------------------------------------------

TEST_F(EpsGerber, EpsHeadPrologAndTrailer)
{
    CEPSExport dev;
    const std::string file = Write(dev, [](CExport&) {});
    EXPECT_TRUE(file.starts_with("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Quorvex\n%%CreationDate: none\n"
                                 "%%BoundingBox: 0 0 612 792\n%%Pages: 1\n%%EndComments\n"
                                 "/$maindict 6400 dict def \n$maindict begin\n% Rectangle draw operator:\n"));
    EXPECT_NE(file.find("} def\n\nend\n%%EndProlog\n%%Page: 1\n$maindict begin\n/savedstate save def\n"
                        "% Round joints and caps:\n1 setlinecap 1 setlinejoin\n\n% Black thin lines:\n"
                        "0 setlinewidth 0 setgray [ ] 0 setdash\n\nshowpage\n"),
              std::string::npos);
    // The newline after the name matters: without it "/polf" would also be found in "/polfd", and
    // "/cirf" in "/cirfd".
    for (const char* proc : {"/recd\n", "/recf\n", "/pold\n", "/polf\n", "/polfd\n", "/cirf\n", "/cird\n",
                             "/cirfd\n", "/segd\n"})
        EXPECT_NE(file.find(proc), std::string::npos) << proc;
    EXPECT_TRUE(file.ends_with("showpage\nsavedstate restore\n\nend % $maindict\n\n%%Trailer\n"));
    // EPS lines end in a bare line feed, unlike the Gerber writer's, which contain carriage
    // returns.
    EXPECT_EQ(file.find('\r'), std::string::npos);

    // A fractional page must grow to the next whole point, because rounding to nearest would give
    // 612 by 792 and cut off the last fraction.
    CEPSExport odd;
    const std::string box = Write(
        odd, [](CExport&) {}, 612.2, 792.1, "odd");
    EXPECT_NE(box.find("%%BoundingBox: 0 0 613 793\n"), std::string::npos);
}

TEST_F(EpsGerber, EpsDrawingLines)
{
    // Seven is one more than the six points that fit on an output line, so the last point has to
    // wrap.
    std::vector<DPOINT> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({double(i), double(i)});
    const DPOINT two[2] = {{0, 0}, {1, 1}};
    // Both rings run counterclockwise. Under the nonzero rule the inner square would therefore be
    // painted, and under even-odd it is a hole, so the choice between fill and eofill changes the
    // picture.
    const DPOINT squares[8] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const int counts[2] = {4, 4};
    struct Case {
        const char* name;
        std::function<void(CEPSExport&)> draw;
        std::string expected;
    };
    // Each expected string is the complete body, so an extra or missing line fails too. Colours
    // are divided by 255, as in 128 / 255 = 0.50 and 250 / 255 = 0.98. The width 2.25 is exact in
    // binary, so one decimal is a tie and goes to the even digit, 2.2.
    const std::vector<Case> cases = {
        {"two-point polyline", [&](CEPSExport& d) { d.Polyline(two, 2); },
         "   0.0    0.0     1.0    1.0  2 pold\n"},
        {"seven points, six a line", [&](CEPSExport& d) { d.Polyline(seven.data(), 7); },
         "\n   0.0    0.0     1.0    1.0     2.0    2.0     3.0    3.0     4.0    4.0     5.0    5.0\n"
         "   6.0    6.0\n  7 pold\n"},
        {"filled polygon", [&](CEPSExport& d) { d.Polygon(two, 2); },
         "   0.0    0.0     1.0    1.0  2 polf\n"},
        {"colour", [&](CEPSExport& d) { d.SetColor(255, 128, 0); }, "1.00 0.50 0.00 setrgbcolor\n"},
        {"near-white without adjustment", [&](CEPSExport& d) { d.SetColor(255, 250, 250); },
         "1.00 0.98 0.98 setrgbcolor\n"},
        {"near-white with adjustment",
         [&](CEPSExport& d) {
             // The adjustment must be switched on before the colour is set, since SetColor writes
             // its line with the setting then in force. Near-white then comes out black instead of
             // vanishing on white paper.
             d.SetAdjustColors(1);
             d.SetColor(255, 250, 250);
         },
         "0.00 0.00 0.00 setrgbcolor\n"},
        {"width", [&](CEPSExport& d) { d.SetLineWidth(2.25); }, "   2.2 setlinewidth\n"},
        {"dash types",
         [&](CEPSExport& d) {
             // Types 9 and -1 both produce an empty dash array, which PostScript draws as a solid
             // line.
             d.SetLineType(4);
             d.SetLineType(9);
             d.SetLineType(-1);
         },
         "[8 4 1 4] 0 setdash\n[] 0 setdash\n[] 0 setdash\n"},
        {"line ends and joins",
         [&](CEPSExport& d) {
             // The first argument selects the cap: 1, 2 and 4 become PostScript's 0 (butt), 2
             // (projecting square) and 1 (round).
             d.SetLineAttributes(1, 5, 5);
             d.SetLineAttributes(2, 1, 5);
             d.SetLineAttributes(4, 4, 5);
         },
         "0 setlinecap 2 setlinejoin\n2 setlinecap 1 setlinejoin\n1 setlinecap 1 setlinejoin\n"},
        {"dash types over a pattern length",
         [&](CEPSExport& d) {
             // The dashes and gaps add up to the requested length: 20 + 20 = 40, and 12 + 5 x 6 =
             // 42. Setting a length writes nothing itself, so it has to come before the
             // SetLineType that uses it.
             d.SetUserLineTypeLength(2, 40.0);
             d.SetLineType(2);
             d.SetUserLineTypeLength(6, 42.0);
             d.SetLineType(6);
         },
         "[20 20] 0 setdash\n[12 6 6 6 6 6] 0 setdash\n"},
        {"user line type",
         [&](CEPSExport& d) {
             // Elements are proportions, not lengths. These sum to 45, so a pattern length of 90
             // doubles them to 40 20 10 20.
             const int elements[4] = {20, 10, 5, 10};
             d.DefineUserLineType(1, 4, elements);
             d.SetUserLineTypeLength(1, 90.0);
             d.SetLineType(1);
         },
         "[40 20 10 20] 0 setdash\n"},
        {"segment", [&](CEPSExport& d) { d.Line(1, 2, 3, 4); }, "   1.0    2.0     3.0    4.0 segd\n"},
        {"rectangles",
         [&](CEPSExport& d) {
             // The corners go in as x1, y1, x2, y2 but are written as x1 x2 y1 y2, the order the
             // expected recf and recd lines show. The last argument selects filled (1) or outlined
             // (0).
             d.Rectangle(10, 20, 30, 40, 1);
             d.Rectangle(10, 20, 30, 40, 0);
         },
         "  10.0   30.0    20.0   40.0 recf\n  10.0   30.0    20.0   40.0 recd\n"},
        {"circles",
         [&](CEPSExport& d) {
             d.Circle(5, 6, 7, 1);
             d.Circle(5, 6, 7, 0);
         },
         "   5.0    6.0     7.0 cirf\n   5.0    6.0     7.0 cird\n"},
        {"rings even-odd by default", [&](CEPSExport& d) { d.PolyPolygon(squares, counts, 2); },
         "gsave newpath\n   0.0    0.0 moveto\n   4.0    0.0 lineto\n   4.0    4.0 lineto\n   0.0    4.0 lineto\n"
         "closepath\n   1.0    1.0 moveto\n   2.0    1.0 lineto\n   2.0    2.0 lineto\n   1.0    2.0 lineto\n"
         "closepath\neofill grestore\n"},
    };
    for (const Case& c : cases) {
        // A new writer per case keeps colour, dash and fill state from leaking into the next
        // expectation. The cast below is valid because Write hands back this same object as a
        // CExport.
        CEPSExport dev;
        EXPECT_EQ(EpsBody(Write(dev, [&](CExport& d) { c.draw(static_cast<CEPSExport&>(d)); })), c.expected)
            << c.name;
    }
    // Mode 2 selects the nonzero rule and mode 1 goes back to even-odd, both on one writer.
    CEPSExport winding;
    const std::string body = EpsBody(Write(winding, [&](CExport& d) {
        d.SetFillMode(2);
        d.PolyPolygon(squares, counts, 2);
        d.SetFillMode(1);
        d.PolyPolygon(squares, counts, 2);
    }));
    // The leading newline stops this search from matching the tail of "eofill grestore".
    const std::size_t fill = body.find("\nfill grestore\n");
    EXPECT_NE(fill, std::string::npos);
    EXPECT_GT(body.find("\neofill grestore\n"), fill);
}

TEST_F(EpsGerber, NumbersKeepTheDotUnderAGermanLocale)
{
    // Fractional coordinates are needed here, since whole numbers could hide a decimal comma.
    const DPOINT tri[3] = {{0.25, 0.5}, {10.75, 0.5}, {5.5, 8.125}};
    // Runs the same drawing through both writers and joins the two files into one string. The tag
    // keeps the files of the two runs apart.
    auto both = [&](const QString& tag) {
        CEPSExport eps;
        CGerberExport gerber;
        auto draw = [&](CExport& d) {
            d.SetColor(10, 200, 30);
            d.SetLineWidth(1.5);
            d.Polygon(tri, 3);
            d.Circle(3.5, 4.5, 2.25, 0);
        };
        return Write(eps, draw, 612, 792, tag + ".eps") + Write(gerber, draw, 612, 792, tag + ".gbr");
    };
    // The reference has to be produced before the locale changes, or both sides of the comparison
    // would be German.
    const std::string plain = both("c");
    qx::test::ScopedLocale german("de_DE.UTF-8");
    // If the locale could not be set, the comparison would pass without having tested anything.
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    EXPECT_EQ(both("de"), plain);
}

// ---- Gerber -----------------------------------------------------------------------------------

TEST_F(EpsGerber, GerberApertures)
{
    CGerberExport dev;
    // Coordinates and widths count 10000 to the inch, so 100 is 0.010 inch. Width 0 gets the 0.001
    // aperture instead of an invisible one, and 100.4 rounds to 0.010 as well, so it adds no
    // aperture and no new D11 line.
    const std::string file = Write(dev, [](CExport& d) {
        d.SetLineWidth(0);
        d.Line(0, 0, 1, 1);
        d.SetLineWidth(100);
        d.Line(0, 0, 1, 1);
        d.SetLineWidth(100.4);
        d.Line(0, 0, 1, 1);
    });
    EXPECT_NE(file.find("%MOIN*%\r\n%ADD10C,0.001*%\r\n%ADD11C,0.010*%\r\n%LNEXPORT*%"), std::string::npos);
    const std::string body = GerberBody(file);
    // Aperture selections end in "\r\n" but coordinate lines end in "\n\r". The comparison is byte
    // for byte, so the two orders must not be evened out.
    EXPECT_EQ(body,
              "D10*\r\nX0Y0D02*\n\rX1Y1D01*\n\rD11*\r\nX0Y0D02*\n\rX1Y1D01*\n\rX0Y0D02*\n\rX1Y1D01*\n\r");

    // Past the table's end a width takes the nearest aperture already defined.
    CGerberExport full;
    const std::string many = GerberBody(Write(
        full,
        [](CExport& d) {
            // Codes start at D10, so width 5000, the fiftieth, is D59. It lies 30 units from the
            // 5030 requested next, closer than any other multiple of 100.
            for (int w = 1; w <= CGerberExport::kMaxApertures; ++w)
                d.SetLineWidth(w * 100);
            d.SetLineWidth(5030);
            d.Line(0, 0, 1, 1);
        },
        612, 792, "full"));
    // The count staying at the maximum shows that 5030 was mapped to an existing aperture and not
    // added.
    EXPECT_EQ(full.GetApertureCount(), CGerberExport::kMaxApertures);
    EXPECT_TRUE(many.ends_with("D59*\r\nX0Y0D02*\n\rX1Y1D01*\n\r")) << many.substr(many.size() - 40);
}

TEST_F(EpsGerber, GerberDrawing)
{
    // The repeated point 100,0 is deliberate input: it must produce no line. An unchanged
    // coordinate is left out as well, so the step to 100,50 is written as just "Y50D01*".
    const DPOINT path[4] = {{0, 0}, {100, 0}, {100, 0}, {100, 50}};
    // Three closed rings: a square, a hole inside it, and a separate square beside it. Clear
    // polarity (LPC) erases what is already drawn, so the hole must follow its outer ring, and LPD
    // must return before the neighbour is filled.
    const DPOINT rings[15] = {{0, 0},   {100, 0}, {100, 100}, {0, 100},   {0, 0},
                              {20, 20}, {40, 20}, {40, 40},   {20, 40},   {20, 20},
                              {200, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 0}};
    const int counts[3] = {5, 5, 5};
    struct Case {
        const char* name;
        std::function<void(CExport&)> draw;
        std::string expected;
    };
    // Rectangles write both coordinates at every corner, while polylines and polygons drop the
    // unchanged one. The last case stops at the limits of a 32-bit int, because converting a
    // larger double to int is undefined in C++.
    const std::vector<Case> cases = {
        {"line", [](CExport& d) { d.Line(10000, 20000, 15000, 20000); },
         "X10000Y20000D02*\n\rX15000Y20000D01*\n\r"},
        {"modal polyline", [&](CExport& d) { d.Polyline(path, 4); }, "X0Y0D02*\n\rX100D01*\n\rY50D01*\n\r"},
        {"filled rectangle", [](CExport& d) { d.Rectangle(1, 2, 3, 4, 1); },
         "G36*\n\rX1Y2D02*\n\rX3Y2D01*\n\rX3Y4D01*\n\rX1Y4D01*\n\rX1Y2D01*\n\rG37*\n\r"},
        {"outlined rectangle", [](CExport& d) { d.Rectangle(1, 2, 3, 4, 0); },
         "X1Y2D02*\n\rX3Y2D01*\n\rX3Y4D01*\n\rX1Y4D01*\n\rX1Y2D01*\n\r"},
        {"polygon closes with a move", [&](CExport& d) { d.Polygon(path, 4); },
         "G36*\n\rX0Y0D02*\n\rX100D01*\n\rY50D01*\n\rX0Y0D02*\n\rG37*\n\r"},
        {"hole cleared, neighbour dark", [&](CExport& d) { d.PolyPolygon(rings, counts, 3); },
         "G36*\n\rX0Y0D02*\n\rX100D01*\n\rY100D01*\n\rX0D01*\n\rY0D01*\n\rX0Y0D02*\n\rG37*\n\r"
         "%LPC*%\n\rG36*\n\rX20Y20D02*\n\rX40D01*\n\rY40D01*\n\rX20D01*\n\rY20D01*\n\rX20Y20D02*\n\rG37*\n\r%LPD*%\n\r"
         "G36*\n\rX200Y0D02*\n\rX300D01*\n\rY100D01*\n\rX200D01*\n\rY0D01*\n\rX200Y0D02*\n\rG37*\n\r"},
        {"huge coordinates clamp", [](CExport& d) { d.Line(1e12, -1e12, 0, 0); },
         "X2147483647Y-2147483648D02*\n\rX0Y0D01*\n\r"},
    };
    for (const Case& c : cases) {
        // Omitted coordinates depend on the previous position, so a shared writer would make the
        // expectations depend on case order.
        CGerberExport dev;
        EXPECT_EQ(GerberBody(Write(dev, c.draw)), c.expected) << c.name;
    }
}

TEST_F(EpsGerber, GerberEmptyPageAndNoBodyFileLeft)
{
    // The temporary folder may already hold QXG files, so the listing is compared with this
    // snapshot and not with an empty list.
    const QStringList before = QDir(qx::PrivateTempFolder()).entryList({"QXG*"}, QDir::Files);
    CGerberExport dev;
    const std::string file = Write(dev, [](CExport&) {});
    // With no width set there are no aperture definitions, and the layer name directly follows the
    // units line.
    EXPECT_EQ(file,
              "G04 Created by Quorvex by Oltrane Systemworks*\r\n%FSLAX44Y44*%\r\n%MOIN*%\r\n%LNEXPORT*%\r\n"
              "D02*\r\nD02M02*\r\n");
    EXPECT_EQ(QDir(qx::PrivateTempFolder()).entryList({"QXG*"}, QDir::Files), before);
}

TEST_F(EpsGerber, InsideTestIsEvenOdd)
{
    // The closing edge from 0,10 back to 0,0 is implied. A horizontal ray from 5,5 crosses one
    // side, which is odd and so inside; from 15,5 it crosses none or two, depending on direction.
    const DPOINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(CGerberExport::IsInsidePolygon(4, square, 5, 5), 1);
    EXPECT_EQ(CGerberExport::IsInsidePolygon(4, square, 15, 5), 0);
    EXPECT_EQ(CGerberExport::IsInsidePolygon(4, square, 5, -1), 0);
}

TEST_F(EpsGerber, UnwritableOutputFailsAndLeavesNoFile)
{
    // Format 3 is the EPS writer and 8 the Gerber writer, the same numbers the interpreter tests
    // below pass to Convert.
    for (int format : {3, 8}) {
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        // The folder "missing" is never created, so the failure must already be reported by Begin.
        EXPECT_EQ(dev->Begin(folder.File("missing/out"), 0, 0, 100, 100, 1), E_FAIL);
    }
    const QStringList before = QDir(qx::PrivateTempFolder()).entryList({"QXG*"}, QDir::Files);
    // A file-size limit makes the writes fail part way.
    std::vector<HRESULT> ended;
    {
        // Results are only collected inside this scope and compared after it, so that gtest's own
        // output is not produced under the limit.
        qx::test::FileSizeLimit limit(4096);
        for (int format : {3, 8}) {
            std::unique_ptr<CExport> dev;
            int vectorPdf = 0;
            qx::exporter::CreateExporter(format, dev, vectorPdf,
                                         qx::exporter::ExporterSettings::FromSettings(theSettings));
            const QString path = folder.File(QString("big%1").arg(format));
            dev->Begin(path, 0, 0, 100, 100, 1);
            // An EPS segment line takes at least 34 bytes, so 3000 of them come to about 100 KB,
            // far past the 4096 allowed. The drawing calls report nothing here; the error has to
            // surface in End.
            for (int i = 0; i < 3000; ++i)
                dev->Line(i, i, i + 1, i + 1);
            ended.push_back(dev->End());
            // File presence is stored as an HRESULT to fit the same list: E_FAIL here means the
            // partial file is gone, which is the wanted outcome.
            ended.push_back(QFile::exists(path) ? S_OK : E_FAIL);
        }
    }
    EXPECT_EQ(ended, (std::vector<HRESULT>{E_FAIL, E_FAIL, E_FAIL, E_FAIL}));
    EXPECT_EQ(QDir(qx::PrivateTempFolder()).entryList({"QXG*"}, QDir::Files), before);
}

// ---- outside interpreters ---------------------------------------------------------------------

class EpsGerberOracle : public EpsGerber {
protected:
    // A plot of solid lines in three widths, a filled polygon with a hole, a filled rectangle and
    // a circle, converted through the replay like a Save As.
    void Convert(int format, CZuvezed& model, const QString& out)
    {
        // PM1 closes the outer square and starts the hole, PM2 ends the polygon and FP fills it.
        // The circle and rectangle that follow stay clear of 1500,1500, so ink there can only come
        // from a wrongly filled hole.
        const QString plot =
            folder.Write("p.plt", "IN;SP1;PW0.5;PU0,0;PD6000,0,6000,4000,0,4000,0,0;PU;SP2;PW1.5;"
                                  "PM0;PU500,500;PD2500,500,2500,2500,500,2500,500,500;PM1;"
                                  "PU1000,1000;PD2000,1000,2000,2000,1000,2000,1000,1000;PM2;FP;"
                                  "PU500,3500;PD2500,3500;PU3000,2000;CI800;"
                                  "PU4500,500;RA5500,1500;");
        // Construct the restorer before changing the setting, so that it sees the old value. The
        // change in turn must precede FromSettings, which reads the options handed to the model.
        qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
        theSettings.StrictTypeDetection = 0;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
        ASSERT_EQ(qx::test::ExportFirstPage(model, format, out), S_OK);
    }
    // Both pictures show the same drawing, and the middle of the hole (1500, 1500 of the
    // 6000 x 4000 frame) stays paper.
    static void ExpectSameDrawing(const QImage& theirs, CZuvezed& model)
    {
        const QImage theirInk = InkMask(theirs);
        // Stops before the pixel lookup if the interpreter's picture could not be loaded.
        ASSERT_FALSE(theirInk.isNull());
        // At 72 / 1016 a plot unit scales to points, one pixel each, matching the 72 dpi asked of
        // both interpreters.
        const QImage ourInk = InkMask(qx::test::RenderPageImage(model, 72.0 / 1016.0, 4));
        // Image rows count downwards, so the hole's middle lies 1500 / 6000 = 0.25 across and 2500
        // / 4000 = 0.625 down. Pixel 60, 112 fits that on a mask of 240 by 180 and must move if
        // the mask size changes.
        EXPECT_EQ(theirInk.pixel(60, 112), qRgb(255, 255, 255)) << "the hole is filled";
        // Both directions are needed: one alone would accept a picture that contains the right
        // drawing plus extra ink.
        EXPECT_GT(InkCovered(theirInk, ourInk, 2), 0.95);
        EXPECT_GT(InkCovered(ourInk, theirInk, 2), 0.95);
    }
};

TEST_F(EpsGerberOracle, GhostscriptDrawsTheEpsLikeOurRenderer)
{
    if (QStandardPaths::findExecutable("gs").isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    CZuvezed model;
    const QString eps = folder.File("p.eps");
    Convert(3, model, eps);
    const QString png = folder.File("p.png");
    // The page is the bounding box: the file's own size in points.
    const int w = int(model.GetPage(0).maxX * 72.0 / 1016.0 + 0.9),
              h = int(model.GetPage(0).maxY * 72.0 / 1016.0 + 0.9);
    // A maxX of 6000 gives 425.2 points, and adding 0.9 before truncation makes it 426. FIXEDMEDIA
    // holds the page at that size, and BATCH with NOPAUSE keeps Ghostscript from waiting for a key
    // or staying at its prompt.
    const qx::ProcessResult r = qx::RunProgram(
        "gs",
        {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-dFIXEDMEDIA", QString("-dDEVICEWIDTHPOINTS=%1").arg(w),
         QString("-dDEVICEHEIGHTPOINTS=%1").arg(h), "-sDEVICE=pnggray", "-r72", "-sOutputFile=" + png, eps});
    ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    ExpectSameDrawing(QImage(png), model);
}

TEST_F(EpsGerberOracle, GerbvDrawsTheGerberLikeOurRenderer)
{
    if (QStandardPaths::findExecutable("gerbv").isEmpty())
        GTEST_SKIP() << "gerbv is not installed";
    CZuvezed model;
    const QString gbr = folder.File("p.gbr");
    Convert(8, model, gbr);
    const QString png = folder.File("p.png");
    // Black artwork on white at 72 dpi.
    const double w = model.GetPage(0).maxX / 1016.0, h = model.GetPage(0).maxY / 1016.0;
    // gerbv reads its numbers in the locale it runs under; ours are written with a dot.
    QProcess gerbv;
    // Starting from the system environment keeps PATH and the rest; LC_ALL overrides the other
    // locale variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    gerbv.setProcessEnvironment(env);
    // The window is given in inches with 0.2 to spare, about 14 pixels at 72 dpi. QString's plain
    // %1 formats with a dot whatever the locale.
    gerbv.start("gerbv", {"-x", "png", "-D", "72", "-b", "#FFFFFF", "-f", "#000000FF", "-W",
                          QString("%1x%2").arg(w + 0.2, 0, 'f', 3).arg(h + 0.2, 0, 'f', 3), "-o", png, gbr});
    // False means a timeout after 60 seconds or a program that never started; the exit code has
    // meaning only once the process has finished.
    ASSERT_TRUE(gerbv.waitForFinished(60000));
    ASSERT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
    ExpectSameDrawing(QImage(png), model);
}

} // namespace
