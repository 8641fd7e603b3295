// Recording into the display list: records, blocks, pens, pages, the end-of-document fit.
#include "app/Settings.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "support/DisplayListDump.h"
#include "support/ScopedSetting.h"

#include <gmock/gmock.h>

#include <clocale>
#include <numbers>

using namespace qx::model;
using qx::test::DumpPage;
using ::testing::ElementsAre;

namespace {

// The points run right by step while y cycles through seven heights, so with step 10 they go 0,0
// then 10,10 up to 60,60 and back down to 70,0. Neighbouring points always differ when step is not
// 0.
std::vector<POINT> Points(int n, int step = 10)
{
    std::vector<POINT> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[static_cast<std::size_t>(i)] = {i * step, (i % 7) * step};
    return pts;
}

// Counts by following the next pointers from the first block, independently of GetBlockCount, so a
// test can compare the stored count with the real chain.
int Blocks(const CZuvezed& m)
{
    int n = 0;
    for (const RECORDBLOCK* b = m.GetFirstBlock(); b; b = b->next)
        ++n;
    return n;
}

} // namespace

TEST(ZuvezedModel, NewModelHasOneBlockNoPagesAndPenOneSolidBlack)
{
    CZuvezed m;
    EXPECT_EQ(m.GetBlockCount(), 1);
    EXPECT_EQ(Blocks(m), 1);
    EXPECT_EQ(m.GetPageCount(), 0);
    // Page 0 already points at the first block although the page count is 0: recording can begin
    // without a NewPage.
    EXPECT_EQ(m.GetPage(0).firstBlock, m.GetFirstBlock());
    // The outputs start at values the model must not report, so an output that GetPenInfo leaves
    // untouched fails the checks below.
    int use = -1, lt = -1, width = -1;
    COLORREF color = 1;
    ASSERT_TRUE(m.GetPenInfo(1, use, color, lt, width));
    EXPECT_EQ(use, 0);
    EXPECT_EQ(color, 0u);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(lt, 9);
    // Both ends of the pen range and a pen nobody selected: 0 and 255 are valid numbers and start
    // with line type 9, as pen 1 does.
    for (int pen : {0, 2, 255}) {
        ASSERT_TRUE(m.GetPenInfo(pen, use, color, lt, width));
        EXPECT_EQ(lt, 9) << pen;
    }
    EXPECT_EQ(m.GetBitmapCapacity(), 100);
    EXPECT_TRUE(m.IsRaster()); // no file type yet
}

TEST(ZuvezedBlocks, LargePolylineGetsABlockOfItsOwnSizeAndTheNextRecordANewBlock)
{
    CZuvezed m;
    // 9000 points take 18,000 coordinate words, and the record adds 7 more, which gives the 18,007
    // expected below.
    const auto pts = Points(9000);
    ASSERT_EQ(m.Polyline(9000, pts.data()), S_OK);
    ASSERT_EQ(m.Line(0, 0, 1, 1), S_OK);
    const RECORDBLOCK* first = m.GetFirstBlock();
    ASSERT_NE(first->next, nullptr);
    const RECORDBLOCK* big = first->next;
    // The long record does not use the empty first block. That block stays in the chain with
    // nothing in it, so code that walks the blocks must accept one with used at 0.
    EXPECT_EQ(first->used, 0u);
    EXPECT_EQ(big->capacity, 18007);
    EXPECT_EQ(big->used, 18007u);
    EXPECT_EQ(RecordOp(big->words[0]), REC_POLYLINE);
    ASSERT_NE(big->next, nullptr);
    // The exact-size block has no room left, so the next line opens another one, and that one has
    // the normal capacity again. Its 6 words are one plain line record.
    EXPECT_EQ(big->next->capacity, kBlockWords);
    EXPECT_EQ(big->next->used, 6u);
    EXPECT_EQ(m.GetBlockCount(), 3);
}

TEST(ZuvezedBlocks, RecordMovesToANewBlockWhenFewerThanFourWordsWouldRemain)
{
    // 2728 lines fill 16,368 words; a user line type of m elements then adds m + 3 words.
    struct Case {
        int elements;
        int blocks;
    };
    // The element values do not matter here, only how many are recorded. With 8 elements the
    // record takes 11 words and the block ends at 16,379, still in place; with 9 it would end at
    // 16,380, and the record moves to a second block.
    const int e[16] = {};
    for (const Case c : {Case{7, 1} /* 16368 + 10 + 4 = 16382 */, Case{8, 1} /* 16383 */,
                         Case{9, 2} /* 16384 */, Case{12, 2}}) {
        CZuvezed m;
        // Each line starts at 0,0 and not at the 1,1 where the one before ended, so no two of them
        // share a record and each takes its full 6 words: 2728 * 6 = 16,368.
        for (int i = 0; i < 2728; ++i)
            m.Line(0, 0, 1, 1);
        ASSERT_EQ(m.GetFirstBlock()->used, 16368u);
        m.DefineUserLineType(1, c.elements, e);
        EXPECT_EQ(m.GetBlockCount(), c.blocks) << c.elements;
        // A record that moves does so whole: the first block then keeps the 16,368 words it had,
        // with no part of the new record in it.
        EXPECT_EQ(m.GetFirstBlock()->used, c.blocks == 1 ? 16368u + c.elements + 3 : 16368u) << c.elements;
    }
}

