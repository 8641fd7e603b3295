// The export replay: placement, page sequencing, attribute caching, pen tables, fills, text
// groups and markups, seen through a device that records its calls.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExportReplay.h"
#include "model/PageMarkup.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "support/RecordingExport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

namespace {

// Settings the replay reads, put back after each test.
class ReplaySettings : public ::testing::Test {
protected:
    // Fixes each setting these tests depend on, so that results do not vary with the user's
    // configuration. A setting added here has to be added to the restore list as well, or its
    // value would leak into later tests.
    void SetUp() override
    {
        theSettings.ScalingType = 0;
        theSettings.UseFilePaperSize = 0;
        theSettings.ConversionLogEnabled = 0;
        theSettings.LogUnits = 0;
        theSettings.LineWidthIncrease = 0;
        theSettings.UseLA = 1;
        theSettings.UseUL = 1;
        theSettings.ScalePenTable = 1;
    }
    // Built with the fixture and so before SetUp runs, which is what lets it keep the values from
    // before the test.
    qx::test::SettingsRestore restore{
        &theSettings.ScalingType, &theSettings.UseFilePaperSize,  &theSettings.ConversionLogEnabled,
        &theSettings.LogUnits,    &theSettings.LineWidthIncrease, &theSettings.UseLA,
        &theSettings.UseUL,       &theSettings.ScalePenTable};
};

// SelectPen has to come first: the calls after it name no pen and apply to the one selected.
void Pen(CZuvezed& m, int pen, COLORREF color, int width = 0, int lineType = 9)
{
    m.SelectPen(pen);
    m.SetPenColor(int(color));
    m.SetPenWidth(width);
    m.SetLineType(lineType, 0);
}

// Pages whose one line has a length telling the page apart: page p draws (0,0)-(1000 + p, 500).
void MakePages(CZuvezed& m, int pages)
{
    // NewPage is called only between pages, as EndDocument completes the last one: three pages
    // take two NewPage calls. The pen is set anew on each page.
    for (int p = 0; p < pages; ++p) {
        Pen(m, 1, RGB(255, 0, 0));
        m.Line(0, 0, 1000 + p, 500);
        if (p + 1 < pages)
            m.NewPage();
    }
    m.EndDocument();
}

std::vector<double> Numbers(const std::string& call)
{
    std::istringstream in(call.substr(call.find(' ') + 1));
    std::vector<double> v;
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

TEST_F(ReplaySettings, RotationNinetySwapsTheExtentAndMovesTheOrigin)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 0));
    m.Line(0, 0, 2032, 1016);
    m.EndDocument();
    CRecordingExport dev(508);
    EXPORTOPTIONS o;
    o.rotation = 90.0;
    EXPECT_EQ(CExportReplay::ExportPage(m, &dev, &o), 1);
    // The model has 1016 units to the inch and this device 508, hence one half.
    const double s = 0.5;
    const auto extent = Numbers(dev.CallsOf({"SetPageExtent"}).at(0));
    EXPECT_NEAR(extent[2], m.GetPage(0).maxY * s, 0.01);
    EXPECT_NEAR(extent[3], m.GetPage(0).maxX * s, 0.01);
    const auto line = Numbers(dev.CallsOf({"Line"}).at(0));
    // A quarter turn takes (x, y) to (maxY - y, x), so the line's start at the origin lands on the
    // right edge at the bottom. With a maxY of 1016 that is (508, 0) on the device.
    EXPECT_NEAR(line[0], m.GetPage(0).maxY * s, 0.01);
    EXPECT_NEAR(line[1], 0.0, 0.01);
}

