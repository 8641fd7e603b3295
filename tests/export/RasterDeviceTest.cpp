// The raster device: pens, dashes, colours on black-and-white pages, pictures, patterns and the
// size checks of the page raster.
#include "ExportTestSupport.h"
#include "RasterTestSupport.h"
#include "app/Settings.h"
#include "export/raster/BMPExport.h"
#include "export/raster/BandedCanvas.h"
#include "export/raster/CalsExport.h"
#include "export/raster/JPEGExport.h"
#include "export/raster/PCXExport.h"
#include "export/raster/PNGExport.h"
#include "export/raster/RasterExport.h"
#include "export/raster/TiffExport.h"
#include "platform/PackedDib.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using qx::test::TestPage;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Lengths of the alternating inked and blank runs along a row, from the first inked pixel on.
std::vector<int> Runs(const QImage& page, int y, int from, int to)
{
    std::vector<int> runs;
    int x = from;
    while (x < to && page.pixel(x, y) == kWhite)
        ++x;
    while (x < to) {
        const bool inked = page.pixel(x, y) != kWhite;
        int n = 0;
        while (x < to && (page.pixel(x, y) != kWhite) == inked) {
            ++n;
            ++x;
        }
        runs.push_back(n);
    }
    return runs;
}

// The first `n` runs, so that a pattern cut by the line's end does not count.
std::vector<int> First(std::vector<int> runs, std::size_t n)
{
    runs.resize(std::min(runs.size(), n));
    return runs;
}

TEST(RasterDevice, LineWidthsRoundUpFromNineTenths)
{
    struct Case {
        double width;
        int rows;
    };
    for (const Case c : {Case{0.05, 1}, Case{0.1, 1}, Case{2.2, 3}, Case{4.0, 4}}) {
        TestPage dev;
        ASSERT_EQ(dev.Make(100, 40, 24), S_OK);
        dev.SetLineAttributes(1, 0, 1); // flat ends: only the width shows across the line
        dev.SetLineWidth(c.width);
        dev.Line(10, 20, 90, 20);
        const QImage page = dev.Picture();
        int rows = 0;
        for (int y = 0; y < 40; ++y)
            rows += page.pixel(50, y) != kWhite;
        EXPECT_EQ(rows, c.rows) << c.width;
    }
}

TEST(RasterDevice, LineOfNoLengthMarksItsPixel)
{
    TestPage dev;
    ASSERT_EQ(dev.Make(40, 40, 24), S_OK);
    const DPOINT pts[2] = {{10, 20}, {10, 20}};
    dev.Polyline(pts, 2);
    const QImage page = dev.Picture();
    EXPECT_NE(page.pixel(10, 20), kWhite);
    EXPECT_EQ(page.pixel(12, 20), kWhite);
    EXPECT_EQ(page.pixel(9, 20), kWhite);
}