// Each case makes its calls on a fresh model, and the page's dump is compared as text. An empty
// list means that the call must leave no record, as for a polyline of one point or for line type
// 9, which is the type already in force.
TEST(ZuvezedRecording, SlotsBecomeTheseRecords)
{
    const POINT two[] = {{0, 0}, {100, 50}};
    const POINT one[] = {{5, 5}};
    // The last point lies above the first two with a negative y, so the box in the polygon record
    // must be worked out from all the points: 0 -20 100 0.
    const POINT three[] = {{0, 0}, {100, 0}, {50, -20}};
    struct Case {
        const char* name;
        std::function<void(CZuvezed&)> call;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"two-point polyline",
         [&](CZuvezed& m) { m.Polyline(2, two); },
         {"line 0x000000 p1 t9 w0 0 0 100 50"}},
        {"two-point polygon", [&](CZuvezed& m) { m.Polygon(2, two); }, {"line 0x000000 p1 t9 w0 0 0 100 50"}},
        {"one-point polyline", [&](CZuvezed& m) { m.Polyline(1, one); }, {}},
        {"polygon",
         [&](CZuvezed& m) { m.Polygon(3, three); },
         {"polygon 0x000000 p1 t9 w0 3 [0 -20 100 0] 0,0 100,0 50,-20"}},
        {"solid line type", [](CZuvezed& m) { m.SetLineType(9, 500); }, {}},
        {"dashed line type", [](CZuvezed& m) { m.SetLineType(3, 500); }, {"linetype 3 500"}},
        {"adaptive line type", [](CZuvezed& m) { m.SetLineType(-3, 500); }, {"linetype -3 500"}},
        {"line attributes out of range",
         [](CZuvezed& m) { m.SetLineAttributes(7, 9, 5); },
         {"lineattr 0 0 5"}},
        {"line attributes", [](CZuvezed& m) { m.SetLineAttributes(4, 6, 3); }, {"lineattr 4 6 3"}},
        {"fill mode winding", [](CZuvezed& m) { m.SetFillMode(5); }, {"fillmode 2"}},
        {"fill mode alternate", [](CZuvezed& m) { m.SetFillMode(0); }, {"fillmode 1"}},
        {"user line types reset", [](CZuvezed& m) { m.DefineUserLineType(-1, 0, nullptr); }, {"ulreset"}},
        {"user line type",
         [](CZuvezed& m) {
             const int e[] = {4, 2, 1};
             m.DefineUserLineType(2, 3, e);
         },
         {"userlinetype 2 3 4 2 1"}},
        {"fill pattern",
         [](CZuvezed& m) {
             // Three bytes are given but records are made of whole 32-bit words, so the dump shows
             // a fourth byte, 00, as padding.
             const BYTE d[] = {0xAA, 0x55, 0xFF};
             m.DefineFillPattern(1, 8, 3, 3, d);
         },
         {"fillpattern 1 1 8 3 aa55ff00"}},
        {"text",
         [](CZuvezed& m) {
             // The text sizes lose their fractions, 30.7 becoming 30 and 40.2 becoming 40, while
             // the angle keeps its 0.5.
             m.BeginText("ABCD", 4, 10, 20, 0.5, 30.7, 40.2, 3);
             m.EndText();
         },
         {"textbegin \"ABCD\" 10 20 0.5 30 40 3", "textend"}},
        {"attributes on primitives",
         [](CZuvezed& m) {
             // Pen, colour and width leave no records of their own; they show up in the
             // rectangle's record. The line type is recorded at once, and the rectangle repeats
             // its number as t2.
             m.SelectPen(7);
             m.SetPenColor(0x0000FF);
             m.SetPenWidth(35);
             m.SetLineType(2, 100);
             m.Rectangle(1, 2, 3, 4);
         },
         {"linetype 2 100", "rect 0x0000ff p7 t2 w35 1 2 3 4"}},
        {"colour high byte dropped",
         [](CZuvezed& m) {
             m.SetPenColor(static_cast<int>(0xFF123456u));
             m.Circle(0, 0, 5);
         },
         {"circle 0x123456 p1 t9 w0 0 0 5"}},
        {"rop2, anchor, fill type",
         [](CZuvezed& m) {
             m.SetRop2(7);
             m.SetAnchorCorner(-5, 6);
             m.SetFillType(3, 100, 45);
         },
         {"rop2 7", "anchor -5 6", "filltype 3 100 45"}},
    };
    for (const Case& c : cases) {
        CZuvezed m;
        c.call(m);
        m.Line(0, 0, 1, 1); // a marker so the page exists
        m.NewPage();
        auto records = DumpPage(m, 0);
        // The size is unsigned: with fewer than two records the subtraction below would wrap round
        // to a huge length, so the case stops here instead.
        ASSERT_GE(records.size(), 2u) << c.name;
        records.resize(records.size() - 2); // drop the marker and the page end
        EXPECT_EQ(records, c.records) << c.name;
    }
}

