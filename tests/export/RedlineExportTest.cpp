// The RedlineXML markup writer: the document's fixed head and tail, the style and object lines of
// each drawing call, text measuring through the font layer, and xmllint accepting what is written.
#include "ExportTestSupport.h"
#include "export/GerberExport.h"
#include "markup/RMLExport.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::test::ReadFileBytes;

// The writer answers 1000 units to the inch and writes millimetres, so one device unit is 25.4 /
// 1000 = 0.0254 mm. Expected coordinates and text sizes are scaled by it.
constexpr double kMm = 0.0254;

// Drives the writer through a real file: a test hands its drawing calls to Write, which checks the
// result with xmllint and returns the bytes, and Objects cuts out the part those calls produced.
// The checks in Write are EXPECTs, so a failed Begin or lint is reported and the test still goes
// on to compare what was written.
class RedlineExport : public ::testing::Test {
protected:
    qx::test::TempFolder folder;

    // Begins as the markup export does (one used pen, zero extent, one page, pen 0), draws, ends.
    std::string Write(const std::function<void(CRMLExport&)>& draw, const QString& name = "out.xml")
    {
        const QString path = folder.File(name);
        CRMLExport dev;
        const int usedPens[] = {1};
        EXPECT_EQ(dev.SetUsedPens(1, usedPens), S_OK);
        EXPECT_EQ(dev.Begin(path, 0, 0, 0, 0, 1), S_OK);
        dev.SelectPen(0);
        draw(dev);
        // End has to run before the file is read, since the closing tags belong to the compared
        // text and a write that failed earlier is reported here.
        EXPECT_EQ(dev.End(), S_OK);
        const std::string bytes = ReadFileBytes(path);
        EXPECT_TRUE(Lint(path)) << bytes;
        return bytes;
    }
    static bool Lint(const QString& path)
    {
        QProcess lint;
        // With --noout the parsed document is not echoed, and --nonet keeps xmllint from fetching
        // anything. No schema is passed, so what is checked is that the XML is well formed, not
        // that its elements and attributes are the right ones.
        lint.start("xmllint", {"--noout", "--nonet", path});
        // If xmllint is not installed or takes longer than a minute, waitForFinished answers false
        // and the lint counts as failed. The exit status is asked before the exit code because the
        // code means nothing after a crash.
        return lint.waitForFinished(60000) && lint.exitStatus() == QProcess::NormalExit &&
               lint.exitCode() == 0;
    }
    // What the drawing calls wrote: between the Objects tags.
    static std::string Objects(const std::string& file)
    {
        // The line end belongs to the searched tag, so the result starts directly with the first
        // style line. The head is cut away on purpose: its default style also holds ALColor:255,
        // which would satisfy searches meant for a drawn object.
        const std::string open = "<redline:Objects>\r\n";
        const std::size_t a = file.find(open);
        const std::size_t b = file.rfind("</redline:Objects>\r\n");
        if (a == std::string::npos || b == std::string::npos)
            return {};
        return file.substr(a + open.size(), b - a - open.size());
    }
    // Counts matches that do not overlap, as the search resumes behind each hit. The searched text
    // must not be empty, or the position would never advance. Searching for an opening tag such as
    // "<redline:Point2d" does not count its closing tag, which has a slash after the bracket.
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + what.size()))
            ++n;
        return n;
    }
    // Takes millimetres, not device units: a corner at 1000 units is passed as 25.4 and reads
    // 25.400. The line ends are part of the text, so several points can be joined with + and
    // compared as one run.
    static std::string Point(double x, double y)
    {
        return qx::CFormat("<redline:Point2d x=\"%2.3f\" y=\"%2.3f\">\r\n</redline:Point2d>\r\n", x, y);
    }
};