TEST(RasterDevice, DashPatternsScaleWithPenOrPatternLength)
{
    struct Case {
        const char* name;
        int lineType;
        double patternLength;
        std::vector<int> userElements; // a user line type of that number when not empty
        double penWidth;
        std::vector<int> runs;
    };
    const Case cases[] = {
        {"type 2, thin pen", 2, 0, {}, 1, {12, 12, 12, 12}},
        {"type 2, 3-pixel pen", 2, 0, {}, 3, {36, 36, 36}},
        {"type 0 dots", 0, 0, {}, 1, {1, 24, 1, 24}},
        {"type 4 over 190 pixels", 4, 190, {}, 1, {100, 40, 1, 40, 100}},
        {"type 1, a dot every 50 pixels", 1, 50, {}, 1, {1, 50, 1, 50}},
        {"user type over 30 pixels", 3, 30, {2, 1}, 1, {20, 10, 20, 10}},
        {"user type, no length", 3, 0, {2, 1}, 1, {2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        TestPage dev;
        ASSERT_EQ(dev.Make(400, 40, 24), S_OK);
        dev.SetLineAttributes(1, 0, 1);
        dev.SetLineWidth(c.penWidth - 0.5);
        dev.SetUserLineTypeLength(c.lineType, c.patternLength);
        if (!c.userElements.empty())
            dev.DefineUserLineType(c.lineType, int(c.userElements.size()), c.userElements.data());
        dev.SetLineType(c.lineType);
        dev.Line(0, 20, 399, 20);
        EXPECT_EQ(First(Runs(dev.Picture(), 20, 0, 399), c.runs.size()), c.runs) << c.name;
    }
}

TEST(RasterDevice, DashRunsOnAcrossPolylineCorners)
{
    TestPage dev;
    ASSERT_EQ(dev.Make(200, 40, 24), S_OK);
    dev.SetLineType(2);
    // The first segment ends 6 pixels into a 12-pixel dash; the dash goes on for 6 more.
    const DPOINT pts[3] = {{0, 20}, {6, 20}, {100, 20}};
    dev.Polyline(pts, 3);
    EXPECT_EQ(First(Runs(dev.Picture(), 20, 0, 100), 3), (std::vector<int>{12, 12, 12}));
}

TEST(RasterDevice, SystemLineStylesReplaceOwnDashes)
{
    TestPage dev;
    ASSERT_EQ(dev.Make(200, 40, 24), S_OK);
    dev.SetUseWindowsLineStyles(1);
    const int elements[2] = {50, 50};
    dev.DefineUserLineType(6, 2, elements);
    dev.SetLineType(6);
    dev.Line(0, 20, 199, 20);
    // Dash-dot-dot: a long dash and two short dots, not the user type's 50/50.
    const std::vector<int> runs = First(Runs(dev.Picture(), 20, 0, 199), 6);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_GT(runs[0], runs[2]);
    EXPECT_EQ(runs[2], runs[4]);
    EXPECT_LT(runs[0], 50);
}

TEST(RasterDevice, BlackAndWhitePagesDrawEveryColourBlackButWhite)
{
    struct Case {
        const char* name;
        bool blackWhite;
        BYTE r, g, b;
        bool inked;
    };
    const Case cases[] = {
        {"flagged, red", true, 255, 0, 0, true},
        {"flagged, light grey", true, 240, 240, 240, true},
        {"flagged, white", true, 255, 255, 255, false},
        {"unflagged, dark red", false, 160, 0, 0, true},
        {"unflagged, light grey", false, 240, 240, 240, false},
    };
    for (const Case& c : cases) {
        TestPage dev;
        ASSERT_EQ(dev.Make(60, 40, 1, c.blackWhite), S_OK);
        // A black band first, so that white paint shows too.
        dev.SetLineWidth(10);
        dev.Line(0, 20, 59, 20);
        dev.SetColor(c.r, c.g, c.b);
        dev.Line(10, 20, 49, 20);
        EXPECT_EQ(dev.Picture().pixel(30, 20) != kWhite, c.inked) << c.name;
    }
}

// A packed DIB of one colour.
qx::PackedDib SolidDib(int width, int height, int bits, int r, int g, int b)
{
    qx::PackedDib dib = qx::PackedDib::Create(width, height, bits, bits == 8 ? 2 : 0);
    if (bits == 8) {
        dib.SetPaletteEntry(0, 0, 0, 0);
        dib.SetPaletteEntry(1, r, g, b);
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                row[x] = 1;
            } else {
                row[3 * x] = BYTE(b);
                row[3 * x + 1] = BYTE(g);
                row[3 * x + 2] = BYTE(r);
            }
        }
    }
    return dib;
}

TEST(RasterDevice, PicturesAreDitheredOnlyOnBlackAndWhitePages)
{
    {
        // Mid grey is nearer white, so only a dither can show it as a mix.
        TestPage dev;
        ASSERT_EQ(dev.Make(64, 64, 1), S_OK);
        const qx::PackedDib grey = SolidDib(16, 16, 24, 128, 128, 128);
        dev.Image(0, 64, 63, 1, grey.data(), grey.size(), SRCCOPY, 0);
        const QImage page = dev.Picture();
        int black = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                black += page.pixel(x, y) != kWhite;
        EXPECT_GT(black, 64 * 64 / 4);
        EXPECT_LT(black, 64 * 64 * 3 / 4);
    }
    {
        // An 8-bit picture with a short colour table on a colour page keeps its colour: its rows
        // are found after the two entries it declares.
        TestPage dev;
        ASSERT_EQ(dev.Make(64, 64, 24), S_OK);
        const qx::PackedDib green = SolidDib(8, 8, 8, 10, 200, 30);
        dev.Image(0, 64, 63, 1, green.data(), green.size(), SRCCOPY, 0);
        const QImage page = dev.Picture();
        EXPECT_EQ(page.pixel(5, 5), qRgb(10, 200, 30));
        EXPECT_EQ(page.pixel(60, 60), qRgb(10, 200, 30));
    }
}

