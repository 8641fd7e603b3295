// The viewing queries on recorded display lists: hit test and identify, snap, label search, crop.
#include "model/BmpFixture.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "support/DisplayListDump.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <clocale>
#include <numbers>
#include <optional>

using namespace qx::model;
using qx::test::DumpPage;

namespace {

// COLORREF holds red in its low byte, so this is pure red; the identify texts print red first and
// show it as ff.00.00.
constexpr COLORREF kRed = 0x0000FF;

// Turns a braced list into a vector, so that a test can hand data() to a recording call and later
// compare the same points with what a query returns.
std::vector<POINT> Pts(std::initializer_list<POINT> p)
{
    return p;
}

// Records one label: the polyline lies between BeginText and EndText, so the queries treat it as a
// stroke of that text and not as a shape of its own.
void Label(CZuvezed& m, const char* text, const std::vector<POINT>& stroke)
{
    // The length goes in without the terminating zero. The bytes are passed on as they are, so a
    // test can use characters above 0x7F.
    m.BeginText(text, static_cast<int>(std::strlen(text)), 0, 0, 0.0, 100, 100, 1);
    // With no points the polyline is left out, and the group closes with its text alone.
    if (!stroke.empty())
        m.Polyline(static_cast<int>(stroke.size()), stroke.data());
    m.EndText();
}

// Sets the attributes that the shapes recorded afterwards carry. Widths are in drawing units, 1016
// to the inch, so a width of 7 is 7 x 25.4 / 1016 = 0.175 mm.
void Pen(CZuvezed& m, int pen, COLORREF color, int width)
{
    m.SetPenColor(static_cast<int>(color));
    m.SetPenWidth(width);
    m.SelectPen(pen);
}

// Switches the process to a German locale for the test's duration when one is installed.
class GermanLocale {
public:
    // Calling setlocale with a null name only asks for the current locale, and the initialiser
    // does so before the body changes it. If the German locale is not installed, setlocale fails
    // and changes nothing, so the test then compares two runs under the same locale.
    GermanLocale() : m_old(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~GermanLocale() { std::setlocale(LC_ALL, m_old.c_str()); }

private:
    // A copy, because the string setlocale returns may be overwritten by the next call to it.
    std::string m_old;
};

} // namespace

// ---- hit test ----------------------------------------------------------------------------------

TEST(ZuvezedHitTest, FindsTheRecordUnderThePointOnTheAskedPageOnly)
{
    CZuvezed m;
    m.Line(0, 0, 1000, 0);
    m.Circle(5000, 5000, 1000);
    // The polygon is a filled target, unlike the circle: its middle is 1000 units from the nearest
    // edge and is still expected to hit.
    const auto square = Pts({{10000, 10000}, {12000, 10000}, {12000, 12000}, {10000, 12000}});
    m.Polygon(4, square.data());
    // NewPage closes the page being recorded. Pages count from 0, so the second line lies on page
    // 1.
    m.NewPage();
    m.Line(0, 20000, 1000, 20000);
    m.NewPage();

    // Hits are told by the record's opcode in the top byte, hence the shifts by 24. The first two
    // cases fix the tolerance as a strict limit: 14 units away hits, 15 misses.
    struct Case {
        int x, y, page;
        int kind; // 0: no hit
    } cases[] = {
        {500, 14, 0, REC_LINE << 24}, // a hairline is near within 15 units
        {500, 15, 0, 0},
        {5000, 5000, 0, 0}, // inside a circle, away from its outline
        {5990, 5000, 0, REC_CIRCLE << 24},
        {11000, 11000, 0, REC_POLYGON << 24}, // inside a polygon, far from its edges
        {500, 20000, 0, 0},                   // page 2's line is not on page 1
        {500, 20000, 1, REC_LINE << 24},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a miss writes 0 to kind and does not just leave it alone.
        int kind = -1;
        // An empty reference as the first argument starts a new search; a reference from an
        // earlier hit continues behind that record.
        const RecordRef hit = m.HitTest({}, kind, c.x, c.y, c.page, 0);
        EXPECT_EQ(static_cast<bool>(hit), c.kind != 0) << c.x << "," << c.y;
        EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
    }
}

// Covers two things: a hit on a label's stroke is reported as the text group, and passing the
// previous hit back in steps through the records that overlap at the point.
TEST(ZuvezedHitTest, TextStrokeAnswersItsGroupAndPreviousStepsThroughOverlaps)
{
    CZuvezed m;
    Pen(m, 3, kRed, 7);
    // The blanks around AB are there to be trimmed; the description below shows the text without
    // them.
    Label(m, "  AB ", Pts({{0, 0}, {100, 0}, {100, 100}}));
    // The two lines cross at (500, 5000), which gives exactly two candidates to step through.
    m.Line(0, 5000, 1000, 5000);
    m.Line(500, 4000, 500, 6000);
    // Two identical circles, so that a second record is there to be found if the walk were to go
    // on past the first.
    m.Circle(10000, 0, 100);
    m.Circle(10000, 0, 100);
    m.NewPage();

    int kind = 0;
    const RecordRef text = m.HitTest({}, kind, 50, 0, 0, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(kind, REC_TEXTBEGIN << 24);
    QString s;
    int pen = -1;
    // TRUE asks for metric values. The pen width of 7 units comes out as 0.1750 mm, and the pen
    // number is also returned through its own argument.
    ASSERT_EQ(m.DescribeRecord(text, s, TRUE, pen, 0, nullptr), 1);
    // The pen part shows the group's first stroke.
    EXPECT_EQ(s, QStringLiteral("Text\nAB\n\nPen   : 3\nColor : ff.00.00\nWidth : 0.1750 mm"));
    EXPECT_EQ(pen, 3);

    const RecordRef first = m.HitTest({}, kind, 500, 5000, 0, 0);
    const RecordRef second = m.HitTest(first, kind, 500, 5000, 0, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The third step wraps round to the first line, so repeated clicks on one point cycle through
    // its records without end.
    EXPECT_EQ(m.HitTest(second, kind, 500, 5000, 0, 0), first);

    // Passing a circle ends its block's walk: the same circle comes back.
    const RecordRef circle = m.HitTest({}, kind, 10100, 0, 0, 0);
    ASSERT_TRUE(circle);
    EXPECT_EQ(m.HitTest(circle, kind, 10100, 0, 0, 0), circle);
    EXPECT_EQ(kind, REC_CIRCLE << 24);

    // A model without a finished page must answer with an empty reference and not touch a block
    // that is not there.
    CZuvezed empty;
    EXPECT_FALSE(empty.HitTest({}, kind, 0, 0, 0, 0));
}

// Lines continuing each other are stored together; each is still found, told and highlighted
// on its own.
TEST(ZuvezedHitTest, EachOfConnectedLinesIsItsOwnTarget)
{
    CZuvezed m;
    // Three lines joined end to end, sized in whole inches: 1016 units are 25.4 mm and 2032 are
    // 50.8 mm, the numbers expected in the description.
    m.Line(0, 0, 1016, 0);
    m.Line(1016, 0, 1016, 2032);
    m.Line(1016, 2032, 0, 0);
    m.NewPage();
    int kind = 0;
    // This point is the middle of the second line. The closing diagonal passes x = 508 at this
    // height, about 450 units away, so it cannot answer instead.
    const RecordRef second = m.HitTest({}, kind, 1016, 1016, 0, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(kind, REC_LINE << 24);
    QString text;
    int pen = -1;
    ASSERT_EQ(m.DescribeRecord(second, text, TRUE, pen, 0, nullptr), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Line\nX1: 25.4000\nY1: 0.0000\nX2: 25.4000\nY2: 50.8000\n")))
        << text.toStdString();
    std::vector<POINT> points;
    int lineType = 0, width = 0;
    COLORREF color = 0;
    // The geometry must hold the two ends of the line that was hit, not the points of the whole
    // run.
    ASSERT_TRUE(m.GetRecordGeometry(second, kind, points, pen, lineType, width, color));
    EXPECT_EQ(points, Pts({{1016, 0}, {1016, 2032}}));

    // At the shared corner both lines answer in turn.
    const RecordRef a = m.HitTest({}, kind, 1016, 2032, 0, 0);
    const RecordRef b = m.HitTest(a, kind, 1016, 2032, 0, 0);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // A new search at the corner answers with the earlier line, so the reference equals the one
    // found at its middle. References to the same line compare equal whichever point led to it.
    EXPECT_EQ(a, second);
    EXPECT_NE(a, b);
    ASSERT_TRUE(m.GetRecordGeometry(b, kind, points, pen, lineType, width, color));
    EXPECT_EQ(points, Pts({{1016, 2032}, {0, 0}}));
    EXPECT_EQ(m.HitTest(b, kind, 1016, 2032, 0, 0), a);

    // A line number past the run names no record.
    EXPECT_EQ(m.DescribeRecord({second.block, second.offset, 3}, text, TRUE, pen, 0, nullptr), 0);
}

// ---- identify ----------------------------------------------------------------------------------

TEST(ZuvezedIdentify, TextsInEachUnitAreTheSameUnderAGermanLocale)
{
    CZuvezed m;
    Pen(m, 1, kRed, 0);
    m.Line(0, 0, 1016, 0);
    // A square of one inch: its area is 1 sq.in. or 645.16 mm² and its outline 4 inches or 101.6
    // mm, which makes the scaled results easy to check.
    const auto square = Pts({{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}});
    m.Polygon(4, square.data());
    m.NewPage();

    int kind = 0;
    // The point also lies on the polygon's bottom edge; the line is expected because it was
    // recorded first. The next search uses the square's middle, far from the line.
    const RecordRef line = m.HitTest({}, kind, 508, 0, 0, 0);
    const RecordRef polygon = m.HitTest({}, kind, 508, 508, 0, 0);
    ASSERT_TRUE(line);
    ASSERT_TRUE(polygon);
    const QString ft = QStringLiteral("ft");
    // A scale of 0 with no unit gives plain inches or millimetres. A scale of 2 doubles lengths
    // and multiplies areas by 2 x 2: 645.16 x 4 = 2580.64 and 101.6 x 2 = 203.2. The pen width is
    // not scaled and keeps its own unit.
    struct Case {
        RecordRef record;
        BOOL metric;
        double scale;
        const QString* unit;
        QString expected;
    } cases[] = {
        {line, TRUE, 0, nullptr,
         "Line\nX1: 0.0000\nY1: 0.0000\nX2: 25.4000\nY2: 0.0000\nLength: 25.4000 mm\n\nPen   : 1\nColor : "
         "ff.00.00\nWidth : 0.0000 mm"},
        {polygon, FALSE, 0, nullptr,
         "Polygon\nPoints : 4\nArea   : 1.0000 sq.in.\nLength : 4.0000 \"\n\nPen   : 1\nColor : ff.00.00\nWidth : "
         "0.0000 \""},
        {polygon, FALSE, 2, &ft,
         "Polygon\nPoints : 4\nArea   : 4.0000 ft\nLength : 8.0000 ft\n\nPen   : 1\nColor : ff.00.00\nWidth : 0.0000 "
         "\""},
        {polygon, TRUE, 2, &ft,
         "Polygon\nPoints : 4\nArea   : 2580.6400 ft²\nLength : 203.2000 ft\n\nPen   : 1\nColor : ff.00.00\nWidth : "
         "0.0000 mm"},
    };
    for (const Case& c : cases) {
        QString plain, german;
        int pen = -1;
        ASSERT_EQ(m.DescribeRecord(c.record, plain, c.metric, pen, c.scale, c.unit), 1);
        {
            // The inner block restores the old locale before the comparisons. A German locale
            // writes a decimal comma, so number formatting that followed the C locale would show
            // up as 25,4000.
            GermanLocale de;
            m.DescribeRecord(c.record, german, c.metric, pen, c.scale, c.unit);
        }
        EXPECT_EQ(plain, c.expected);
        EXPECT_EQ(german, plain);
        EXPECT_EQ(pen, 1);
    }

    std::vector<POINT> points;
    int gpen = 0, lineType = 0, width = 0;
    COLORREF color = 0;
    // The geometry comes back in drawing units and without the first corner repeated at the end,
    // so it equals the recorded points.
    ASSERT_TRUE(m.GetRecordGeometry(polygon, kind, points, gpen, lineType, width, color));
    EXPECT_EQ(kind, REC_POLYGON << 24);
    EXPECT_EQ(points, square);
    EXPECT_EQ(color, kRed);
}

TEST(ZuvezedIdentify, CompressedBitmapHasNoPenPartAndAttributeRecordsNoText)
{
    // The model reports a bitmap as one kind however it is stored: the record read below is
    // REC_COMPRESSEDBITMAP, while the hit test answers REC_BITMAP.
    CZuvezed m;
    // A blank picture packs well, so it is kept compressed.
    m.CompressedBitmap(0, 0, 1016, 2032, qx::PackedDib::Create(64, 32, 1), 0, 0);
    m.NewPage();
    RecordWalker w = m.WalkPage(0);
    ASSERT_TRUE(w.Next());
    // Makes sure that the picture really was kept compressed; otherwise the checks below would run
    // on a plain bitmap record and prove nothing about this case.
    ASSERT_EQ(w.Opcode(), REC_COMPRESSEDBITMAP);
    int kind = 0;
    const RecordRef bitmap = m.HitTest({}, kind, 500, 500, 0, 0);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(kind, REC_BITMAP << 24);
    QString text;
    int pen = -1;
    ASSERT_EQ(m.DescribeRecord(bitmap, text, TRUE, pen, 0, nullptr), 1);
    EXPECT_EQ(text, QStringLiteral(
                        "RTL Raster Image\nX1: 0.0000\nY1: 0.0000\nX2: 25.4000\nY2: 50.8000\n\nColumns  : "
                        "64\nRows     : 32\nBitCount : 1"));
    // A bitmap has no pen, so the caller's -1 must survive the call.
    EXPECT_EQ(pen, -1);

    // The page-end record is no identify target, nor is a reference past its block's records.
    while (w.Next()) {
    }
    // The page-end record is the last thing in the page's single block and takes one unit, so it
    // starts at used - 1. One further is exactly used, the first offset past the records.
    const RecordRef pageEnd{m.GetPage(0).firstBlock, m.GetPage(0).firstBlock->used - 1};
    // A marker text, to show that a refused record leaves the caller's string as it was.
    text = QStringLiteral("untouched");
    EXPECT_EQ(m.DescribeRecord(pageEnd, text, TRUE, pen, 0, nullptr), 0);
    EXPECT_EQ(m.DescribeRecord({pageEnd.block, pageEnd.offset + 1}, text, TRUE, pen, 0, nullptr), 0);
    EXPECT_EQ(text, QStringLiteral("untouched"));
}

// ---- snap --------------------------------------------------------------------------------------

TEST(ZuvezedSnap, TargetsByMaskKindAndTolerance)
{
    CZuvezed m;
    // The shapes lie thousands of units apart, so that each test point has one shape within reach
    // and the case tells which rule chose the target.
    m.Line(0, 0, 1000, 0);
    m.Circle(5000, 0, 500);
    m.Arc(10000, 0, 1000, 0.0, std::numbers::pi / 2);
    Label(m, "x", Pts({{20000, 0}, {21000, 0}, {21000, 1000}}));
    const auto poly = Pts({{30000, 0}, {31000, 0}, {31000, 1000}});
    m.Polyline(3, poly.data());
    // The wide pen is set last, because it would otherwise widen the reach of the shapes before it
    // as well.
    Pen(m, 1, 0, 10);
    m.Line(40000, 0, 41000, 0);
    m.NewPage();

    // The mask adds up the wanted targets, and kind returns the one chosen: 1 for a centre, 2 for
    // an end or vertex, 4 for a midpoint. With mask 3 the points 5 above and 5 below the arc's
    // start differ: the first is on the arc and gives the centre, the second is off it but about 5
    // units from the end point.
    struct Case {
        int mask, x, y, tolerance;
        std::optional<POINT> point;
        int kind;
    } cases[] = {
        {0, 500, 0, 10, std::nullopt, 0},
        {7, 500, 3, 10, POINT{500, 0}, 4},      // the line's midpoint
        {7, 3, 3, 10, POINT{0, 0}, 2},          // its first end, never the midpoint
        {1, 5500, 5, 10, POINT{5000, 0}, 1},    // a circle's outline gives its centre
        {3, 10999, 5, 10, POINT{10000, 0}, 1},  // just inside the arc's end: the centre wins
        {3, 10999, -5, 10, POINT{11000, 0}, 2}, // just beyond it: the end point
        {2, 20002, 0, 10, std::nullopt, 0},     // a label's stroke has no vertices
        {2, 31002, 998, 10, POINT{31000, 1000}, 2},
        {1, 31002, 998, 10, std::nullopt, 0},
        {2, 40004, 0, 0, POINT{40000, 0}, 2}, // width 10 and tolerance 0: within 5
        {2, 40005, 0, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // The value -7 is no expected result, so finding it again after a failure proves that Snap
        // did not write to its outputs.
        int x = -7, y = -7, kind = -7;
        const HRESULT hr = m.Snap(c.mask, c.x, c.y, 0, c.tolerance, x, y, kind);
        if (!c.point) {
            EXPECT_EQ(hr, E_FAIL) << c.x << "," << c.y;
            EXPECT_EQ(x, -7);
            EXPECT_EQ(kind, -7);
            continue;
        }
        EXPECT_EQ(hr, S_OK) << c.x << "," << c.y;
        EXPECT_EQ((POINT{x, y}), *c.point) << c.x << "," << c.y;
        EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
    }
}

// The second call has a segment of no length. It has no direction to walk along, so the result
// must be the point itself and not the outcome of a division by zero.
TEST(ZuvezedSnap, SegmentMidpointWalksHalfTheLength)
{
    double x = 0, y = 0;
    SegmentMidpoint(0, 0, 10, 20, x, y);
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    SegmentMidpoint(3, 4, 3, 4, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

// ---- labels ------------------------------------------------------------------------------------

TEST(ZuvezedText, PageTextAndFindText)
{
    CZuvezed m;
    // The stroke's highest and lowest points are not its first and last: the box (100, 50)-(300,
    // 400) comes out right only if all three points are taken in.
    Label(m, "  Part 12  ", Pts({{100, 200}, {300, 400}, {250, 50}}));
    Label(m, "Part 2", Pts({{1000, 1000}, {2000, 2000}, {2000, 1000}}));
    // This group holds a plain line and no polyline. Its text is found, but the line adds nothing
    // to the box.
    m.BeginText("Bare", 4, 0, 0, 0.0, 100, 100, 1);
    m.Line(0, 0, 500, 500);
    m.EndText();
    m.NewPage();
    m.Line(0, 0, 10, 10);
    m.NewPage();

    // The leading mark shows that GetPageText appends to the string; a caller that wants just this
    // page must pass an empty one.
    QString text = QStringLiteral(">");
    m.GetPageText(0, text);
    EXPECT_EQ(text, QStringLiteral(">Part 12\r\nPart 2\r\nBare\r\n"));

    // Whole means whole words: 12 is a word of "Part 12", but 1 is only a piece of one, and 2
    // skips to the second label because the first has it inside 12. A star stands for any run of
    // characters, and the first match in recording order wins.
    struct Case {
        const char* pattern;
        BOOL whole, matchCase;
        std::optional<RECT> box; // left = min x, top = min y, right = max x, bottom = max y
    } cases[] = {
        {"12", FALSE, FALSE, RECT{100, 50, 300, 400}},
        {"12", TRUE, FALSE, RECT{100, 50, 300, 400}},
        {"1", TRUE, FALSE, std::nullopt},
        {"P*2", FALSE, FALSE, RECT{100, 50, 300, 400}}, // the first of two matches
        {"P*", TRUE, FALSE, RECT{100, 50, 300, 400}},
        {"part", FALSE, FALSE, RECT{100, 50, 300, 400}},
        {"part", FALSE, TRUE, std::nullopt},
        {"2", TRUE, TRUE, RECT{1000, 1000, 2000, 2000}},
        {"bare", FALSE, FALSE, RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}}, // no strokes: the empty box
    };
    for (const Case& c : cases) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const HRESULT hr =
            m.FindText(0, QString::fromLatin1(c.pattern), c.whole, c.matchCase, x0, y0, x1, y1);
        EXPECT_EQ(hr, c.box ? S_OK : E_FAIL) << c.pattern << c.whole << c.matchCase;
        if (c.box)
            EXPECT_EQ((RECT{x0, y0, x1, y1}), *c.box) << c.pattern;
    }

    QString none;
    m.GetPageText(1, none);
    EXPECT_TRUE(none.isEmpty());
    int a = 0, b = 0, c = 0, d = 0;
    // Page 1 holds a line but no text, so the search must fail and not carry on into another page.
    EXPECT_EQ(m.FindText(1, QStringLiteral("x"), FALSE, FALSE, a, b, c, d), E_FAIL);
}

// The label's bytes must be converted to Unicode both when the page text is collected and when a
// pattern is compared: 0xB0 is the degree sign and 0x80 the euro sign.
TEST(ZuvezedText, LabelsAreWindows1252)
{
    CZuvezed m;
    // The literal is split after \xb0 because a hex escape takes in all hex digits that follow,
    // and the C would become part of it.
    Label(m,
          "\xb0"
          "C 50\x80",
          Pts({{0, 0}, {10, 10}, {0, 10}}));
    m.NewPage();
    QString text;
    m.GetPageText(0, text);
    EXPECT_EQ(text, QStringLiteral("°C 50€\r\n"));
    int a, b, c, d;
    EXPECT_EQ(m.FindText(0, QStringLiteral("50€"), TRUE, TRUE, a, b, c, d), S_OK);
}

// ---- crop --------------------------------------------------------------------------------------

namespace {

// A page spanning (0, 0)-(3000, 3000) with shapes inside, across and outside (100, 100)-(1100, 1100).
void CropFixture(CZuvezed& m)
{
    m.Line(0, 0, 3000, 3000);
    m.Line(0, 600, 2000, 600);
    // The first segment leaves the crop at x = 1100 and the second lies wholly outside, so what
    // remains is one plain line, (500, 500)-(1000, 500) after the shift.
    const auto half = Pts({{600, 600}, {1600, 600}, {1600, 700}});
    m.Polyline(3, half.data());
    const auto inner = Pts({{200, 200}, {300, 200}, {300, 300}});
    m.Polyline(3, inner.data());
    // Closed shapes, circles and arcs are kept whole or not at all. This triangle reaches x = 1200
    // and goes, as do the polypolygon made from it, the circle and the arc below that reach the
    // same x.
    const auto outPoly = Pts({{900, 900}, {1200, 900}, {1200, 1000}});
    m.Polygon(3, outPoly.data());
    const int counts[] = {3};
    m.PolyPolygon(outPoly.data(), counts, 1);
    m.Circle(1000, 1000, 200);
    m.Circle(500, 500, 100);
    m.Arc(1000, 200, 200, 0.0, 1.0);
    // The left side at 50 lies outside, so the whole rectangle goes; the filled one after it lies
    // inside and is moved by 100 to (100, 100)-(300, 300).
    m.Rectangle(50, 200, 400, 400);
    m.FilledRectangle(200, 200, 400, 400);
    Label(m, "T", Pts({{150, 150}, {160, 170}, {170, 150}}));
    m.NewPage();
}

} // namespace

TEST(ZuvezedCrop, ClipsKeepsWhatIsInsideAndDropsTheRest)
{
    CZuvezed m;
    CropFixture(m);
    // Taken before the crop, as the reference for the exact comparison after the uncrop.
    const auto before = DumpPage(m, 0);
    // Given with top below bottom: normalised.
    ASSERT_EQ(m.CropPage(RECT{100, 100, 1100, 1100}, 0), S_OK);
    EXPECT_TRUE(m.IsPageCropped(0));
    // What is kept moves so that the crop's lower left corner becomes (0, 0). The long diagonal is
    // cut to (100, 100)-(1100, 1100) and stored as (1000, 1000)-(0, 0). The label's stroke stays,
    // but as an ordinary polyline without its text.
    EXPECT_THAT(DumpPage(m, 0),
                ::testing::ElementsAre(
                    "line 0x000000 p1 t9 w0 1000 1000 0 0", "line 0x000000 p1 t9 w0 1000 500 0 500",
                    "line 0x000000 p1 t9 w0 1000 500 500 500",
                    "polyline 0x000000 p1 t9 w0 3 [100 100 200 200] 100,100 200,100 200,200",
                    "circle 0x000000 p1 t9 w0 400 400 100", "fillrect 0x000000 p1 t9 w0 100 100 300 300",
                    "polyline 0x000000 p1 t9 w0 3 [50 50 70 70] 50,50 60,70 70,50", "pageend"));
    int x0, y0, x1, y1;
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((RECT{x0, y0, x1, y1}), (RECT{0, 0, 1000, 1000}));
    // The label no longer takes part in the text search.
    QString text;
    m.GetPageText(0, text);
    EXPECT_TRUE(text.isEmpty());

    // Right after a crop, an uncrop gives the page back exactly, once.
    ASSERT_EQ(m.UncropPage(0), S_OK);
    EXPECT_EQ(DumpPage(m, 0), before);
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((RECT{x0, y0, x1, y1}), (RECT{0, 0, 3000, 3000}));
    // The undo step is used up by the first call, so a second one must fail and leave the page
    // uncropped.
    EXPECT_EQ(m.UncropPage(0), E_FAIL);
    EXPECT_FALSE(m.IsPageCropped(0));

    // Crop, crop, uncrop returns to the first crop; a page appended afterwards is recorded, and
    // every chain goes with the model.
    ASSERT_EQ(m.CropPage(RECT{100, 1100, 1100, 100}, 0), S_OK);
    const auto firstCrop = DumpPage(m, 0);
    // This rectangle is given in the coordinates of the page as already cropped, which runs from 0
    // to 1000, and not in those of the original page.
    ASSERT_EQ(m.CropPage(RECT{0, 0, 500, 500}, 0), S_OK);
    EXPECT_NE(DumpPage(m, 0), firstCrop);
    ASSERT_EQ(m.UncropPage(0), S_OK);
    EXPECT_EQ(DumpPage(m, 0), firstCrop);
    // Page 0 is the only page closed so far, so page 1 is the next to be recorded. The line must
    // land there and not at the end of the restored chain.
    ASSERT_EQ(m.ClearPage(1), S_OK);
    m.Line(1, 2, 3, 4);
    m.NewPage();
    EXPECT_THAT(DumpPage(m, 1), ::testing::ElementsAre("line 0x000000 p1 t9 w0 1 2 3 4", "pageend"));
}

// Top and bottom may be swapped, but left and right are taken as given. With left at 1100 and
// right at 100 nothing can lie inside; the crop still succeeds and leaves an empty page.
TEST(ZuvezedCrop, LeftRightOfRightDropsEveryShape)
{
    CZuvezed m;
    CropFixture(m);
    ASSERT_EQ(m.CropPage(RECT{1100, 1100, 100, 100}, 0), S_OK);
    EXPECT_THAT(DumpPage(m, 0), ::testing::ElementsAre("pageend"));
}

// The box runs from (0, 0) to the two sizes passed in, here 100 by 100, and the ends are clipped
// in place. The last case crosses x = 0 halfway up, so (-50, 0)-(50, 100) becomes (0, 50)-(50,
// 100).
TEST(ZuvezedCrop, ClipSegmentToBox)
{
    struct Case {
        RECT in; // x1 y1 x2 y2
        int rejected;
        RECT out;
    } cases[] = {
        {{-100, 50, 200, 50}, 0, {0, 50, 100, 50}}, {{50, -10, 50, 200}, 0, {50, 0, 50, 100}},
        {{10, 10, 20, 20}, 0, {10, 10, 20, 20}},    {{-10, -10, -5, 50}, 1, {}},
        {{-50, 0, 50, 100}, 0, {0, 50, 50, 100}},
    };
    for (const Case& c : cases) {
        int x1 = c.in.left, y1 = c.in.top, x2 = c.in.right, y2 = c.in.bottom;
        EXPECT_EQ(CZuvezed::ClipSegmentToBox(x1, y1, x2, y2, 100, 100), c.rejected);
        if (!c.rejected) {
            // The clipped ends come back in either order.
            const RECT got{x1, y1, x2, y2}, flipped{x2, y2, x1, y1};
            EXPECT_TRUE(got == c.out || flipped == c.out) << x1 << "," << y1 << " " << x2 << "," << y2;
        }
    }
}

namespace {

// A 1-bit picture whose pixel (x, y from the top) is set when x == y + 8 or on row 3; 24 x 4.
qx::PackedDib Stripes()
{
    // Pixels are only ORed in below, so the picture has to start out all zero.
    qx::PackedDib dib = qx::PackedDib::Create(24, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x)
            if (x == y + 8 || y == 3)
                dib.ScanLineFromTop(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return dib;
}

// Reads one bit, leftmost pixel in the highest bit: column 10 is byte 1, mask 0x80 >> 2 = 0x20.
// There is no range check, so x and y must lie inside the picture.
bool Pixel(const qx::PackedDib& dib, int x, int y)
{
    return dib.ScanLineFromTop(y)[x / 8] & (0x80 >> (x % 8));
}

} // namespace

TEST(ZuvezedCrop, CropDibCopiesOnlyWhatLiesInsideTheSource)
{
    const qx::PackedDib src = Stripes();
    // Column 13 rounds down to the byte at column 8; the last image row is copied too.
    const qx::PackedDib cut = CropDib(src, 13, 0, 21, 4);
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.Width(), 8);
    EXPECT_EQ(cut.Height(), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(cut, x, y), x == y) << x << "," << y;
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(Pixel(cut, x, 3));

    // Reaching past every edge: what lies outside stays zero (ASan watches the reads).
    const qx::PackedDib wide = CropDib(src, 16, 2, 116, 60);
    // Row 1 of the cut is source row 3, whose columns 16 to 23 are set. Column 8 would be source
    // column 24 and row 2 source row 4, both outside, so they read as zero.
    ASSERT_FALSE(wide.isNull());
    EXPECT_EQ(wide.Width(), 100);
    EXPECT_EQ(wide.Height(), 58);
    EXPECT_TRUE(Pixel(wide, 0, 1));
    EXPECT_FALSE(Pixel(wide, 8, 1));
    EXPECT_FALSE(Pixel(wide, 0, 2));
    // Starting left of and above the image: the image lands at column 64, row 10.
    const qx::PackedDib before = CropDib(src, -64, -10, 16, 4);
    ASSERT_FALSE(before.isNull());
    // Cut pixel (72, 10) is source pixel (8, 0), and (64, 13) is (0, 3). One column or row less
    // falls outside the source and must be clear.
    EXPECT_TRUE(Pixel(before, 72, 10));
    EXPECT_TRUE(Pixel(before, 64, 13));
    EXPECT_FALSE(Pixel(before, 63, 13));
    EXPECT_FALSE(Pixel(before, 72, 9));
    // A null picture gives a null result, although the rectangle itself is valid.
    EXPECT_TRUE(CropDib(qx::PackedDib(), 0, 0, 4, 4).isNull());
}

// Follows a crop from page units to pixels: the page ends up with one bitmap record, and the
// picture behind it holds just the wanted 4 x 4 pixels.
TEST(ZuvezedCrop, CroppedBmpPageKeepsTheCutOutOverTheNewPage)
{
    qx::test::TempFolder dir;
    qx::test::BmpLayout layout;
    layout.width = 8;
    layout.height = 8;
    layout.bitCount = 8;
    layout.xPelsPerMeter = layout.yPelsPerMeter = 3937; // 100 dpi
    for (int i = 0; i < 256; ++i)
        layout.palette.push_back(static_cast<std::uint32_t>(i * 0x010101));
    // Pixel value = 16 x row from the top + column.
    for (int row = 7; row >= 0; --row)
        for (int x = 0; x < 8; ++x)
            layout.pixels.append(static_cast<char>(16 * row + x));
    const QString path = dir.Write(QStringLiteral("scan.bmp"), qx::test::MakeBmp(layout));
    CZuvezed m;
    ASSERT_EQ(LoadDrawingFile(path, 0, &m, 0), S_OK);
    ASSERT_TRUE(m.IsRaster());
    // At 100 dpi a pixel is 1016 / 100 = 10.16 units wide.
    const double unitsPerPixel = 1016.0 / m.resolutionX;
    // Columns 2-5, rows 1-4 from the top (rows 3-6 from the bottom).
    const RECT rect{static_cast<int>(2 * unitsPerPixel + 1), static_cast<int>(7 * unitsPerPixel + 1),
                    static_cast<int>(6 * unitsPerPixel + 1), static_cast<int>(3 * unitsPerPixel + 1)};
    ASSERT_EQ(m.CropPage(rect, 0), S_OK);
    const auto dump = DumpPage(m, 0);
    ASSERT_EQ(dump.size(), 2u);
    const int w = rect.right - rect.left, h = rect.top - rect.bottom;
    EXPECT_THAT(dump[0], ::testing::StartsWith(qx::CFormat("bitmap rop=0xcc0020 tr=0 0 0 %d %d #", w, h)));
    // The crop adds its cut-out as a new bitmap, so it is the last entry in the table.
    const BITMAPENTRY* e = m.GetBitmapEntry(m.GetBitmapCount() - 1);
    ASSERT_NE(e, nullptr);
    // The pixels are read straight from the handle below, which needs an uncompressed entry.
    ASSERT_FALSE(e->IsCompressed());
    EXPECT_EQ(e->width, 4u);
    EXPECT_EQ(e->height, 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(e->handle.ScanLineFromTop(y)[x], 16 * (y + 1) + x + 2) << x << "," << y;
}