TEST_F(ReplaySettings, AllPagesGoIntoAMultiPageDeviceInOrder)
{
    CZuvezed m;
    MakePages(m, 3);
    ASSERT_EQ(m.GetPagesBuilt(), 3);
    CRecordingExport dev;
    dev.SetMultiPage(1);
    EXPORTOPTIONS o;
    // Page -1 stands for all pages; other values are indexes counted from 0.
    o.page = -1;
    CExportReplay::ExportPage(m, &dev, &o);
    std::vector<std::string> seen;
    for (const std::string& c : dev.CallsOf({"SetPageExtent", "Line", "NewPage"}))
        seen.push_back(c.substr(0, c.find(' ')) +
                       (c.rfind("Line", 0) == 0 ? std::to_string(int(Numbers(c)[2])) : ""));
    const std::vector<std::string> expected = {"SetPageExtent", "Line1000", "NewPage",
                                               "SetPageExtent", "Line1001", "NewPage",
                                               "SetPageExtent", "Line1002", "NewPage"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(dev.Calls().back(), "NewPage");
    // The colour is sent again on every page.
    EXPECT_EQ(dev.CallsOf({"SetColor"}).size(), 3u);
}

TEST_F(ReplaySettings, OnePageOfFive)
{
    CZuvezed m;
    MakePages(m, 5);
    CRecordingExport dev;
    dev.SetMultiPage(1);
    EXPORTOPTIONS o;
    o.page = 2;
    CExportReplay::ExportPage(m, &dev, &o);
    const auto lines = dev.CallsOf({"Line"});
    ASSERT_EQ(lines.size(), 1u);
    // Index 2 is the third page, whose line ends at 1000 + 2.
    EXPECT_EQ(int(Numbers(lines[0])[2]), 1002);
    EXPECT_EQ(dev.CallsOf({"NewPage"}).size(), 1u);
    // Without newPageAtEnd, or on a single-page device, no NewPage.
    for (const int multi : {0, 1}) {
        CRecordingExport single;
        single.SetMultiPage(multi);
        // Each round takes away one of the two conditions and leaves the other: first a multi-page
        // device with the option off, then a single-page device with it on. Either alone must be
        // enough to hold NewPage back.
        o.newPageAtEnd = multi ? 0 : 1;
        CExportReplay::ExportPage(m, &single, &o);
        EXPECT_TRUE(single.CallsOf({"NewPage"}).empty());
    }
}

TEST_F(ReplaySettings, TextGroupsFollowTheTextMode)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 255));
    m.BeginText("AB", 2, 100, 200, 0.0, 0.0, 150.0, 1);
    const POINT stroke[3] = {{100, 200}, {150, 350}, {200, 200}};
    m.Polyline(3, stroke);
    m.Polygon(3, stroke);
    const int counts[1] = {3};
    m.PolyPolygon(stroke, counts, 1);
    // A glyph's single straight stroke (the bar of an E or a T) is one line.
    m.Line(120, 275, 180, 275);
    m.EndText();
    // Drawn after the group has ended, so it has to reach the device in both modes. It shows that
    // the suppression of glyph strokes stops at EndText.
    m.Line(0, 0, 400, 400);
    m.EndDocument();
    for (const int mode : {1, 0}) {
        CRecordingExport dev;
        dev.SetTextMode(mode);
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(m, &dev, &o);
        const auto texts = dev.CallsOf({"Text"});
        EXPECT_EQ(texts.size(), mode ? 1u : 0u);
        if (mode && !texts.empty()) {
            EXPECT_NE(texts[0].find("\"AB\""), std::string::npos) << texts[0];
        }
        EXPECT_EQ(dev.CallsOf({"Polyline", "Polygon"}).size(), mode ? 0u : 2u);
        // Unlike the other shapes of the group, the PolyPolygon is sent in text mode too, next to
        // the Text call.
        EXPECT_EQ(dev.CallsOf({"PolyPolygon"}).size(), 1u);
        EXPECT_EQ(dev.CallsOf({"Line"}).size(), mode ? 1u : 2u) << "the glyph's line goes with its text";
    }
}

TEST_F(ReplaySettings, ColoursAreSentOnChangeOnly)
{
    CZuvezed m;
    Pen(m, 1, RGB(255, 0, 0));
    m.Line(0, 0, 100, 0);
    m.Line(0, 10, 100, 10);
    Pen(m, 2, RGB(0, 255, 0));
    m.Line(0, 20, 100, 20);
    m.EndDocument();
    CRecordingExport dev;
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(m, &dev, &o);
    // Three lines but two colours: the second red line finds the colour already set on the device
    // and sends nothing.
    EXPECT_EQ(dev.CallsOf({"SetColor"}), (std::vector<std::string>{"SetColor 255 0 0", "SetColor 0 255 0"}));

    CRecordingExport grey;
    o.grayscale = 1;
    CExportReplay::ExportPage(m, &grey, &o);
    // Pure red turns into the grey of its brightness, about 0.3 * 255 = 76, the same in all three
    // channels.
    EXPECT_EQ(grey.CallsOf({"SetColor"}).at(0), "SetColor 76 76 76");

    CRecordingExport mono;
    // The options are reused from the grey run, so grayscale has to be switched off before
    // monochrome is tried.
    o.grayscale = 0;
    o.monochrome = 1;
    CExportReplay::ExportPage(m, &mono, &o);
    // Red and green both come out black, and black is sent once: what is compared with the last
    // colour sent is the converted colour, not the pen's own.
    EXPECT_EQ(mono.CallsOf({"SetColor"}), std::vector<std::string>{"SetColor 0 0 0"});
}