TEST(RasterDevice, TransparentPicturesLeaveTheirWhiteOutWhenAsked)
{
    qx::test::SettingsRestore restore{&theSettings.TransparentRasterExport};
    qx::PackedDib picture = SolidDib(4, 4, 24, 255, 255, 255);
    picture.ScanLine(0)[0] = picture.ScanLine(0)[1] = picture.ScanLine(0)[2] = 0; // one black pixel
    for (const int trb : {1, 0}) {
        theSettings.TransparentRasterExport = trb;
        TestPage dev;
        ASSERT_EQ(dev.Make(40, 40, 24), S_OK);
        dev.SetColor(255, 0, 0);
        const DPOINT square[5] = {{0, 0}, {39, 0}, {39, 39}, {0, 39}, {0, 0}};
        dev.Polygon(square, 5);
        dev.Image(0, 40, 39, 1, picture.data(), picture.size(), SRCCOPY, 1);
        const QImage page = dev.Picture();
        EXPECT_EQ(page.pixel(20, 5), trb ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << trb;
        EXPECT_EQ(page.pixel(2, 37), qRgb(0, 0, 0)) << trb;
    }
}

TEST(RasterDevice, PatternFillsPaintTheirSetBitsInTheFillColour)
{
    TestPage dev;
    ASSERT_EQ(dev.Make(32, 32, 24), S_OK);
    // 8 x 2 pattern: the top row all clear (fill colour), the second all set (paper).
    const BYTE bits[4] = {0x00, 0x00, 0xFF, 0x00};
    ASSERT_EQ(dev.SetFill(1, 0xFFFFFF, RGB(0, 0, 255), 8, 2, bits), S_OK);
    const DPOINT square[5] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}, {0, 0}};
    dev.Polygon(square, 5);
    dev.SetFill(0, 0, 0, 0, 0, nullptr);
    const QImage page = dev.Picture();
    int blue = 0, white = 0;
    for (int y = 4; y < 28; ++y) {
        blue += page.pixel(16, y) == qRgb(0, 0, 255);
        white += page.pixel(16, y) == qRgb(255, 255, 255);
    }
    EXPECT_EQ(blue, 12);
    EXPECT_EQ(white, 12);
}

TEST(RasterDevice, PolyPolygonsLeaveTheirHolesOpen)
{
    TestPage dev;
    ASSERT_EQ(dev.Make(40, 40, 24), S_OK);
    dev.SetColor(0, 128, 0);
    const DPOINT rings[10] = {{2, 2},   {38, 2},  {38, 38}, {2, 38},  {2, 2},
                              {12, 12}, {28, 12}, {28, 28}, {12, 28}, {12, 12}};
    const int counts[2] = {5, 5};
    ASSERT_EQ(dev.PolyPolygon(rings, counts, 2), S_OK);
    const QImage page = dev.Picture();
    EXPECT_EQ(page.pixel(6, 20), qRgb(0, 128, 0));
    EXPECT_EQ(page.pixel(20, 20), kWhite);
}

// Everything the raster device asks of its page, drawn in three bands at once (with a draw of
// what was kept halfway), comes out as one pass draws it: strokes, dashes and fills that cross
// the bands' edges, mixing raster operations, patterns and the state carried over the flush.
TEST(RasterDevice, BandedDrawingMatchesOnePass)
{
    using namespace qx;
    const auto draw = [](CBandedCanvas& c) {
        c.FillRect(RECT{0, 0, 300, 241}, DcBrush::Solid(RGB(250, 250, 240)));
        c.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID, 9, RGB(200, 0, 0)));
        const POINT zig[] = {{10, 10}, {290, 120}, {20, 230}, {150, 5}};
        c.Polyline(zig, 4);
        c.SelectPen(
            DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 7, RGB(0, 90, 0)));
        const POINT sharp[] = {{40, 70}, {260, 82}, {45, 95}};
        c.Polyline(sharp, 3);
        c.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_DASHDOT, 3, RGB(0, 0, 160)));
        const POINT slope[] = {{5, 235}, {295, 3}};
        c.Polyline(slope, 2);
        c.Flush();
        c.SetROP2(R2_XORPEN);
        c.SelectPen(DcPen::Create(PS_SOLID, 1, RGB(255, 255, 0)));
        c.MoveTo(0, 240);
        c.LineTo(299, 0);
        c.LineTo(150, 238);
        // A line inside one band still moves the pen on for the next in every band.
        c.MoveTo(10, 5);
        c.LineTo(60, 8);
        c.LineTo(200, 230);
        c.SetROP2(R2_COPYPEN);
        const uchar bits[] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
        c.SetTextColor(RGB(0, 0, 255));
        const DcBrush old = c.SelectBrush(
            DcBrush::Pattern(std::make_shared<const QImage>(CreateMonoBitmap(8, 8, bits, sizeof bits))));
        const POINT wedge[] = {{100, 20}, {280, 200}, {60, 220}};
        c.Polygon(wedge, 3);
        c.SelectBrush(old);
        c.SetPolyFillMode(WINDING);
        const POINT rings[] = {{10, 100}, {90, 100}, {90, 180}, {10, 180},
                               {30, 120}, {70, 120}, {70, 160}, {30, 160}};
        const int counts[] = {4, 4};
        c.PolyPolygon(rings, counts, 2);
        c.PolyPolyline(rings, counts, 2);
        c.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID, 5, RGB(90, 0, 90)));
        c.Ellipse(150, 60, 290, 200);
        c.SelectBrush(DcBrush::Null());
        c.Rectangle(120, 75, 200, 170);
    };
    QImage pages[2];
    for (int bands = 1; bands <= 3; bands += 2) {
        QImage& page = pages[bands / 2];
        page = QImage(300, 241, QImage::Format_RGB32);
        page.fill(Qt::white);
        CDeviceContext dc(page);
        CBandedCanvas canvas(dc, page, bands);
        draw(canvas);
        canvas.Flush();
    }
    EXPECT_EQ(pages[0], pages[1]);
}