TEST_F(RedlineExport, HeadAndTailExactlyWithCrLfLines)
{
    CRMLExport probe;
    EXPECT_EQ(probe.GetUnitsPerInch(), 1000);
    EXPECT_EQ(probe.IsMarkupExport(), 1);

    const std::string file = Write([](CRMLExport&) {});
    const std::string urnV2 = "urn:autodesk_com:dsd:RedlineXML_v_002.xdr";
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<RedlineXML xmlns=\"" +
        urnV2 + "\" xmlns:redline=\"" + urnV2 +
        "\" xmlns:VoloView=\"urn:autodesk_com:dsd:VoloView_v_001.xdr\" "
        "xmlns:acdb=\"urn:autodesk_com:dsd:RMLFilterAcDb_v_001.xdr\">\r\n"
        "<redline:RedlineMarkup>\r\n<redline:MarkupPlanes>\r\n"
        "<redline:MarkupPlane name=\"Model\" drawPriority=\"0.000000\" visibilityScaleMin=\"0.000000\" "
        "visibilityScaleMax=\"10000000000.000000\" transparency=\"0.000000\">\r\n"
        "<redline:Style styles=\"AFFillColor:16777215; AFFillPattern:None; AFPatternColor:0; ALColor:255; "
        "ALEndArrowScale:1; ALEndArrowType:None; ALEndType:Round; ALJoinType:Round; ALPattern:Solid; "
        "ALPatternScale:1; ALStartArrowScale:1; ALStartArrowType:None; ALWeight:0.56818; ATBold:0; ATCharset:0; "
        "ATColor:255; ATFace:Arial; ATHeight:12; ATItalic:0; ATPitchAndFamily:0; ATUnderline:0; \">\r\n"
        "</redline:Style>\r\n</redline:MarkupPlane>\r\n</redline:MarkupPlanes>\r\n<redline:Objects>\r\n";
    // The whole file is compared, so this also holds that SetUsedPens and SelectPen, which Write
    // calls before drawing, leave no trace in a file without objects.
    EXPECT_EQ(file, head + "</redline:Objects>\r\n</redline:RedlineMarkup>\r\n</RedlineXML>\r\n");
    // Each namespace is built the same way: "urn:", the owner's domain, ":dsd:", the schema file.
    for (const auto& ns : qx::exporter::RedlineNamespaces) {
        const std::string urn = ns.urn;
        EXPECT_TRUE(urn.starts_with("urn:") && urn.find(":dsd:") != std::string::npos) << urn;
    }
}

TEST_F(RedlineExport, LineColourAndWeightUnderAnyLocale)
{
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        qx::test::ScopedLocale scoped(locale);
        // A machine without the German locale skips that round and the test still passes on the C
        // locale alone.
        if (!scoped.Active())
            continue;
        const std::string objects = Objects(Write([](CRMLExport& dev) {
            dev.SetColor(255, 0, 0);
            dev.SetLineWidth(1000);
            dev.Line(0, 0, 1000, 1000);
            dev.SetColor(0, 0, 255);
            dev.Line(0, 0, 10, 0);
        }));
        // The search for the next style starts at 1 to step over the one at position 0, so the
        // compared part is the first object whole: its style and its polyline. Width 1000 becomes
        // 25.4 mm both as ALWeight and as the far corner's coordinates.
        EXPECT_EQ(
            objects.substr(0, objects.find("<redline:Style", 1)),
            "<redline:Style styles=\"ALColor:255; ALEndArrowScale:1; ALEndArrowType:None; ALEndType:Round; "
            "ALJoinType:Round; ALPatternScale:1.88852; ALStartArrowType:None; ALWeight:25.400000; \">\r\n"
            "</redline:Style>\r\n<redline:Polyline markupPlaneName=\"Model\">\r\n" +
                Point(0, 0) + Point(25.4, 25.4) + "</redline:Polyline>\r\n")
            << locale;
        // Colours are written as the decimal COLORREF, with red in the low byte: red is 255 and
        // blue is 255 * 65536 = 16711680. The second line shows that a colour change reaches the
        // next object's style.
        EXPECT_NE(objects.find("ALColor:16711680; "), std::string::npos) << locale;
        // List entries are separated by semicolons and coordinates are attributes of their own, so
        // a comma could only come from a number formatted under the German locale, such as
        // 25,400000.
        EXPECT_EQ(objects.find(','), std::string::npos) << locale;
    }
}

