// The SVG writer: exact element text, styles, the y turn, gzip output, and failures that leave
// no file behind.
#include "export/SvgExport.h"
#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Runs a small SVG through the writer and returns the document text.
class SvgWriter : public ::testing::Test {
protected:
    // Declared before path because members are initialised in declaration order and path is built
    // from dir.path(). The folder is removed with the fixture, and the output with it.
    QTemporaryDir dir;
    QString path = dir.path() + "/plan.svg";

    // Draws through body between Begin and End, then reads the file back, so a test sees what is
    // on disk once End has returned. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value. A second call in the same test writes to the same path.
    template <class Body>
    std::string Write(Body body, double width = 900.0, double height = 900.0, int compress = 0)
    {
        CSvgExport svg(compress);
        EXPECT_EQ(svg.Begin(path, 0, 0, width, height, 1), S_OK);
        body(svg);
        EXPECT_EQ(svg.End(), S_OK);
        return qx::test::ReadFileBytes(path);
    }
    // The element lines between the prologue and the epilogue.
    static std::string Body(const std::string& doc)
    {
        // This text is the end of the drawing group's opening tag with its line break. Cutting
        // from there to the last closing group tag leaves just the elements, each with its own
        // line break.
        const std::string open = "fill-rule=\"evenodd\">\r\n";
        const auto from = doc.find(open) + open.size();
        return doc.substr(from, doc.rfind("</g>") - from);
    }
};

TEST_F(SvgWriter, LineIsWrittenExactlyWithTheYAxisTurned)
{
    // Callers count y upwards and the document counts it downwards from the top of a page 900
    // high, so y 0 becomes 900 and y 45 becomes 900 - 45 = 855. The x values pass unchanged.
    const std::string doc = Write([](CSvgExport& s) {
        s.SetColor(255, 0, 0);
        s.Line(0, 0, 90, 45);
    });
    EXPECT_EQ(Body(doc), "<line x1=\"0.00\" y1=\"900.00\" x2=\"90.00\" y2=\"855.00\" "
                         "style=\"stroke:#FF0000;stroke-width:1\"/>\r\n");
    // The XML declaration is 37 characters plus CR LF, hence 39. The two closing tags with their
    // line breaks make the 14 at the end.
    EXPECT_EQ(doc.substr(0, 39), "<?xml version=\"1.0\" standalone=\"no\"?>\r\n");
    EXPECT_NE(doc.find("viewBox=\"0 0 900.00 900.00\">\r\n"), std::string::npos);
    EXPECT_EQ(doc.substr(doc.size() - 14), "</g>\r\n</svg>\r\n");
}

TEST_F(SvgWriter, PathData)
{
    const DPOINT pts[2] = {{0, 0}, {90, 45}};
    const int counts[1] = {2};
    // The three calls get the same two points, so differences in the text come from the call
    // alone. The start is absolute at 0,900 and the next point is a step from it: 90 - 0 and 855 -
    // 900 = -45.
    const std::string body = Body(Write([&](CSvgExport& s) {
        s.SetColor(0, 0x80, 0xFF);
        s.Polyline(pts, 2);
        s.PolyPolygon(pts, counts, 1);
        s.Polygon(pts, 2);
    }));
    EXPECT_NE(body.find("<path d=\"M0.00,900.00 l90,-45 \" style=\"fill:none;stroke:#0080FF;"
                        "stroke-width:1\"/>\r\n"),
              std::string::npos)
        << body;
    // PolyPolygon keeps two decimals in its steps and a space after the z, while Polyline and
    // Polygon shorten whole steps and Polygon ends right at the z.
    EXPECT_NE(body.find("<path d=\"M0.00,900.00 l90.00,-45.00 z \" style=\"fill:#0080FF;"
                        "stroke:#0080FF;stroke-width:1\"/>\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<path d=\"M0.00,900.00 l90,-45 z\" style=\"fill:#0080FF;"), std::string::npos)
        << body;
}