// The calls drawn in one pass on fresh memory from the system, all zero (fill would set the
// unused alpha byte), as a held page's rows start.
QImage DrawnInOnePass(int width, int height, const std::function<void(CBandedCanvas&)>& draw)
{
    QImage once(width, height, QImage::Format_RGB32);
    std::fill_n(once.bits(), once.sizeInBytes(), uchar(0));
    qx::CDeviceContext dc(once);
    CBandedCanvas canvas(dc, once, 1);
    draw(canvas);
    canvas.Flush();
    return once;
}

// Holds the calls on page (in three bands) and expects its rows, read in bands of bandRows, to be
// once's.
void ExpectHeldRows(QImage& page, int bandRows, const std::function<void(CBandedCanvas&)>& draw,
                    const QImage& once)
{
    qx::CDeviceContext dc(page);
    CBandedCanvas canvas(dc, page, 3);
    canvas.HoldCalls(std::size_t{1} << 30);
    draw(canvas);
    ASSERT_TRUE(canvas.Settle());
    CBandedCanvas::Rows rows(canvas, bandRows);
    for (int y = 0; y < page.height(); ++y) {
        const QRgb* row = rows.Row(y);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(std::equal(row, row + page.width(), reinterpret_cast<const QRgb*>(once.constScanLine(y))))
            << "row " << y;
    }
}

// Twelve strokes, each crossing the ones before, under pens and mixes of their own, with a pen
// walk (a step within the last rows, then a line up to the first, which starts where the step
// ended) and a short stroke inside a few rows; after each, outside calls above the page: kept as
// every call is and drawn nowhere, they fill the batches.
void StrokesAmongOutsideCalls(CBandedCanvas& c, int outsidePerStroke)
{
    using namespace qx;
    for (int i = 0; i < 12; ++i) {
        c.SetROP2(i % 3 == 2 ? R2_XORPEN : R2_COPYPEN);
        c.SelectPen(
            DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID, 5 + i % 4, RGB(20 * i, 255 - 20 * i, 90 + 10 * i)));
        const POINT stroke[] = {{10 + 23 * i, 5}, {290 - 23 * i, 235}, {150, 120 - 9 * i}};
        c.Polyline(stroke, 3);
        c.MoveTo(20 * i, 228);
        c.LineTo(30 + 20 * i, 236);
        c.LineTo(280 - 15 * i, 2 + 3 * i);
        const POINT dash[] = {{40 + 9 * i, 100 + i}, {60 + 9 * i, 104 + i}};
        c.Polyline(dash, 2);
        for (int j = 0; j < outsidePerStroke; ++j) {
            const POINT outside[] = {{j % 300, -5000}, {(j * 7) % 300, -4000}};
            c.Polyline(outside, 2);
        }
    }
}