// A run of n connected lines takes n + 5 words: 6 for a single line, then one more word for each
// line that continues it. The cases give the conditions that end a run, and the dump must show
// separate lines however they are stored.
TEST(ZuvezedRecording, LinesContinuingEachOtherShareARecordAndReadBackAsTheseLines)
{
    // words: what the page's records take before its page end; every walker still meets each line.
    struct Case {
        const char* name;
        std::function<void(CZuvezed&)> call;
        std::uint32_t words;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"a chain",
         [](CZuvezed& m) {
             // The second line steps -32768 in x and the third 32767 in y, the two ends of the
             // signed 16-bit range, and both still join the run: 3 + 5 = 8 words.
             m.Line(10, 20, 30, 40);
             m.Line(30, 40, -32738, 40);
             m.Line(-32738, 40, -32738, 32807);
         },
         8,
         {"line 0x000000 p1 t9 w0 10 20 30 40", "line 0x000000 p1 t9 w0 30 40 -32738 40",
          "line 0x000000 p1 t9 w0 -32738 40 -32738 32807"}},
        {"a gap",
         [](CZuvezed& m) {
             // The second line starts one unit beyond the first one's end, which is enough to give
             // it its own record: 6 + 6 words.
             m.Line(0, 0, 10, 0);
             m.Line(11, 0, 20, 0);
         },
         12,
         {"line 0x000000 p1 t9 w0 0 0 10 0", "line 0x000000 p1 t9 w0 11 0 20 0"}},
        {"another pen, width, colour",
         [](CZuvezed& m) {
             // Every line here starts where the last one ended, so only the change of pen, width
             // or colour keeps them apart: 4 * 6 = 24 words.
             m.Line(0, 0, 10, 0);
             m.SelectPen(2);
             m.Line(10, 0, 20, 0);
             m.SetPenWidth(5);
             m.Line(20, 0, 30, 0);
             m.SetPenColor(0x0000FF);
             m.Line(30, 0, 40, 0);
         },
         24,
         {"line 0x000000 p1 t9 w0 0 0 10 0", "line 0x000000 p2 t9 w0 10 0 20 0",
          "line 0x000000 p2 t9 w5 20 0 30 0", "line 0x0000ff p2 t9 w5 30 0 40 0"}},
        {"a step beyond 16 bits",
         [](CZuvezed& m) {
             // The first line steps 32768, one too many for 16 bits, so nothing can join it and it
             // keeps its 6 words. The other two share 7 words, the last one stepping exactly
             // -32768.
             m.Line(0, 0, 32768, 0);
             m.Line(32768, 0, 32768, 5);
             m.Line(32768, 5, 32768, -32763);
         },
         6 + 7,
         {"line 0x000000 p1 t9 w0 0 0 32768 0", "line 0x000000 p1 t9 w0 32768 0 32768 5",
          "line 0x000000 p1 t9 w0 32768 5 32768 -32763"}},
        {"another record between",
         [](CZuvezed& m) {
             // The lines meet at 10,0, but joining them would draw the second before the raster
             // operation that has to apply to it. The 2 words of that record stand between two
             // lines of 6.
             m.Line(0, 0, 10, 0);
             m.SetRop2(7);
             m.Line(10, 0, 20, 0);
         },
         14,
         {"line 0x000000 p1 t9 w0 0 0 10 0", "rop2 7", "line 0x000000 p1 t9 w0 10 0 20 0"}},
        {"sixty-five lines",
         [](CZuvezed& m) {
             // A run holds at most 64 lines. They take 64 + 5 words, and the 65th starts a record
             // of its own with 6.
             for (int i = 0; i < 65; ++i)
                 m.Line(i, 0, i + 1, 0);
         },
         64 + 5 + 6,
         {}},
    };
    for (const Case& c : cases) {
        CZuvezed m;
        c.call(m);
        m.NewPage();
        const RECORDBLOCK* block = m.GetPage(0).firstBlock;
        // The extra word is the page end record, which the case's figure leaves out.
        EXPECT_EQ(block->used, c.words + 1) << c.name;
        auto records = DumpPage(m, 0);
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(records.back(), "pageend") << c.name;
        records.pop_back();
        // An empty list stands for the 65-line case, whose expected lines are generated here. They
        // must read back in order across the break between the two records.
        if (c.records.empty()) {
            ASSERT_EQ(records.size(), 65u) << c.name;
            for (int i = 0; i < 65; ++i)
                EXPECT_EQ(records[std::size_t(i)], qx::CFormat("line 0x000000 p1 t9 w0 %d 0 %d 0", i, i + 1));
        } else {
            EXPECT_EQ(records, c.records) << c.name;
        }
    }
}