TEST_F(ReplaySettings, PenTableAndPenVisibility)
{
    CZuvezed m;
    Pen(m, 1, RGB(255, 0, 0));
    m.Line(0, 0, 100, 0);
    Pen(m, 2, RGB(0, 0, 255));
    m.Line(0, 10, 100, 10);
    m.EndDocument();
    // Both tables are indexed by pen number and hold 256 entries, so entry 1 belongs to pen 1 and
    // entry 0 is not used by this drawing.
    std::vector<PENTABLEENTRY> table(256);
    for (PENTABLEENTRY& e : table)
        e.width = -1.0;
    table[1].style = 2;
    std::vector<std::int32_t> visible(256, 1);
    visible[2] = 0;
    CRecordingExport dev;
    EXPORTOPTIONS o;
    o.penTable = table.data();
    o.penVisible = visible.data();
    CExportReplay::ExportPage(m, &dev, &o);
    // Style 2 of the pen table reaches the device as line type 1. The pen keeps its own red.
    EXPECT_EQ(dev.CallsOf({"SetLineType"}).at(0), "SetLineType 1");
    EXPECT_EQ(dev.CallsOf({"SetColor"}).at(0), "SetColor 255 0 0");
    // Hiding a pen suppresses what it draws, not its selection: SelectPen 2 is still sent while
    // its line at y = 10 is not, leaving the one at y = 0.
    EXPECT_EQ(dev.CallsOf({"SelectPen"}), (std::vector<std::string>{"SelectPen 1", "SelectPen 2"}));
    ASSERT_EQ(dev.CallsOf({"Line"}).size(), 1u);
    EXPECT_EQ(Numbers(dev.CallsOf({"Line"})[0])[1], 0.0);
}

TEST_F(ReplaySettings, RasterDevicesWidenLines)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 0), 0);
    m.Line(0, 0, 100, 0);
    m.EndDocument();
    CRecordingExport dev;
    dev.SetRaster(1);
    EXPORTOPTIONS o;
    o.lineWidthIncrease = 50;
    CExportReplay::ExportPage(m, &dev, &o);
    // A pen of width 0 still gets a real width on a raster device; with an increase of 50 it goes
    // out as 1.50.
    EXPECT_EQ(dev.CallsOf({"SetLineWidth"}).at(0), "SetLineWidth 1.50");
}

TEST_F(ReplaySettings, ShadedPolygonIsLightenedAndTheColourRestored)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 0));
    m.SetFillType(10, 30, 0);
    const POINT tri[4] = {{0, 0}, {500, 0}, {250, 400}, {0, 0}};
    m.Polygon(4, tri);
    m.EndDocument();
    CRecordingExport dev;
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(m, &dev, &o);
    EXPECT_EQ(dev.CallsOf({"SetColor", "Polygon"}).size(), 4u);
    const auto c = dev.CallsOf({"SetColor", "Polygon"});
    EXPECT_EQ(c[0], "SetColor 0 0 0");
    // A shade of 30 percent keeps 30 percent of the ink: black is moved 70 percent of the way to
    // white, 0.7 * 255 = 178.5, sent as 178. The pen's black has to follow the polygon, otherwise
    // later lines of the same pen would be drawn in the lighter grey.
    EXPECT_EQ(c[1], "SetColor 178 178 178");
    EXPECT_EQ(c[2].rfind("Polygon 4:", 0), 0u);
    EXPECT_EQ(c[3], "SetColor 0 0 0");
}