// A page held as its calls gives, row by row and in bands of any height, the rows the calls drawn
// in one pass on a fresh page give, without a pixel of the page itself drawn on; past its bound
// the canvas draws the calls on the page after all and the page comes out the same.
TEST(RasterDevice, HeldPageRowsMatchOnePass)
{
    using namespace qx;
    const auto draw = [](CBandedCanvas& c) {
        c.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID, 9, RGB(200, 0, 0)));
        const POINT zig[] = {{10, 10}, {290, 120}, {20, 230}, {150, 5}};
        c.Polyline(zig, 4);
        c.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 7, RGB(0, 90, 0)));
        for (int i = 0; i < 40; ++i) {
            const POINT segment[] = {{5 + 7 * i, 3 + 5 * i}, {295 - 6 * i, 20 + 4 * i}};
            c.Polyline(segment, 2);
        }
        c.SetROP2(R2_XORPEN);
        c.SelectPen(DcPen::Create(PS_SOLID, 1, RGB(255, 255, 0)));
        c.MoveTo(0, 240);
        c.LineTo(299, 0);
        c.SetROP2(R2_COPYPEN);
        const POINT wedge[] = {{100, 20}, {280, 200}, {60, 220}};
        c.Polygon(wedge, 3);
        c.FillRect(RECT{30, 150, 120, 160}, DcBrush::Solid(RGB(0, 0, 255)));
        c.Ellipse(150, 60, 290, 200);
    };
    constexpr int kWidth = 300, kHeight = 241;
    const QImage once = DrawnInOnePass(kWidth, kHeight, draw);
    QImage untouched(kWidth, kHeight, QImage::Format_RGB32);
    untouched.fill(0x12345678);
    for (const int bandRows : {0, 1, 7, 100, kHeight}) {
        SCOPED_TRACE(bandRows);
        QImage page = untouched.copy();
        ExpectHeldRows(page, bandRows, draw, once);
        EXPECT_EQ(page, untouched);
    }
    // Bound by a few bytes: the calls go onto the page as they come.
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    std::fill_n(page.bits(), page.sizeInBytes(), uchar(0));
    CDeviceContext dc(page);
    CBandedCanvas canvas(dc, page, 3);
    canvas.HoldCalls(64);
    draw(canvas);
    EXPECT_FALSE(canvas.Settle());
    canvas.Flush();
    EXPECT_EQ(page, once);
}

// A held page of several batches gives, in bands of any height, the rows one pass draws: each
// band plays only the calls that reach it, yet the state and pen moves of every batch before it,
// so a stroke drawn under the wrong pen, from the wrong place or lost between bands shows.
TEST(RasterDevice, HeldPageOfSeveralBatchesGivesTheRowsOfOnePass)
{
    const auto draw = [](CBandedCanvas& c) { StrokesAmongOutsideCalls(c, 40000); };
    constexpr int kWidth = 300, kHeight = 241;
    const QImage once = DrawnInOnePass(kWidth, kHeight, draw);
    for (const int bandRows : {0, 5, 64}) {
        SCOPED_TRACE(bandRows);
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(0x12345678);
        ExpectHeldRows(page, bandRows, draw, once);
    }
}

// A held page whose calls outgrow their bound several batches over is drawn on the page after
// all, the held batches and those kept after them in the order the calls came, while the calls go
// on: the page comes out as one pass draws it. Between its strokes come enough calls outside the
// page to fill several batches; each stroke crosses the ones before, so a batch drawn out of turn
// or lost shows.
TEST(RasterDevice, ReleasedHeldPageDrawsItsBatchesInOrder)
{
    using namespace qx;
    const auto draw = [](CBandedCanvas& c) { StrokesAmongOutsideCalls(c, 100000); };
    constexpr int kWidth = 300, kHeight = 241;
    QImage pages[2];
    for (int bands = 1; bands <= 3; bands += 2) {
        QImage& page = pages[bands / 2];
        page = QImage(kWidth, kHeight, QImage::Format_RGB32);
        std::fill_n(page.bits(), page.sizeInBytes(), uchar(0));
        CDeviceContext dc(page);
        CBandedCanvas canvas(dc, page, bands);
        // Some 34 MB of calls in batches of 8 MB: three are held before the bound is passed.
        canvas.HoldCalls(std::size_t{20} << 20);
        draw(canvas);
        EXPECT_FALSE(canvas.Holds());
        canvas.Flush();
    }
    EXPECT_EQ(pages[0], pages[1]);
}

// A wide round-capped polyline paints what its segments drawn one by one paint: its joints, repeated
// points and parts past the picture's edge included.
TEST(RasterDevice, WidePolylinesPaintWhatTheirSegmentsPaintOneByOne)
{
    using namespace qx;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-30, 230), step(-25, 25), width(2, 9), count(2, 12);
    for (int run = 0; run < 60; ++run) {
        std::vector<POINT> points{{coord(rng), coord(rng)}};
        const int n = count(rng);
        for (int i = 1; i < n; ++i) {
            // Every fourth point repeats the one before (the first segment among them): a segment
            // of no length.
            const POINT last = points.back();
            points.push_back(i % 4 == 1 ? last : POINT{last.x + step(rng), last.y + step(rng)});
        }
        const DcPen pen = DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID, width(rng), RGB(30, 60, 200));
        QImage pages[2];
        for (int bySegment = 0; bySegment < 2; ++bySegment) {
            QImage& page = pages[bySegment];
            page = QImage(200, 180, QImage::Format_RGB32);
            page.fill(Qt::white);
            CDeviceContext dc(page);
            dc.SelectPen(pen);
            if (bySegment)
                for (std::size_t i = 1; i < points.size(); ++i)
                    dc.Polyline(&points[i - 1], 2);
            else
                dc.Polyline(points.data(), int(points.size()));
        }
        ASSERT_EQ(pages[0], pages[1]) << "run " << run;
    }
}