// Sharing a record must not change the bookkeeping: the pen counts three uses for three lines, and
// the extents include the points in the middle of the run.
TEST(ZuvezedRecording, ConnectedLinesCountTheirPenAndExtentsOnceEach)
{
    CZuvezed m;
    m.SetPenWidth(10);
    m.Line(0, 0, 100, 0);
    m.Line(100, 0, 100, 300);
    m.Line(100, 300, -50, 300);
    m.NewPage();
    int minX, minY, maxX, maxY;
    // The page is closed but not yet fitted, so these are plain minima and maxima. The lines span
    // -50 to 100 and 0 to 300, and half the pen width of 10 is added on each side.
    m.GetPageExtents(0, minX, minY, maxX, maxY);
    EXPECT_EQ((std::vector<int>{minX, minY, maxX, maxY}), (std::vector<int>{-55, -5, 105, 305}));
    int use = 0, lt = 0, width = 0;
    COLORREF color = 0;
    ASSERT_TRUE(m.GetPenInfo(1, use, color, lt, width));
    EXPECT_EQ(use, 3);
}

// Pen 256 and pen -1 lie just outside the valid range. Asking for one of them must leave pen 9
// current, with the colour it took over from pen 4 and the width set afterwards.
TEST(ZuvezedRecording, SelectingAnInvalidPenKeepsTheCurrentPenAndStoresItsAttributes)
{
    for (int bad : {256, -1}) {
        CZuvezed m;
        m.SelectPen(4);
        m.SetPenColor(0x00FF00);
        m.SelectPen(9); // pen 9 now holds the current attributes as well
        m.SetPenWidth(12);
        m.SelectPen(bad);
        int use, lt, width;
        COLORREF color;
        ASSERT_TRUE(m.GetPenInfo(9, use, color, lt, width));
        EXPECT_EQ(color, 0x00FF00u);
        EXPECT_EQ(width, 12);
        // The use count shows which pen is really current, since GetPenInfo alone would give the
        // same colour and width if the line had gone elsewhere.
        m.Line(0, 0, 1, 1);
        m.GetPenInfo(9, use, color, lt, width);
        EXPECT_EQ(use, 1) << "the line went to pen 9";
    }
}

TEST(ZuvezedRecording, PolyPolygonStoresCountsBoxAndPoints)
{
    CZuvezed m;
    const POINT pts[] = {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, -5}};
    const int counts[] = {3, 3};
    ASSERT_EQ(m.PolyPolygon(pts, counts, 2), S_OK);
    const int none[] = {0, 0};
    ASSERT_EQ(m.PolyPolygon(pts, none, 2), S_OK); // no points: nothing recorded
    // The counts add up to 2, so a check of the total alone would accept them; each count has to
    // be looked at. The dump below shows that the refused call left no record.
    const int negative[] = {3, -1};
    EXPECT_EQ(m.PolyPolygon(pts, negative, 2), E_INVALIDARG);
    m.NewPage();
    EXPECT_THAT(
        DumpPage(m, 0),
        ElementsAre("polypolygon 0x000000 p1 t9 w0 2 6 [0 -5 30 20] [3 3] 0,0 10,0 10,10 20,20 30,20 30,-5",
                    "pageend"));
    // Neither the polygon pair without points nor the refused one widens the page: the extents are
    // the box of the first call, and pen width 0 adds nothing to it.
    int x0, y0, x1, y1;
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, -5, 30, 20}));
}

TEST(ZuvezedRecording, ArcExtentsFollowTheSampledChords)
{
    CZuvezed m;
    // A quarter arc from 0 to pi/2 of radius 1000 about (0, 0): from (1000, 0) to (0, 1000).
    m.Arc(0, 0, 1000, 0.0, std::numbers::pi / 2);
    m.Arc(0, 0, 1000, std::nan(""), 1.0); // dropped
    m.NewPage();
    int x0, y0, x1, y1;
    // The minima stay at 0 because only the quarter that is drawn counts. The box of the full
    // circle would begin at -1000.
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(y1, 1000);
    // One arc and the page end: the arc with a NaN angle left no record, and it did not disturb
    // the extents above.
    EXPECT_EQ(DumpPage(m, 0).size(), 2u);
}