TEST_F(ReplaySettings, CrossHatchedRectangleDrawsTwoSetsAtRightAngles)
{
    // Splits one recorded point of the form "x,y" and reads the half asked for.
    const auto coordinate = [](const std::string& pair, bool y) {
        const auto comma = pair.find(',');
        return qx::CParseDouble((y ? pair.substr(comma + 1) : pair.substr(0, comma)).c_str());
    };
    // The hatch's own direction and the one across it, in whole degrees from 0 to 179.
    for (int angle : {0, 30, 45, 90}) {
        CZuvezed m;
        Pen(m, 1, RGB(0, 0, 0));
        m.SetFillType(4, 100, angle);
        m.FilledRectangle(0, 0, 1000, 1000);
        m.EndDocument();
        CRecordingExport dev;
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(m, &dev, &o);
        std::map<int, int> directions;
        for (const std::string& c : dev.CallsOf({"Polyline"})) {
            std::istringstream in(c.substr(c.find(':') + 1));
            std::string a, b;
            in >> a >> b;
            const double dx = coordinate(b, false) - coordinate(a, false);
            const double dy = coordinate(b, true) - coordinate(a, true);
            if (std::hypot(dx, dy) < 200) // corner pieces are too short to tell their direction
                continue;
            // The angle of a piece depends on which end it was drawn from, so it is folded into 0
            // to 179. The remainder of a negative number is negative in C++, hence the added 180:
            // -45 becomes 135, and 180 becomes 0.
            const int degrees = static_cast<int>(std::lround(std::atan2(dy, dx) * 180 / std::numbers::pi));
            ++directions[((degrees % 180) + 180) % 180];
        }
        // The page's y axis may run down the device: the hatch's angle then shows mirrored.
        ASSERT_EQ(directions.size(), 2u) << angle;
        // The map is sorted, so the first entry is the smaller angle and the difference is
        // positive. For 30 degrees the pair is 30 and 120, or 60 and 150 when mirrored, and the
        // last check accepts either.
        const int first = directions.begin()->first, second = directions.rbegin()->first;
        EXPECT_EQ(second - first, 90) << angle;
        EXPECT_TRUE(directions.count(angle % 180) || directions.count((180 - angle) % 180)) << angle;
        EXPECT_GE(std::min(directions.begin()->second, directions.rbegin()->second), 5) << angle;
        EXPECT_TRUE(dev.CallsOf({"Rectangle"}).empty());
    }
}

TEST_F(ReplaySettings, FailedDeviceCallStopsThePage)
{
    CZuvezed m;
    MakePages(m, 2);
    CRecordingExport dev;
    dev.SetMultiPage(1);
    dev.FailOn("Line", E_FAIL);
    EXPORTOPTIONS o;
    o.page = -1;
    // The answer is 1 although the device failed, so the stop is seen from the calls: the failed
    // Line is the last one, and neither its NewPage nor anything of the second page follows.
    EXPECT_EQ(CExportReplay::ExportPage(m, &dev, &o), 1);
    EXPECT_EQ(dev.Calls().back().rfind("Line", 0), 0u);
    EXPECT_TRUE(dev.CallsOf({"NewPage"}).empty());
}

// Stands in for a page's markups: it notes the page and scale it is given and leaves a SetLayer
// call of 100 + page in the device's record, so its place among the replay's own calls can be
// checked. The cast requires the device to be a CRecordingExport. The fields are mutable because
// Export is const.
class RecordingMarkup : public CPageMarkup {
public:
    int Export(CExport* device, int page, double scale, double, double, double, int, int) const override
    {
        pages.push_back(page);
        lastScale = scale;
        static_cast<CRecordingExport*>(device)->SetLayer(100 + page);
        return 1;
    }
    mutable std::vector<int> pages;
    mutable double lastScale = 0;
};

TEST_F(ReplaySettings, MarkupsFollowEachPageBeforeItsNewPage)
{
    CZuvezed m;
    MakePages(m, 2);
    CRecordingExport dev(508);
    dev.SetMultiPage(1);
    RecordingMarkup markup;
    EXPORTOPTIONS o;
    o.page = -1;
    o.markup = &markup;
    CExportReplay::ExportPage(m, &dev, &o);
    EXPECT_EQ(markup.pages, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(markup.lastScale, 0.5);
    EXPECT_EQ(dev.CallsOf({"SetLayer", "NewPage"}),
              (std::vector<std::string>{"SetLayer 100", "NewPage", "SetLayer 101", "NewPage"}));
}

} // namespace