TEST_F(RedlineExport, PolygonsCloseTheirOutline)
{
    struct Case {
        const char* name;
        std::vector<DPOINT> points;
        // Points expected in the file: an outline whose last point differs from its first gets one
        // more, so three corners give 4 and four give 5. A closed outline and a single point
        // already end where they began and stay as they are.
        int written;
    };
    const std::vector<Case> cases = {
        {"closed triangle", {{0, 0}, {1000, 0}, {0, 1000}, {0, 0}}, 4},
        {"open triangle", {{0, 0}, {1000, 0}, {0, 1000}}, 4},
        {"square of four corners", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 5},
        {"one point", {{5, 5}}, 1},
    };
    for (const Case& c : cases) {
        const std::string objects = Objects(Write([&c](CRMLExport& dev) {
            dev.SetColor(0, 128, 0);
            dev.SetLineWidth(500);
            dev.Polygon(c.points.data(), int(c.points.size()));
        }));
        EXPECT_EQ(Count(objects, "<redline:Point2d"), c.written) << c.name;
        // The last point written is the first one.
        const std::string first = Point(c.points[0].x * kMm, c.points[0].y * kMm);
        // The search from the end finds the last place the first corner was written. It has to lie
        // exactly one point and one closing tag before the end, so nothing may follow the closing
        // point.
        EXPECT_EQ(objects.rfind(first),
                  objects.size() - first.size() - std::strlen("</redline:Polyline>\r\n"))
            << c.name;
        // Fill and outline share the call's colour, 128 * 256 = 32768. The outline weight stays 0
        // although a line width of 500 was set before: a polygon is written as a filled area
        // without a pen width.
        EXPECT_TRUE(objects.starts_with("<redline:Style styles=\"ALColor:32768; AFFillColor:32768; "
                                        "ALEndArrowType:None; ALEndType:Round; ALJoinType:Round; "
                                        "AFFillPattern:Solid; ALPatternScale:1.88852; ALStartArrowType:None; "
                                        "ALWeight:0.000000; \">\r\n"))
            << c.name;
    }
    // No points: nothing to close and nothing written.
    EXPECT_EQ(Objects(Write([](CRMLExport& dev) { dev.Polygon(nullptr, 0); })), "");
}

TEST_F(RedlineExport, RectangleFilledIsPolygonElsePolyline)
{
    for (BYTE filled : {BYTE(1), BYTE(0)}) {
        const std::string objects =
            Objects(Write([filled](CRMLExport& dev) { dev.Rectangle(100, 200, 300, 400, filled); }));
        EXPECT_EQ(objects.find("AFFillPattern:Solid") != std::string::npos, filled != 0);
        // Both kinds give the same closed outline of five points, so only the style tells them
        // apart. In millimetres the corners are 100 * 0.0254 = 2.54, 200 to 5.08, 300 to 7.62 and
        // 400 to 10.16.
        EXPECT_NE(objects.find(Point(2.54, 5.08) + Point(7.62, 5.08) + Point(7.62, 10.16) +
                               Point(2.54, 10.16) + Point(2.54, 5.08) + "</redline:Polyline>"),
                  std::string::npos)
            << int(filled);
        EXPECT_EQ(Count(objects, "<redline:Point2d"), 5);
    }
}