// A page counts only once something is drawn on it. NewPage closes the page in progress, and
// EndDocument closes the last one, so a reader need not call NewPage at the end.
TEST(ZuvezedPages, EmptyPagesAreNotCountedAndEveryPageStartsInAFreshBlockWithPenOne)
{
    CZuvezed m;
    EXPECT_EQ(m.EndDocument(), S_OK);
    EXPECT_EQ(m.GetPageCount(), 0) << "a reader that never draws";

    // Pen and colour are changed on the first page so that the dump of the second can show the
    // return to pen 1 in black.
    m.SelectPen(5);
    m.SetPenColor(0xFF);
    m.Line(0, 0, 10, 10);
    m.NewPage();
    m.NewPage(); // nothing since the last page: no page
    EXPECT_EQ(m.GetPagesBuilt(), 1);
    m.Line(0, 0, 10, 10);
    m.EndDocument();
    EXPECT_EQ(m.GetPageCount(), 2);
    // The first page holds only a few words, yet the second does not continue in its block. A walk
    // that begins at a page's first block therefore meets that page's records only.
    EXPECT_NE(m.GetPage(1).firstBlock, m.GetPage(0).firstBlock);
    EXPECT_THAT(DumpPage(m, 1), ElementsAre("line 0x000000 p1 t9 w0 0 0 10 10", "pageend"));
}

// The model asks the shared progress object whether to go on. Once a cancel is raised, every later
// call answers E_FAIL, which tells a reader to stop, unless progress is switched off for the
// model.
TEST(ZuvezedPages, ProgressAnswersFailOnceCancelIsRaised)
{
    CZuvezed m;
    qx::Progress().BeginProgress();
    EXPECT_EQ(m.Progress(10), S_OK);
    qx::Progress().RequestCancel();
    EXPECT_EQ(m.Progress(20), E_FAIL);
    EXPECT_EQ(m.Progress(30), E_FAIL);
    m.EnableProgress(FALSE);
    EXPECT_EQ(m.Progress(40), S_OK);
    // The progress object outlives this model, so it is started afresh here; otherwise the raised
    // cancel could reach the tests that run next.
    qx::Progress().BeginProgress();
}

// The table holds 500 pages, with numbers 0 to 499. Drawing, descriptions and properties for later
// pages must be accepted without harm and dropped, and raising the count by SetPageCount must not
// get past the limit either.
TEST(ZuvezedPages, ReadingBeyondFiveHundredPagesKeepsTheFirstFiveHundred)
{
    CZuvezed m;
    for (int p = 0; p < 600; ++p) {
        m.Line(p, 0, p + 10, 10);
        m.SetPageDescription(p, u"x");
        m.SetPagePropertyInt(p, u"k", p);
        m.NewPage();
    }
    m.SetPageCount(600);
    m.EndDocument();
    EXPECT_EQ(m.GetPageCount(), 500);
    // Page 499 was drawn from 499,0 to 509,10 and moved to the origin. Its single line shows that
    // the drawings of the 100 pages after it were not added to it.
    EXPECT_THAT(DumpPage(m, 499), ElementsAre("line 0x000000 p1 t9 w0 0 0 10 10", "pageend"));
    int w, h;
    EXPECT_EQ(m.GetPageSize(500, w, h), 0);
    EXPECT_EQ(m.GetPagePropertyCount(550), 0);
    // A page prepared inside the table records again (a page read on demand, a rebuilt page).
    m.ClearPage(3);
    m.Circle(50, 50, 5);
    // EndPage closes the page without fitting it: the circle stays at 50,50 instead of moving
    // towards the origin.
    m.EndPage(3);
    EXPECT_THAT(DumpPage(m, 3), ElementsAre("circle 0x000000 p1 t9 w0 50 50 5", "pageend"));
}

// The fit subtracts the page's minima from its coordinates. Here they are -500 and 200, so x grows
// by 500 and y shrinks by 200: the point 1500,1200 becomes 2000,1000. Both corners of a bitmap,
// anchors and text positions move as well, while radii and text sizes stay.
TEST(ZuvezedFit, PageMovesToTheOriginAndKeepsItsShift)
{
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 0);
    CZuvezed m;
    const POINT pts[] = {{-500, 300}, {0, 200}, {1500, 1200}};
    m.Polyline(3, pts);
    m.Bitmap(-500, 200, 0, 700, qx::PackedDib::Create(2, 2, 24), static_cast<int>(SRCCOPY), 0);
    m.SetAnchorCorner(100, 300);
    m.BeginText("A", 1, 0, 1000, 0, 10, 10, 1);
    m.Circle(0, 700, 100);
    m.EndDocument();
    int x0, y0, x1, y1;
    // After the fit the four numbers change their meaning: the first two still hold the original
    // minima, which is the shift, and the last two hold the width and height instead of maxima.
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{-500, 200, 2000, 1000}));
    EXPECT_THAT(DumpPage(m, 0),
                ElementsAre("polyline 0x000000 p1 t9 w0 3 [0 0 2000 1000] 0,100 500,0 2000,1000",
                            "bitmap rop=0xcc0020 tr=0 0 0 500 500 #0", "anchor 600 100",
                            "textbegin \"A\" 500 800 0 10 10 1", "circle 0x000000 p1 t9 w0 500 500 100",
                            "pageend"));
    // A second end of document leaves the fitted page alone.
    m.EndDocument();
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{-500, 200, 2000, 1000}));
    EXPECT_EQ(DumpPage(m, 0)[0], "polyline 0x000000 p1 t9 w0 3 [0 0 2000 1000] 0,100 500,0 2000,1000");
}