namespace {

// A 3 x 3 picture whose pixels are all different (1 + x + 3 y, counted from the bottom), so
// every turn shows; an odd size keeps the centre on a pixel.
qx::PackedDib NineColours()
{
    // The rows from the bottom are 1 2 3, 4 5 6 and 7 8 9. All three channels of a pixel get the
    // same value, so reading one of them is enough to identify it.
    qx::PackedDib dib = qx::PackedDib::Create(3, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            std::fill_n(dib.ScanLine(y) + 3 * x, 3, BYTE(1 + x + 3 * y));
    return dib;
}

int PixelAt(const std::vector<BYTE>& bytes, int x, int yFromBottom)
{
    // Data that cannot be read as a bitmap gives -1, which matches no pixel. QImage counts rows
    // from the top, so the bottom row of a picture three high is row 2.
    qx::PackedDib dib = qx::PackedDib::FromBytes(bytes.data(), bytes.size());
    if (dib.isNull())
        return -1;
    const QImage image = dib.ToQImage();
    return qRed(image.pixel(x, image.height() - 1 - yFromBottom));
}

TEST_F(ReplaySettings, BitmapsAreMirroredFlippedAndTurned)
{
    struct Case {
        int mirrorLeftRight, mirrorTopBottom;
        double rotation;
        int bottomLeft, bottomRight;
    };
    // Unturned, the bottom row runs from 1 to 3. Mirroring both ways brings the top row down
    // reversed, 9 to 7. A turn of 90 degrees counterclockwise makes the left column the bottom
    // row, so the old top left, 7, comes first and the old bottom left, 1, last.
    const Case cases[] = {
        {0, 0, 0.0, 1, 3},
        {1, 1, 0.0, 9, 7},
        {1, 0, 0.0, 3, 1},
        {0, 0, 90.0, 7, 1},
    };
    // The same picture goes through both kinds of bitmap record, which have to be turned alike.
    for (const bool compressed : {false, true}) {
        CZuvezed m;
        m.SetFileType(6);
        if (compressed)
            m.CompressedBitmap(0, 0, 1016, 1016, NineColours(), 0, 0);
        else
            m.Bitmap(0, 0, 1016, 1016, NineColours(), int(SRCCOPY), 0);
        m.EndDocument();
        for (const Case& c : cases) {
            CRecordingExport dev;
            EXPORTOPTIONS o;
            o.mirrorLeftRight = c.mirrorLeftRight;
            o.mirrorTopBottom = c.mirrorTopBottom;
            o.rotation = c.rotation;
            CExportReplay::ExportPage(m, &dev, &o);
            ASSERT_EQ(dev.CallsOf({"Image"}).size(), 1u) << dev.Text();
            EXPECT_EQ(PixelAt(dev.LastImage(), 0, 0), c.bottomLeft) << c.rotation << compressed;
            EXPECT_EQ(PixelAt(dev.LastImage(), 2, 0), c.bottomRight) << c.rotation << compressed;
        }
    }
}

TEST_F(ReplaySettings, LineAttributesAndUserLineTypesFollowTheSettings)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 0));
    m.SetLineAttributes(1, 5, 3);
    const int elements[] = {4, 2};
    m.DefineUserLineType(2, 2, elements);
    m.SetLineType(2, 254);
    m.Line(0, 0, 100, 0);
    m.EndDocument();
    for (const int on : {1, 0}) {
        CRecordingExport dev(508);
        EXPORTOPTIONS o;
        o.lineAttributes = on;
        o.userLineTypes = on;
        CExportReplay::ExportPage(m, &dev, &o);
        EXPECT_EQ(dev.CallsOf({"SetLineAttributes"}).size(), on ? 1u : 0u);
        // With the option off the user line type stays undefined on the device. Its length is
        // still scaled from 254 to 254 * 508 / 1016 = 127.
        EXPECT_EQ(dev.GetUserLineType(2).defined, on);
        // The pattern length is passed whatever the setting says, in device units.
        EXPECT_DOUBLE_EQ(dev.GetUserLineType(2).length, 127.0);
    }
}

} // namespace

namespace {

TEST_F(ReplaySettings, ThumbnailIsLentForEachNewPage)
{
    CZuvezed m;
    MakePages(m, 2);
    for (const int wanted : {1, 0}) {
        CRecordingExport dev;
        dev.SetMultiPage(1);
        // A device that does not ask for thumbnails must not be given one, so the recorded NewPage
        // calls of the second round carry none.
        dev.SetWantsThumbnail(wanted);
        EXPORTOPTIONS o;
        o.page = -1;
        CExportReplay::ExportPage(m, &dev, &o);
        const auto pages = dev.CallsOf({"NewPage"});
        ASSERT_EQ(pages.size(), 2u);
        for (const std::string& p : pages)
            EXPECT_EQ(p.find("thumbnail=") != std::string::npos, wanted == 1) << p;
        // Nothing stays lent after the page.
        EXPECT_EQ(dev.GetThumbnail(), nullptr);
    }
}

} // namespace