// A wide round-capped segment paints exactly the pixels whose centres lie in its outline: the
// discs of its ends and the band beside it, a centre on the outline included. Worked out in whole
// numbers at twice the scale (centres at odd coordinates), so the answer is exact; the table holds
// segments whose outlines run through pixel centres (steps of 3-4-5 and 8-15-17 triangles, 45
// degrees, along an axis, slopes of small fractions) besides random ones.
TEST(RasterDevice, WideSegmentsPaintThePixelsInsideTheirOutline)
{
    using namespace qx;
    struct Segment {
        int x0, y0, x1, y1, width;
    };
    std::vector<Segment> segments = {
        {20, 20, 50, 60, 10}, {20, 20, 56, 68, 6},  {40, 30, 10, 70, 5}, {10, 10, 70, 70, 4},
        {70, 10, 10, 70, 7},  {10, 40, 80, 40, 6},  {40, 10, 40, 80, 5}, {10, 20, 70, 40, 4},
        {15, 70, 75, 50, 3},  {12, 12, 18, 30, 8},  {30, 30, 31, 60, 2}, {30, 30, 90, 31, 9},
        {25, 25, 85, 45, 10}, {60, 15, 24, 63, 20}, {5, 50, 20, 70, 10}, {33, 41, 69, 89, 2},
        {48, 79, 8, 4, 3},    {46, 0, 6, 75, 5},    {0, 0, 40, 75, 7},   {2, 77, 2, 28, 3},
        {57, 75, 17, 0, 7},   {1, 80, 41, 5, 5},
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-10, 100), width(2, 12);
    for (int i = 0; i < 200; ++i)
        segments.push_back({coord(rng), coord(rng), coord(rng), coord(rng), width(rng)});
    for (const Segment& s : segments) {
        if (s.x0 == s.x1 && s.y0 == s.y1)
            continue;
        QImage page(90, 90, QImage::Format_RGB32);
        page.fill(Qt::white);
        CDeviceContext dc(page);
        dc.SelectPen(DcPen::CreateExt(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, s.width,
                                      RGB(0, 0, 0)));
        const POINT points[] = {{s.x0, s.y0}, {s.x1, s.y1}};
        dc.Polyline(points, 2);
        const long long ax = 2LL * s.x0, ay = 2LL * s.y0, dx = 2LL * (s.x1 - s.x0), dy = 2LL * (s.y1 - s.y0);
        const long long w = s.width, len2 = dx * dx + dy * dy;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const long long px = 2LL * x + 1 - ax, py = 2LL * y + 1 - ay;
                const long long qx = px - dx, qy = py - dy;
                const long long dot = px * dx + py * dy, cross = px * dy - py * dx;
                const bool inside = px * px + py * py <= w * w || qx * qx + qy * qy <= w * w ||
                                    (dot >= 0 && dot <= len2 && cross * cross <= w * w * len2);
                ASSERT_EQ(page.pixel(x, y) != kWhite, inside)
                    << "segment " << s.x0 << "," << s.y0 << " to " << s.x1 << "," << s.y1 << " width "
                    << s.width << " at " << x << "," << y;
            }
        }
    }
}

// A scanned sheet lent by the replay is held without a copy, and copied when the replay ends:
// the page stays the sheet after the drawing that lent it is gone.
TEST(RasterDevice, LentSheetOutlivesTheReplayThatLentIt)
{
    constexpr int kWidth = 37, kHeight = 19;
    qx::PackedDib sheet = qx::PackedDib::Create(kWidth, kHeight, 1);
    ASSERT_FALSE(sheet.isNull());
    sheet.SetPaletteEntry(0, 255, 255, 255);
    sheet.SetPaletteEntry(1, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = y; x < kWidth; x += 3)
            sheet.ScanLineFromTop(y)[x / 8] |= BYTE(0x80 >> (x % 8));
    std::vector<BYTE> block(sheet.data(), sheet.data() + sheet.size());

    TestPage dev;
    ASSERT_EQ(dev.Make(kWidth, kHeight, 1), S_OK);
    dev.SetImageLent(true);
    ASSERT_EQ(dev.Image(0, kHeight, kWidth, 0, block.data(), block.size(), SRCCOPY, 0), S_OK);
    dev.SetImageLent(false);
    dev.EndImageLoans();
    std::fill(block.begin(), block.end(), BYTE(0x5A));
    block.clear();
    block.shrink_to_fit();

    const QImage page = dev.Picture();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(page.pixel(x, y), (x >= y && (x - y) % 3 == 0) ? qRgb(0, 0, 0) : kWhite)
                << x << "," << y;
}