TEST(ZuvezedFit, AppendedPagesAreFittedWithoutShiftingEarlierPages)
{
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 0);
    CZuvezed m;
    m.Line(100, 100, 200, 200);
    m.EndDocument();
    // Page 1 is opened for recording after the document has already ended once, as when pages are
    // appended to a loaded drawing.
    m.ClearPage(1);
    m.Line(-50, 10, 50, 20);
    m.EndDocument();
    EXPECT_EQ(m.GetPageCount(), 2);
    // Page 0 still remembers its minima of 100,100. Applying them again at the second end of
    // document would put this line at -100,-100.
    EXPECT_EQ(DumpPage(m, 0)[0], "line 0x000000 p1 t9 w0 0 0 100 100");
    EXPECT_EQ(DumpPage(m, 1)[0], "line 0x000000 p1 t9 w0 0 0 100 10");
}

TEST(ZuvezedFit, LargePagesAreMovedWholeAndEachByItsOwnShift)
{
    // Two pages of some 400 blocks each: the fit moves them a block range at a time, and must
    // neither miss a record nor carry one page's shift into the next page's blocks.
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 0);
    CZuvezed m;
    constexpr int kLines = 1'000'000;
    // Gives line i of a page from its number alone, so the check below can work out the expected
    // values again without keeping two million lines. No line starts where the one before ended,
    // so each has its own 6-word record. The smallest x and y both equal base, which makes base
    // the shift for both axes.
    const auto line = [](int page, int i, int& x1, int& y1, int& x2, int& y2) {
        const int base = page == 0 ? 1000 : -3000;
        x1 = base + i % 5000;
        y1 = base + i / 5000 * 3;
        x2 = x1 + 7 * page + 1;
        y2 = y1 + 2;
    };
    for (int page = 0; page < 2; ++page) {
        if (page == 1)
            m.NewPage();
        for (int i = 0; i < kLines; ++i) {
            int x1, y1, x2, y2;
            line(page, i, x1, y1, x2, y2);
            m.Line(x1, y1, x2, y2);
            if (i == kLines / 2)
                m.Circle(x1 + 100, y1 + 100, 3);
        }
    }
    m.EndDocument();
    ASSERT_GT(Blocks(m), 2 * 256);
    for (int page = 0; page < 2; ++page) {
        const int shift = page == 0 ? 1000 : -3000;
        int i = 0, wrong = 0, circles = 0;
        bool ended = false;
        RecordWalker walk(m.GetPage(page).firstBlock);
        // Mismatches are counted and checked once after the walk, so a wrong shift gives one
        // failure per page and not a million. As i advances with the records, a lost line also
        // makes those after it disagree.
        while (walk.Next()) {
            const std::int32_t* r = walk.Record();
            if (walk.Opcode() == REC_LINE) {
                int x1, y1, x2, y2;
                line(page, i++, x1, y1, x2, y2);
                wrong += r[2] != x1 - shift || r[3] != y1 - shift || r[4] != x2 - shift || r[5] != y2 - shift;
            } else if (walk.Opcode() == REC_CIRCLE) {
                ++circles;
                int x1, y1, x2, y2;
                line(page, kLines / 2, x1, y1, x2, y2);
                wrong += r[2] != x1 + 100 - shift || r[3] != y1 + 100 - shift || r[4] != 3;
            } else {
                ended = walk.Opcode() == REC_PAGEEND;
            }
        }
        EXPECT_EQ(i, kLines) << "page " << page;
        EXPECT_EQ(circles, 1) << "page " << page;
        EXPECT_EQ(wrong, 0) << "page " << page;
        EXPECT_TRUE(ended) << "page " << page;
    }
}