// The four contours are written as four separate polygons in the order given, and a contour lying
// inside another is painted over it in white. The outer one therefore has to come before its
// holes. The last square lies outside the first and must get the call's colour again, not the
// white of the hole before it.
TEST_F(RedlineExport, PolyPolygonPaintsHolesWhite)
{
    const std::vector<DPOINT> points = {
        {0, 0},       {1000, 0},    {1000, 1000}, {0, 1000},    // outer
        {100, 100},   {200, 100},   {200, 200},   {100, 200},   // hole
        {600, 600},   {700, 600},   {700, 700},   {600, 700},   // hole
        {2000, 2000}, {2100, 2000}, {2100, 2100}, {2000, 2100}, // beside the outer one
    };
    const int counts[] = {4, 4, 4, 4};
    COLORREF after = 0;
    const std::string objects = Objects(Write([&](CRMLExport& dev) {
        dev.SetColor(10, 20, 30);
        dev.PolyPolygon(points.data(), counts, 4);
        after = dev.GetColor();
    }));
    // The call's colour as a COLORREF: 10 + 20 * 256 + 30 * 65536 = 1971210.
    const std::string callColour = "ALColor:1971210; AFFillColor:1971210;";
    const std::string white = "ALColor:16777215; AFFillColor:16777215;";
    std::vector<std::string> styles;
    // Cuts from each ALColor up to the arrow settings, which leaves the line and fill colour of
    // each style in writing order. AFFillColor does not contain the searched text, so each style
    // is found once.
    for (std::size_t at = objects.find("ALColor:"); at != std::string::npos;
         at = objects.find("ALColor:", at + 1))
        styles.push_back(objects.substr(at, objects.find(" ALEnd", at) - at));
    EXPECT_EQ(styles, (std::vector<std::string>{callColour, white, white, callColour}));
    // Painting holes changes the device's colour for a while; after the call it must be the
    // caller's again, 0x1E140A being 30, 20, 10 from the high byte down.
    EXPECT_EQ(after, COLORREF(0x1E140A));
    EXPECT_EQ(Count(objects, "<redline:Point2d"), 4 * 5);
}

TEST_F(RedlineExport, EvenOddTestIsTheGerberWritersOne)
{
    // A U shape: the notch is outside although a ray from it crosses the outline twice.
    const DPOINT u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    struct Probe {
        double x, y;
        int inside;
    };
    // At (15, 20), in the notch between x = 10 and x = 20, a horizontal ray to either side meets
    // two edges, an even number, so the point is outside. At (15, 5), in the base below the notch,
    // it meets one edge and the point is inside.
    for (const Probe& p :
         {Probe{5, 20, 1}, Probe{15, 20, 0}, Probe{25, 20, 1}, Probe{15, 5, 1}, Probe{40, 5, 0}}) {
        EXPECT_EQ(CRMLExport::IsInsidePolygon(8, u, p.x, p.y), p.inside) << p.x << "," << p.y;
        EXPECT_EQ(CGerberExport::IsInsidePolygon(8, u, p.x, p.y), p.inside) << p.x << "," << p.y;
    }
}