// A picture that is the whole page is kept as the page rather than drawn on it: every depth the
// writers read must give the rows drawing it would have left. The drawn page is made by a white
// stroke first (nothing to see on white paper) so that the picture is drawn over a painted page.
TEST(RasterDevice, WholePagePictureGivesTheRowsOfTheDrawnOne)
{
    constexpr int kWidth = 37, kHeight = 11;
    // Pixels in many colours, among them the palette's own, white and black, in no order.
    const auto colour = [](int x, int y) {
        const unsigned v = unsigned(x * 7919 + y * 104729) * 2654435761u;
        return qRgb(int(v >> 24), (x + y) % 3 ? int(v >> 16 & 0xFF) : 255, x % 5 ? int(v >> 8 & 0xFF) : 0);
    };
    const auto picture = [&](int bits, bool inverted) {
        qx::PackedDib dib = qx::PackedDib::Create(kWidth, kHeight, bits);
        if (bits == 1) {
            dib.SetPaletteEntry(0, inverted ? 0 : 255, inverted ? 0 : 255, inverted ? 0 : 255);
            dib.SetPaletteEntry(1, inverted ? 255 : 0, inverted ? 255 : 0, inverted ? 255 : 0);
        } else if (bits == 8) {
            for (int i = 0; i < 256; ++i)
                dib.SetPaletteEntry(i, qRed(colour(i, 1)), qGreen(colour(i, 1)), qBlue(colour(i, 1)));
        }
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = dib.ScanLineFromTop(y);
            for (int x = 0; x < kWidth; ++x) {
                const QRgb c = colour(x, y);
                if (bits == 1 && (qRed(c) ^ qBlue(c)) & 1)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                else if (bits == 8)
                    row[x] = BYTE(qGreen(c) ^ qRed(c));
                else if (bits == 24) {
                    row[3 * x] = BYTE(qBlue(c));
                    row[3 * x + 1] = BYTE(qGreen(c));
                    row[3 * x + 2] = BYTE(qRed(c));
                }
            }
        }
        return dib;
    };
    struct Case {
        int pictureBits;
        bool inverted;
    } const pictures[] = {{1, false}, {1, true}, {8, false}, {24, false}};
    for (const Case& c : pictures) {
        const qx::PackedDib source = picture(c.pictureBits, c.inverted);
        for (const int pageBits : {1, 4, 8, 24}) {
            std::vector<BYTE> pages[2];
            for (const bool drawn : {false, true}) {
                TestPage dev;
                ASSERT_EQ(dev.Make(kWidth, kHeight, pageBits), S_OK);
                if (drawn) {
                    dev.SetColor(255, 255, 255);
                    dev.Line(0, 5, 10, 5);
                }
                ASSERT_EQ(dev.Image(0, kHeight, kWidth, 0, source.data(), source.size(), SRCCOPY, 0), S_OK);
                const qx::PackedDib page = dev.PageDib();
                ASSERT_FALSE(page.isNull());
                pages[drawn].assign(page.data(), page.data() + page.size());
            }
            EXPECT_EQ(pages[0], pages[1])
                << c.pictureBits << (c.inverted ? " inverted" : "") << " on " << pageBits;
        }
    }
}