// The fit moves each point of a run as it moves the ends of a line record, clamped the same where
// a page spans more than the coordinate range.
TEST(ZuvezedFit, ConnectedLinesMoveAsSeparateLinesWould)
{
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 0);
    CZuvezed m;
    // This line sets the shift: x moves by 2,000,000,000, and the -20 further down moves y by 20.
    // The three connected lines would then land beyond the int range, so their x values all stop
    // at 2147483647 while y still moves exactly, 10 becoming 30.
    m.Line(-2000000000, 0, -1999999999, 0);
    m.Line(2147400000, 0, 2147430000, 10);
    m.Line(2147430000, 10, 2147460000, 0);
    m.Line(2147460000, 0, 2147483647, -20);
    // A second run on the same page that stays in range after the move: -1000 becomes 1999999000,
    // and its 10-unit steps survive.
    m.Line(-1000, 7, -990, 8);
    m.Line(-990, 8, -980, 9);
    m.EndDocument();
    EXPECT_THAT(DumpPage(m, 0), ElementsAre("line 0x000000 p1 t9 w0 0 20 1 20",
                                            "line 0x000000 p1 t9 w0 2147483647 20 2147483647 30",
                                            "line 0x000000 p1 t9 w0 2147483647 30 2147483647 20",
                                            "line 0x000000 p1 t9 w0 2147483647 20 2147483647 0",
                                            "line 0x000000 p1 t9 w0 1999999000 27 1999999010 28",
                                            "line 0x000000 p1 t9 w0 1999999010 28 1999999020 29", "pageend"));
}

// In paper mode the paper is turned to the orientation of the drawing, and the page then covers
// both. A negative minimum is kept and a positive one becomes 0; each side is the larger of the
// paper's and the drawing's. In the third case the width is 20000 + 100 = 20100, more than the
// paper's 11176, while the height stays the paper's 8636.
TEST(ZuvezedFit, PaperModeTurnsThePaperLikePageZeroAndSpansIt)
{
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 1);
    struct Case {
        const char* name;
        POINT a, b;         // the page's drawing
        int paperW, paperH; // as the reader gave it
        // The numbers as the fit leaves them: the two minima, then width and height.
        std::vector<int> extents;
    };
    // A-size paper 8.5 x 11 inch = 8636 x 11176 units.
    const std::vector<Case> cases = {
        {"portrait page, landscape paper, minima 0", {0, 0}, {4000, 6000}, 11176, 8636, {0, 0, 8636, 11176}},
        {"landscape page, landscape paper", {10, 20}, {6000, 4000}, 11176, 8636, {0, 0, 11176, 8636}},
        {"page larger than the paper, negative x",
         {-100, 50},
         {20000, 300},
         11176,
         8636,
         {-100, 0, 20100, 8636}},
        {"negative y only", {50, -100}, {300, 20000}, 8636, 11176, {0, -100, 8636, 20100}},
        {"both negative", {-10, -20}, {90, 9980}, 8636, 11176, {-10, -20, 8636, 11176}},
    };
    for (const Case& c : cases) {
        CZuvezed m;
        // The setting reaches the model through its load options, which are set here before
        // anything is recorded.
        m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        m.SetPaperSize(7, c.paperW, c.paperH);
        m.Line(c.a.x, c.a.y, c.b.x, c.b.y);
        m.EndDocument();
        int x0, y0, x1, y1;
        m.GetPageExtents(0, x0, y0, x1, y1);
        EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), c.extents) << c.name;
    }
    // Without a paper size from the reader the fit is the usual one.
    CZuvezed m;
    m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    m.Line(10, 20, 110, 220);
    m.EndDocument();
    int x0, y0, x1, y1;
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{10, 20, 100, 200}));
}

// The reader's paper size applies to the first page alone. The second is fitted as without paper:
// 300,200 to 900,700 gives 600 by 500, with its line moved to the origin.
TEST(ZuvezedFit, PaperModeSizesPageZeroOnlyLaterPagesAreFittedToTheirDrawing)
{
    qx::test::ScopedSetting paper(theSettings.ShowFilePaperSize, 1);
    CZuvezed m;
    m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    m.SetPaperSize(0, 11176, 8636);
    m.Line(100, 100, 5000, 4000);
    m.NewPage();
    m.Line(300, 200, 900, 700);
    m.EndDocument();
    int x0, y0, x1, y1;
    m.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x1, y1}), (std::vector<int>{11176, 8636}));
    m.GetPageExtents(1, x0, y0, x1, y1);
    EXPECT_EQ((std::vector<int>{x1, y1}), (std::vector<int>{600, 500}));
    EXPECT_EQ(DumpPage(m, 1)[0], "line 0x000000 p1 t9 w0 0 0 600 500");
}