TEST_F(SvgWriter, StylesFollowTheAttributes)
{
    // The setters capture nothing, so the lambdas convert to plain function pointers. The expected
    // text is looked for inside the element and need not be all of it.
    struct Case {
        const char* name;
        void (*set)(CSvgExport&);
        const char* expected;
    };
    // No case sets a colour, so the stroke value stays empty. A width loses its fraction but does
    // not fall below 1: 2.7 gives 2 and 0.4 gives 1.
    const Case cases[] = {
        {"no colour yet", [](CSvgExport&) {}, "style=\"stroke:;stroke-width:1\""},
        {"thin width", [](CSvgExport& s) { s.SetLineWidth(0.4); }, "stroke-width:1\""},
        {"width truncated", [](CSvgExport& s) { s.SetLineWidth(2.7); }, "stroke-width:2\""},
        {"dash type 4", [](CSvgExport& s) { s.SetLineType(4); },
         "stroke:;stroke-dasharray:8,4,1,3;fill:none;stroke-width:1"},
        {"dash type 2 over a pattern length",
         [](CSvgExport& s) {
             // A pattern length of 40 for type 2 comes out as two equal parts of 20.
             s.SetUserLineTypeLength(2, 40.0);
             s.SetLineType(2);
         },
         "stroke:;stroke-dasharray:20,20;fill:none;stroke-width:1"},
        {"user line type",
         [](CSvgExport& s) {
             // The expected dashes fit a factor of 0.3 with the fraction dropped: 20 gives 6, 10
             // gives 3, and 5 gives 1.5, written as 1.
             const int elements[4] = {20, 10, 5, 10};
             s.DefineUserLineType(3, 4, elements);
             s.SetLineType(3);
         },
         "stroke:;stroke-dasharray:6,3,1,3;fill:none;stroke-width:1"},
        {"line ends and joins", [](CSvgExport& s) { s.SetLineAttributes(1, 5, 5); },
         "stroke:;stroke-linecap:butt;stroke-linejoin:bevel;stroke-width:1"},
        {"solid after dash",
         [](CSvgExport& s) {
             // Going back to a solid line has to remove both the dash array and the "fill:none"
             // that came with it.
             s.SetLineType(4);
             s.SetLineType(9);
         },
         "style=\"stroke:;stroke-width:1\""},
        {"mask pen", [](CSvgExport& s) { s.SetRop2(9); }, "stroke:;opacity:0.90;stroke-width:1"},
        {"copy pen clears",
         [](CSvgExport& s) {
             // 9 is R2_MASKPEN and 13 is R2_COPYPEN. The last mode set decides, so no opacity may
             // remain from the earlier calls.
             s.SetRop2(9);
             s.SetRop2(7);
             s.SetRop2(13);
         },
         "style=\"stroke:;stroke-width:1\""},
    };
    for (const Case& c : cases) {
        // Each case gets a new writer inside Write, so attributes cannot carry over from the case
        // before.
        const std::string body = Body(Write([&](CSvgExport& s) {
            c.set(s);
            s.Line(1, 1, 2, 2);
        }));
        EXPECT_NE(body.find(c.expected), std::string::npos) << c.name << ": " << body;
    }
}

TEST_F(SvgWriter, RectanglesImagesAndPens)
{
    // The last argument selects a filled, closed path or an open outline. The steps run 10 right,
    // 20 up, 10 back and 20 down, which returns to the start even without the z.
    const std::string filled = Body(Write([](CSvgExport& s) { s.Rectangle(0, 0, 10, 20, 1); }));
    EXPECT_EQ(filled, "<path d=\"M0.00,900.00 l10,0 0,-20 -10,0 0,20 z\" "
                      "style=\"fill:;stroke:;stroke-width:1\"/>\r\n");
    const std::string open = Body(Write([](CSvgExport& s) { s.Rectangle(0, 0, 10, 20, 0); }));
    EXPECT_EQ(open, "<path d=\"M0.00,900.00 l10,0 0,-20 -10,0 0,20 \" "
                    "style=\"fill:none;stroke:;stroke-width:1\"/>\r\n");
    const BYTE dib[40] = {40};
    // Pens, images and page changes add nothing to the document, not even a line break.
    const std::string none = Body(Write([&](CSvgExport& s) {
        s.SelectPen(3);
        s.Image(0, 0, 10, 10, dib, sizeof dib, SRCCOPY, 0);
        s.NewPage();
    }));
    EXPECT_EQ(none, "");
}

TEST_F(SvgWriter, ZeroExtentWritesNegativeY)
{
    // With a height of 0 the turn is 0 - 7 = -7. The value is written as it is and not clipped.
    const std::string doc = Write([](CSvgExport& s) { s.Line(5, 7, 5, 8); }, 0.0, 0.0);
    EXPECT_NE(doc.find("viewBox=\"0 0 0.00 0.00\""), std::string::npos);
    EXPECT_NE(doc.find("y1=\"-7.00\""), std::string::npos);
}

TEST_F(SvgWriter, NumbersKeepTheDotUnderAGermanLocale)
{
    const DPOINT pts[2] = {{0.5, 0.25}, {3.75, 1.5}};
    std::string doc;
    {
        // The locale object lives in its own block around the writing alone, so the comparisons
        // run after it has gone. The page size has fractions too, so a decimal comma would also
        // show in the viewBox.
        const qx::test::ScopedLocale german("de_DE.UTF-8");
        if (!german.Active())
            GTEST_SKIP() << "de_DE.UTF-8 not installed";
        doc = Write(
            [&](CSvgExport& s) {
                s.Line(1.5, 2.5, 3.5, 4.5);
                s.Polyline(pts, 2);
            },
            100.5, 200.25);
    }
    EXPECT_NE(doc.find("viewBox=\"0 0 100.50 200.25\""), std::string::npos);
    // The turned values are 200.25 - 2.5 = 197.75 here and 200.25 - 0.25 = 200.00 for the start of
    // the path.
    EXPECT_NE(doc.find("x1=\"1.50\" y1=\"197.75\""), std::string::npos);
    EXPECT_NE(doc.find("M0.50,200.00 l3.25,-1.25 "), std::string::npos) << doc;
}