TEST_F(RedlineExport, TextStyleAndPlacement)
{
    struct Case {
        int height;
        int escapement;
        int weight;
        const char* rotation;
        const char* bold;
    };
    const Case cases[] = {
        {139, 0, 400, "0.000", "ATBold:0;"},
        {139, 900, 700, "90.000", "ATBold:1;"},
        {-200, 0, 800, "0.000", "ATBold:1;"},
    };
    for (const Case& c : cases) {
        // Holds for the whole round, so the measuring, the writing and the expected text built
        // below all have to give decimal points under German settings.
        qx::test::ScopedLocale german("de_DE.UTF-8");
        LOGFONTW font;
        font.lfHeight = c.height;
        font.lfEscapement = c.escapement;
        font.lfWeight = c.weight;
        font.lfCharSet = 0;
        font.lfPitchAndFamily = 34;
        font.lfItalic = 1;
        font.SetFaceName(QStringLiteral("Arial"));
        const std::string objects = Objects(Write([&font](CRMLExport& dev) {
            dev.SetColor(255, 0, 0);
            dev.SetFont(&font);
            dev.TextOut(1000, 2000, "Hello World");
        }));
        // The expected size and baseline come from the same measuring function the test compares
        // with, so the test does not depend on the exact metrics of the font installed. The checks
        // that follow keep that function itself within plausible bounds.
        const CRMLExport::TextExtent e = CRMLExport::MeasureText(font, "Hello World");
        // A font request's positive height is the cell height, a negative one the em height.
        if (c.height > 0)
            EXPECT_NEAR(e.cy, c.height, 1);
        else
            EXPECT_GT(e.cy, -c.height);
        EXPECT_GT(e.cx, 3 * std::abs(c.height));
        EXPECT_GT(e.ascent, e.cy / 2);
        EXPECT_LT(e.ascent, e.cy);
        // Level text gets a box 1.2 times its measured width, cut to whole units, and turned text
        // one of twice the width. A measured width of 504 gives 604 units when level and 1008 when
        // turned.
        const double width = c.escapement ? 2.0 * e.cx : std::trunc(1.2 * e.cx);
        // The escapement is in tenths of a degree, so 900 is written as a rotation of 90.000. The
        // weight 400 gives ATBold:0 while 700 and 800 give 1. The text's y position is moved by
        // the ascent, from 50.8 mm to 50.8 mm plus the ascent.
        const std::string expected =
            qx::CFormat(
                "<redline:Style styles=\"AFFillColor:255; AFFillPattern:None; AFPatternColor:0; ALColor:255; "
                "ALEndArrowScale:1; ALEndArrowType:None; ALEndType:Round; ALJoinType:Round; ALPattern:None; "
                "ALPatternScale:0.155223; ALStartArrowScale:1; ALStartArrowType:None; ALWeight:0.0881944; "
                "%s ATCharset:0; ATColor:255; ATFace:Arial; ATHeight:%.3f; ATItalic:1; ATJustify:Left; "
                "ATPitchAndFamily:34; ATUnderline:0; ATVJustify:Top; \">\r\n</redline:Style>\r\n"
                "<redline:Text rotation=\"%s\" scale=\"1.000000\" markupPlaneName=\"Model\" "
                "textContent=\"Hello World\" width=\"%.4f\" height=\"%.4f\" >\r\n",
                c.bold, std::abs(c.height) * 72 * kMm, c.rotation, width * kMm, e.cy * kMm) +
            Point(25.4, 50.8 + e.ascent * kMm) + "</redline:Text>\r\n";
        EXPECT_EQ(objects, expected) << c.height << " " << c.escapement;
    }
    // The height the markup text gives: 139 units is 254.203 mm of point size.
    LOGFONTW font;
    font.lfHeight = 139;
    font.SetFaceName(QStringLiteral("Arial"));
    // No text is drawn here: SetFont alone already writes the style line that carries the height,
    // 139 * 72 * 0.0254 = 254.203.
    const std::string objects = Objects(Write([&font](CRMLExport& dev) { dev.SetFont(&font); }));
    EXPECT_NE(objects.find("ATHeight:254.203;"), std::string::npos);
}

TEST_F(RedlineExport, TextsAndFaceNamesEscapedAndUtf8)
{
    LOGFONTW font;
    font.lfHeight = 100;
    font.SetFaceName(QStringLiteral("Smith & Sons"));
    const QByteArray umlauts = qx::UnicodeToAnsi(QString::fromUtf8("Größe"));
    // The writer takes its text in the ANSI code page, so the input must really be single bytes
    // before the UTF-8 output can prove anything. The literal is split because a hex escape runs
    // on over hex digits and would swallow the e.
    ASSERT_EQ(umlauts, QByteArray("Gr\xF6\xDF"
                                  "e"));
    const std::string objects = Objects(Write([&](CRMLExport& dev) {
        dev.SetFont(&font);
        // One text with all five characters XML reserves. The value stands in a quoted attribute,
        // so a quote left as it is would end the attribute early.
        dev.TextOut(0, 0, "a<b & \"c\" 'd'>");
        dev.TextOut(0, 0, umlauts.constData());
        // A pasted vertical tab or another control code has no place in XML: it is left out.
        dev.TextOut(0, 0, "line1\x0bline2\x01!");
    }));
    EXPECT_NE(objects.find("ATFace:Smith &amp; Sons;"), std::string::npos);
    EXPECT_NE(objects.find("textContent=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\""),
              std::string::npos);
    EXPECT_NE(objects.find("textContent=\"Gr\xC3\xB6\xC3\x9F"
                           "e\""),
              std::string::npos);
    EXPECT_NE(objects.find("textContent=\"line1line2!\""), std::string::npos);
}