// The operation codes 136 and 238 become the Windows operations SRCAND and SRCPAINT. Code 226
// becomes a plain copy marked transparent, and 5, which has no mapping of its own, a plain copy.
TEST(ZuvezedBitmaps, CompressedBitmapsMapHpRasterOperations)
{
    struct Case {
        int hpRop;
        unsigned rop;
        int transparent;
    };
    for (const Case c :
         {Case{136, 0x8800C6, 0}, Case{226, 0xCC0020, 1}, Case{238, 0xEE0086, 0}, Case{5, 0xCC0020, 0}}) {
        CZuvezed m;
        // A blank picture compresses far below half its size.
        qx::PackedDib dib = qx::PackedDib::Create(64, 64, 8);
        // The size is read now because the picture is moved into the model on the next line; it is
        // needed to check both the record and the expanded picture.
        const std::size_t size = dib.size();
        ASSERT_EQ(m.CompressedBitmap(0, 0, 640, 640, std::move(dib), c.hpRop, 0), S_OK);
        m.NewPage();
        EXPECT_EQ(DumpPage(m, 0)[0],
                  qx::CFormat("cbitmap rop=0x%06x tr=%d 0 0 640 640 #0 size=%zu", c.rop, c.transparent, size))
            << c.hpRop;
        // Only the plain copy, code 5, counts as not blended. A transparent copy does count,
        // although its operation is SRCCOPY.
        EXPECT_EQ(m.HasBlendedBitmaps() != 0, c.rop != 0xCC0020 || c.transparent) << c.hpRop;
        const qx::PackedDib back = m.ExpandBitmap(0);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), size);
        EXPECT_EQ(m.GetBitmapEntry(0)->width, 64u);
    }
}

// When compression does not save enough, the record is an ordinary bitmap and not a cbitmap, but
// the operation code is still translated: 238 gives 0xee0086.
TEST(ZuvezedBitmaps, BitmapThatDoesNotHalveIsStoredPlain)
{
    CZuvezed m;
    qx::PackedDib dib = qx::PackedDib::Create(32, 32, 24);
    std::uint32_t seed = 12345;
    // Fills the pixels with pseudo-random bytes, which hardly compress, and leaves the header
    // intact so that the picture stays valid. The fixed seed gives the same bytes on each run.
    for (std::size_t i = qx::kDibHeaderSize; i < dib.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        dib.data()[i] = static_cast<BYTE>(seed >> 24);
    }
    m.CompressedBitmap(0, 0, 10, 10, std::move(dib), 238, 0);
    m.NewPage();
    EXPECT_EQ(DumpPage(m, 0)[0], "bitmap rop=0xee0086 tr=0 0 0 10 10 #0");
    EXPECT_FALSE(m.GetBitmapEntry(0)->IsCompressed());
}

TEST(ZuvezedBitmaps, TableGrowsByAThousandWhenNearlyFull)
{
    CZuvezed m;
    for (int i = 0; i < 99; ++i)
        m.Bitmap(0, 0, 1, 1, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCCOPY), 0);
    EXPECT_EQ(m.GetBitmapCapacity(), 100);
    // The 100th bitmap would fill the table, so it grows at this point and not at the next one.
    // The same happens at 1100 entries. This bitmap is also both transparent and not a plain copy,
    // so it adds one to each of the two counts below.
    m.Bitmap(0, 0, 1, 1, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCAND), 1);
    EXPECT_EQ(m.GetBitmapCapacity(), 1100);
    EXPECT_EQ(m.GetBitmapCount(), 100);
    for (int i = 0; i < 1000; ++i)
        m.Bitmap(0, 0, 1, 1, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCCOPY), 0);
    EXPECT_EQ(m.GetBitmapCapacity(), 2100);
    EXPECT_EQ(m.GetTransparentBitmapCount(), 1);
    EXPECT_EQ(m.GetRopBitmapCount(), 1);
    m.Bitmap(0, 0, 1, 1, qx::PackedDib(), static_cast<int>(SRCCOPY), 0); // null: dropped
    EXPECT_EQ(m.GetBitmapCount(), 1100);
    // The valid entries are 0 to 1099; the number just past the last gives null.
    EXPECT_EQ(m.GetBitmapEntry(1100), nullptr);
}

TEST(ZuvezedProperties, FirstValueOfAKeyStaysAndNumbersUseAPoint)
{
    // Copied into a string because the pointer that setlocale returns may no longer be valid after
    // the next call to it.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // German writes decimals with a comma. The values are set under this locale to show that 2.5
    // is still stored as 2.5000.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    CZuvezed m;
    m.SetPagePropertyDouble(0, u"dpi", 2.5);
    m.SetPagePropertyDouble(0, u"dpi", 7.0);
    m.SetPagePropertyInt(0, u"count", 300);
    m.SetPagePropertyString(0, u"Name", u"first");
    // Restored before the first check, since an ASSERT that fails leaves the test at once and
    // would pass the locale on to later tests.
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_EQ(m.GetPagePropertyCount(0), 3);
    QString key, value;
    std::vector<std::pair<QString, QString>> got;
    for (int i = 0; m.GetPageProperty(0, i, key, value); ++i)
        got.emplace_back(key, value);
    // The properties come back sorted by key, capitals before small letters, and not in the order
    // they were set. The second dpi value, 7.0, was ignored.
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{
                       {"Name", "first"}, {"count", "300"}, {"dpi", "2.5000"}}));
    EXPECT_FALSE(m.GetPageProperty(0, 3, key, value));
    EXPECT_FALSE(m.GetPageProperty(1, 0, key, value));
    EXPECT_TRUE(m.HasPageProperties());
}