TEST_F(SvgWriter, NumbersRoundAsTheBinaryValueDoes)
{
    // Two decimals of the double's exact value: a tie that is exact goes to the even digit, a
    // decimal half stored just below or above rounds the way it is stored, and a value that rounds
    // to zero keeps its sign. In a path a whole step drops its ".00", "-0.00" included.
    struct Case {
        // The value drawn, its text as a line coordinate, and its text as a path step. 2.675 is
        // stored just below the half and gives 2.67, while 0.375 is an exact tie and goes to the
        // even 0.38.
        double v;
        const char* line;
        const char* step;
    };
    const Case cases[] = {
        {0.125, "0.12", "0.12"},
        {0.375, "0.38", "0.38"},
        {2.675, "2.67", "2.67"},
        {1.005, "1.00", "1"},
        {-0.005, "-0.01", "-0.01"},
        {-0.004, "-0.00", "-0"},
        {-0.0, "-0.00", "-0"},
        {0.015, "0.01", "0.01"},
        {-1234.5675, "-1234.57", "-1234.57"},
        {1e16, "10000000000000000.00", "10000000000000000"},
        {250.0, "250.00", "250"},
    };
    for (const Case& c : cases) {
        // The polyline starts at x 0, so its step is the value itself, including the sign of -0.0.
        const DPOINT pts[2] = {{0, 0}, {c.v, 0}};
        const std::string body = Body(Write([&](CSvgExport& s) {
            s.SetColor(0x12, 0xAB, 0xEF);
            s.Line(c.v, 0, 0, 0);
            s.Polyline(pts, 2);
        }));
        EXPECT_EQ(
            body,
            std::string("<line x1=\"") + c.line +
                "\" y1=\"900.00\" x2=\"0.00\" y2=\"900.00\" style=\"stroke:#12ABEF;stroke-width:1\"/>\r\n"
                "<path d=\"M0.00,900.00 l" +
                c.step + ",0 \" style=\"fill:none;stroke:#12ABEF;stroke-width:1\"/>\r\n")
            << c.v;
    }
}

TEST_F(SvgWriter, DocumentIsWellFormedXml)
{
    const DPOINT pts[3] = {{0, 0}, {90, 45}, {10, 80}};
    Write([&](CSvgExport& s) {
        s.SetColor(1, 2, 3);
        s.SetLineType(5);
        s.Line(0, 0, 90, 45);
        s.Polygon(pts, 3);
        s.Circle(50, 50, 20, 0);
        s.Arc(50, 50, 30, 0.5, 1.0);
    });
    QProcess lint;
    lint.start("xmllint", {"--noout", "--nonet", path});
    // Waits up to 30 seconds. The wait also fails when xmllint cannot be started, so a machine
    // without the tool fails here.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(SvgWriter, CompressedDocumentIsOneGzipMemberOfThePlainText)
{
    const auto draw = [](CSvgExport& s) {
        s.SetColor(255, 0, 0);
        for (int i = 0; i < 2000; ++i)
            s.Line(i, 0, i, 100);
    };
    const std::string plain = Write(draw);
    // Overwrites the plain file at the same path, so gzip below unpacks the compressed one. The
    // plain text was read into memory before.
    const std::string packed = Write(draw, 900.0, 900.0, 1);
    ASSERT_GT(packed.size(), 30u);
    // The bytes are the gzip mark 1F 8B, method 8 for deflate, and flag 10 hex, which announces a
    // comment. The comment follows the 10-byte header and ends with a zero byte, so both strings
    // are built with an explicit length.
    EXPECT_EQ(packed.substr(0, 4), std::string("\x1F\x8B\x08\x10", 4));
    EXPECT_EQ(packed.substr(10, 19), std::string("Created by Quorvex\0", 19));
    QProcess gunzip;
    gunzip.start("gzip", {"-dc", path});
    ASSERT_TRUE(gunzip.waitForFinished(30000));
    EXPECT_EQ(gunzip.exitCode(), 0);
    EXPECT_EQ(gunzip.readAllStandardOutput().toStdString(), plain);
    EXPECT_LT(packed.size(), plain.size() / 4);
    // Nothing but the output is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.svg"});
}

TEST_F(SvgWriter, UnwritableOutputFailsAndLeavesNoFile)
{
    const QString target = dir.path() + "/no/such/folder/plan.svg";
    {
        CSvgExport svg(0);
        EXPECT_EQ(svg.Begin(target, 0, 0, 10, 10, 1), E_FAIL);
    }
    {
        CSvgExport svg(1);
        // The compressed writer reports the missing folder at End, whereas the plain one already
        // fails in Begin.
        ASSERT_EQ(svg.Begin(target, 0, 0, 10, 10, 1), S_OK);
        svg.Line(0, 0, 1, 1);
        EXPECT_EQ(svg.End(), E_FAIL);
    }
    EXPECT_FALSE(QFile::exists(target));
    // Neither the missing folders nor a temporary file, hidden or not, may have been created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