TEST_F(RedlineExport, UnwritableOrFailedOutputLeavesNoFile)
{
    CRMLExport dev;
    const QString missing = folder.File("no/such/folder/out.xml");
    // With its folder missing the file cannot be opened, and Begin itself has to report it; the
    // folder is not created on the way.
    EXPECT_EQ(dev.Begin(missing, 0, 0, 0, 0, 1), E_FAIL);
    EXPECT_FALSE(QFile::exists(missing));

    // A write that fails part way (a full disk) fails End and leaves no file.
    const QString path = folder.File("full.xml");
    {
        qx::test::FileSizeLimit limit(512);
        CRMLExport full;
        // Begin must succeed here, so that the failure arises during writing. The results of the
        // Line calls are not looked at: an error met there has to be kept until End reports it.
        ASSERT_EQ(full.Begin(path, 0, 0, 0, 0, 1), S_OK);
        for (int i = 0; i < 200; ++i)
            full.Line(0, 0, i, i);
        // Runs while the limit is still in force; the check for a left-over file comes after both
        // the device and the limit have gone out of scope.
        EXPECT_TRUE(FAILED(full.End()));
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementText.h"

namespace {

// Markup elements exported one after another into the writer, as the container does: each object
// a style and its Polyline or Text, in element order, and a document xmllint accepts.
TEST_F(RedlineExport, MarkupElementsExportInOrder)
{
    CAnnotateElementLine line(0, 0, 1000, 1000);
    line.SetColor(RGB(255, 0, 0));
    CAnnotateElementRectangle rect(100, 100, 500, 300);
    rect.SetColor(RGB(0, 0, 255));
    rect.SetFillColor(RGB(0, 0, 255));
    rect.SetFillStyle(1);
    LOGFONTW font;
    font.lfHeight = 100;
    font.SetFaceName(QStringLiteral("Arial"));
    CAnnotateElementText text(200, 200, 100, 0, &font, u"Note & <check>");
    const DPOINT triangle[] = {{0, 0}, {800, 0}, {400, 800}};
    CAnnotateElementPolygon polygon(3, triangle);
    polygon.SetFillStyle(1);
    const std::string file = Write([&](CRMLExport& dev) {
        for (const CAnnotateElement* e :
             std::initializer_list<const CAnnotateElement*>{&line, &rect, &text, &polygon})
            e->Export(&dev, 1, 0, 0, 0, 5000, 5000, FALSE, FALSE);
    });
    const std::string objects = Objects(file);
    // Each position marks one element: the first polyline is the line's, the first solid fill the
    // rectangle's, and the polygon's fill is searched from the text onwards so as not to find the
    // rectangle's again. A missing part gives npos, the largest value, which breaks the chain of
    // comparisons; only the last needs its own check.
    const std::size_t l = objects.find("<redline:Polyline"), r = objects.find("AFFillPattern:Solid"),
                      t = objects.find("<redline:Text"), p = objects.find("AFFillPattern:Solid", t);
    EXPECT_TRUE(l < r && r < t && t < p && p != std::string::npos) << objects;
    EXPECT_NE(objects.find("textContent=\"Note &amp; &lt;check&gt;\""), std::string::npos);
    EXPECT_TRUE(file.ends_with("</redline:Objects>\r\n</redline:RedlineMarkup>\r\n</RedlineXML>\r\n"));
}

} // namespace

#include "markup/Annotate.h"

namespace {

// The markup export's whole sequence: a used-pen list of one, Begin with a zero extent and one
// page, pen 0, the container's export, End.
TEST_F(RedlineExport, ContainerExportWritesItsElementsInOrder)
{
    CAnnotate markup;
    markup.SetPageSize(5000, 5000);
    std::vector<std::unique_ptr<CAnnotateElement>> elements;
    elements.push_back(std::make_unique<CAnnotateElementLine>(0, 0, 1000, 1000));
    // The last argument is the page index. The elements to be written have 0, the page asked for
    // in Export below, and the last line added has 1.
    elements.back()->SetAttributes(RGB(255, 0, 0), 0, 0, 0, 0, FALSE, 0, 0);
    elements.push_back(std::make_unique<CAnnotateElementRectangle>(100, 100, 500, 300));
    elements.back()->SetAttributes(RGB(0, 0, 255), RGB(0, 0, 255), 1, 0, 0, FALSE, 0, 0);
    LOGFONTW font;
    font.lfHeight = 100;
    font.SetFaceName(QStringLiteral("Arial"));
    elements.push_back(std::make_unique<CAnnotateElementText>(200, 200, 100, 0, &font, u"Plan"));
    elements.back()->SetAttributes(RGB(0, 128, 0), 0, 0, 0, 0, FALSE, 0, 0);
    // Outer square then inner square: the even-odd rule leaves the inner one a hole.
    const DPOINT ring[] = {{0, 0},     {800, 0},   {800, 800}, {0, 800},   {0, 0},
                           {200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}};
    elements.push_back(std::make_unique<CAnnotateElementPolygon>(10, ring));
    elements.back()->SetAttributes(RGB(0, 0, 0), RGB(0, 0, 0), 1, 0, 0, FALSE, 0, 0);
    // On another page: not exported.
    elements.push_back(std::make_unique<CAnnotateElementLine>(0, 0, 50, 50));
    elements.back()->SetAttributes(RGB(1, 2, 3), 0, 0, 0, 0, FALSE, 0, 1);
    for (auto& e : elements)
        ASSERT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);

    const std::string file = Write([&](CRMLExport& dev) {
        // Markup coordinates are plot units, 1016 to the inch, and the writer has 1000. The scale
        // is therefore 1000 / 1016, about 0.984, and 1000 plot units become some 984 device units
        // or 25 mm.
        markup.Export(&dev, 0, dev.GetUnitsPerInch() / 1016.0, 0, 0, 0, FALSE, FALSE);
    });
    const std::string objects = Objects(file);
    // Each element is recognised by a colour or tag of its own: red 255 for the line, a blue fill
    // of 255 * 65536 = 16711680 for the rectangle, and a black fill, 0, for the polygon.
    const std::size_t line = objects.find("ALColor:255;"), rect = objects.find("AFFillColor:16711680;"),
                      text = objects.find("<redline:Text"), poly = objects.find("AFFillColor:0;");
    EXPECT_TRUE(line < rect && rect < text && text < poly && poly != std::string::npos) << objects;
    EXPECT_NE(objects.find("textContent=\"Plan\""), std::string::npos);
    // The colour of the line on the other page, 1 + 2 * 256 + 3 * 65536 = 197121, is used nowhere
    // else here, so finding it would mean that page was written too.
    EXPECT_EQ(objects.find("197121"), std::string::npos) << "the page-1 line was exported";
    // Every object is a style followed by its shape.
    EXPECT_EQ(Count(objects, "<redline:Style"), Count(objects, "<redline:Polyline") +
                                                    Count(objects, "<redline:Polygon") +
                                                    Count(objects, "<redline:Text"));
    EXPECT_TRUE(file.ends_with("</redline:Objects>\r\n</redline:RedlineMarkup>\r\n</RedlineXML>\r\n"));
}

} // namespace