TEST(RasterDevice, PagesBeyondMemoryOrTheFormatAreRefusedBeforeAnyFile)
{
    qx::test::SettingsRestore restore{&theSettings.RasterBitsPerPixel, &theSettings.DocumentMemoryMB,
                                      &theSettings.RasterDpi};
    theSettings.RasterBitsPerPixel = 8;
    theSettings.DocumentMemoryMB = 1024;
    theSettings.RasterDpi = 200;
    QTemporaryDir dir;
    // Each refusal says why, with the page's size: the memory one document may use, or the
    // fields of the format.
    const QString memory = QStringLiteral("Memory limit"), format = QStringLiteral("Page too large");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CExport>()> make;
        double width, height;
        QString caption;
        const char* size;
    };
    const Case cases[] = {
        {"any writer, a page of terabytes",
         [] {
             return std::make_unique<CBMPExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         1e6, 1e6, memory, "1000000 x 1000000 pixels"},
        {"a page over the budget",
         [] {
             return std::make_unique<CPNGExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         16000, 16000, memory, "16000 x 16000 pixels"},
        {"PCX wider than 16 bits",
         [] {
             return std::make_unique<CPCXExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         65537, 2, format, "65537 x 2 pixels at 200 dots per inch"},
        {"CALS wider than six digits",
         [] {
             return std::make_unique<CCalsExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         1000000, 2, format, "1000000 x 2 pixels at 200 dots per inch"},
        {"JPEG wider than the library",
         [] {
             return std::make_unique<CJPEGExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         65501, 2, format, "65501 x 2 pixels at 200 dots per inch"},
        {"TIFF, a page of terabytes",
         [] {
             return std::make_unique<CTiffExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
         },
         4e6, 4e6, memory, "4000000 x 4000000 pixels"},
    };
    for (const Case& c : cases) {
        const QString out = dir.filePath("refused");
        qx::test::RecordingPrompt prompt;
        auto dev = c.make();
        EXPECT_EQ(dev->Begin(out, 0, 0, c.width, c.height, 1), E_OUTOFMEMORY) << c.name;
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << c.name;
        ASSERT_EQ(prompt.captions, QStringList{c.caption}) << c.name;
        EXPECT_TRUE(prompt.texts.front().contains(QLatin1String(c.size)))
            << c.name << ": " << prompt.texts.front().toStdString();
    }
}

// A drawing of a single dot has no extent: its page is one pixel, written like any other.
TEST(RasterDevice, APageWithoutExtentIsOnePixel)
{
    if (!qx::test::HaveTools({"identify"}))
        GTEST_SKIP() << "ImageMagick is not installed";
    qx::test::SettingsRestore restore{&theSettings.RasterBitsPerPixel, &theSettings.RasterDpi};
    theSettings.RasterBitsPerPixel = 8;
    theSettings.RasterDpi = 200;
    QTemporaryDir dir;
    const auto settings = [] { return qx::exporter::ExporterSettings::FromSettings(theSettings); };
    // TIFF writes each page as it ends, into the one file.
    struct Writer {
        const char* name;
        std::function<std::unique_ptr<CExport>()> make;
        bool endsPages;
    } const writers[] = {
        {"page.bmp", [&] { return std::make_unique<CBMPExport>(settings()); }, false},
        {"page.png", [&] { return std::make_unique<CPNGExport>(settings()); }, false},
        {"page.tif", [&] { return std::make_unique<CTiffExport>(settings()); }, true},
    };
    for (const Writer& w : writers) {
        const QString out = dir.filePath(QLatin1String(w.name));
        auto dev = w.make();
        ASSERT_EQ(dev->Begin(out, 0, 0, 0, 0, 1), S_OK) << w.name;
        if (w.endsPages)
            ASSERT_EQ(dev->NewPage(), S_OK) << w.name;
        EXPECT_EQ(dev->End(), S_OK) << w.name;
        EXPECT_EQ(qx::test::RunTool(QStringLiteral("identify"),
                                    {QStringLiteral("-format"), QStringLiteral("%wx%h"), out}),
                  "1x1")
            << w.name;
    }
}

} // namespace

TEST(RasterDevice, EightBitRowsTakeEachPixelsNearestEntry)
{
    // Rows of runs of every length up to nine in a few colours, so that runs end at every place of
    // the four pixels compared at once, and the last reaches the row's end; pages of every width
    // up to thirteen and a wider one.
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(200, 30, 40), qRgb(10, 120, 250)};
    for (const int width : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 37}) {
        constexpr int kHeight = 9;
        const auto draw = [&](TestPage& dev) {
            unsigned step = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < width; ++step) {
                    const int length = int(1 + (step * 7 + unsigned(y)) % 9);
                    const QRgb c = colours[(step + unsigned(y)) % 4];
                    dev.SetColor(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
                    dev.Line(x, y, std::min(x + length, width) - 1, y);
                    x += length;
                }
        };
        TestPage indexed, full;
        ASSERT_EQ(indexed.Make(width, kHeight, 8), S_OK);
        ASSERT_EQ(full.Make(width, kHeight, 24), S_OK);
        draw(indexed);
        draw(full);
        const qx::PackedDib rows = indexed.PageDib(), pixels = full.PageDib();
        ASSERT_FALSE(rows.isNull());
        ASSERT_FALSE(pixels.isNull());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x) {
                const BYTE* p = pixels.ScanLineFromTop(y) + 3 * x;
                EXPECT_EQ(rows.ScanLineFromTop(y)[x], qx::exporter::NearestPaletteIndex(p[2], p[1], p[0]))
                    << width << " wide, at " << x << ", " << y;
            }
    }
}