namespace {

TEST_F(ReplaySettings, FilePaperSizePlacesTheDrawingInTheMiddle)
{
    CZuvezed m;
    Pen(m, 1, RGB(0, 0, 0));
    m.Line(0, 0, 1000, 500);
    m.SetPaperSize(0, 2000, 1000);
    m.EndDocument();
    for (const int fps : {1, 0}) {
        CRecordingExport dev;
        EXPORTOPTIONS o;
        o.useFilePaperSize = fps;
        CExportReplay::ExportPage(m, &dev, &o);
        const auto extent = Numbers(dev.CallsOf({"SetPageExtent"}).at(0));
        const auto line = Numbers(dev.CallsOf({"Line"}).at(0));
        EXPECT_DOUBLE_EQ(extent[2], fps ? 2000.0 : m.GetPage(0).maxX);
        EXPECT_DOUBLE_EQ(extent[3], fps ? 1000.0 : m.GetPage(0).maxY);
        // The free space is halved on each side: (2000 - 1000) / 2 = 500 across and (1000 - 500) /
        // 2 = 250 up. Without the file's paper size the page is as large as the drawing and the
        // line starts at the origin.
        EXPECT_DOUBLE_EQ(line[0], fps ? 500.0 : 0.0);
        EXPECT_DOUBLE_EQ(line[1], fps ? 250.0 : 0.0);
    }
}

TEST_F(ReplaySettings, MergeModeAndDxfWhite)
{
    CZuvezed m;
    m.SetFileType(15);
    Pen(m, 1, RGB(255, 255, 255));
    m.SetRop2(R2_XORPEN);
    m.Line(0, 0, 100, 0);
    m.EndDocument();
    CRecordingExport dxf;
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(m, &dxf, &o);
    // White lines of a DXF drawing would vanish on white paper: they go out black.
    EXPECT_EQ(dxf.CallsOf({"SetColor"}), std::vector<std::string>{"SetColor 0 0 0"});
    EXPECT_EQ(dxf.CallsOf({"SetRop2"}), std::vector<std::string>{"SetRop2 7"});

    // The finished model is exported again with another file type and merging on, with nothing
    // recorded anew. Both are therefore applied at replay: the same line now keeps its white, and
    // the merge mode's raster operation, 9 or R2_MASKPEN, replaces the recorded R2_XORPEN, 7.
    m.SetFileType(1);
    m.SetMergeMode(TRUE);
    CRecordingExport merged;
    CExportReplay::ExportPage(m, &merged, &o);
    EXPECT_EQ(merged.CallsOf({"SetColor"}), std::vector<std::string>{"SetColor 255 255 255"});
    EXPECT_EQ(merged.CallsOf({"SetRop2"}), std::vector<std::string>{"SetRop2 9"});
}

} // namespace

namespace {

TEST_F(ReplaySettings, PatternFillsNeedAPatternThatHoldsItsRows)
{
    // Each row takes two bytes, as rows are padded to 16 bits, so eight rows need 16 bytes. The
    // second round passes a length of 8.
    const BYTE bits[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
    const POINT tri[4] = {{0, 0}, {500, 0}, {250, 400}, {0, 0}};
    for (const int length : {16, 8}) {
        CZuvezed m;
        Pen(m, 1, RGB(0, 0, 255));
        m.DefineFillPattern(3, 8, 8, length, bits);
        m.SetFillType(11, 3, 0);
        m.Polygon(4, tri);
        m.EndDocument();
        CRecordingExport dev;
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(m, &dev, &o);
        const auto fills = dev.CallsOf({"SetFill", "Polygon"});
        if (length == 16) {
            ASSERT_EQ(fills.size(), 3u);
            // Colours are shown as COLORREF in hex, so the blue pen reads FF0000. The fill is
            // reset right after the polygon, which keeps the pattern from carrying over to later
            // shapes.
            EXPECT_EQ(fills[0], "SetFill 1 FFFFFF FF0000 8 8 bits");
            EXPECT_EQ(fills[1].rfind("Polygon 4:", 0), 0u);
            EXPECT_EQ(fills[2], "SetFill 0 000000 000000 0 0 null");
        } else {
            // Eight bytes cannot hold eight rows of two: the record is not used.
            EXPECT_TRUE(fills.empty());
        }
    }
}

} // namespace
