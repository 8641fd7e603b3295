// The measuring tools' results, the query tool and the path highlighting, driven with mouse and
// key events on a view with a plot open: texts in the status bar, the info bubble and the
// clipboard checked against the drawing's geometry, and the path laid over connected lines.
#include "docview/DocFixtures.h"
#include "docview/ViewToolFixture.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

using MeasureQueryTest = qx::test::ViewToolTest;

// A page 2000 x 2000 units with a 400-unit line along y = 800 from x = 400.
const QByteArray kLinePage = "IN;SP1;PU0,0;PD1999,0,1999,1999,0,1999,0,0;PU400,800;PD800,800;PU;SP0;";

// The tool is chosen once, then each case sets its own locale, units and rotation and does one
// drag. The status bar is read while the button is still down; the bubble and clipboard are read
// after the release.
TEST_F(MeasureQueryTest, LineShowsLengthWhileDraggingAndReportsAtTheRelease)
{
    // With user set, userScale turns millimetres into the user's unit and metric no longer decides
    // the text. The expected strings are UTF-8, as they are compared through fromUtf8.
    struct Case {
        const char* locale;
        int metric, user;
        double userScale;
        const char* userName;
        double rotation;
        const char* live;
        const char* bubble;
        const char* clipboard;
    };
    // Plot units are 1/40 mm, so the 400-unit line is 10 mm on paper and 1000.00 mm at the 1:100
    // drawing scale. That is 1000 / 25.4 = 39.37 in, or 1000 * 0.001 = 1.00 m in the user's unit.
    // The German case expects the same text as the first one: the decimal sign stays a point
    // whatever the C locale.
    const Case cases[] = {
        {"C", 1, 0, 1, "", 0, "Length 1000.00 mm dX 1000.00 mm dY 0.00 mm.",
         "Length: 1000.00 mm \nDelta X: 1000.00 mm \nDelta Y: 0.00 mm.",
         "Length\t1000.00\tmm\nDelta X\t1000.00\tmm\nDelta Y\t0.00\tmm"},
        {"de_DE.UTF-8", 1, 0, 1, "", 0, "Length 1000.00 mm dX 1000.00 mm dY 0.00 mm.",
         "Length: 1000.00 mm \nDelta X: 1000.00 mm \nDelta Y: 0.00 mm.",
         "Length\t1000.00\tmm\nDelta X\t1000.00\tmm\nDelta Y\t0.00\tmm"},
        // On a turned view the screen's axes while dragging, the drawing's own at the release.
        {"C", 1, 0, 1, "", 90, "Length 1000.00 mm dX 0.00 mm dY 1000.00 mm.",
         "Length: 1000.00 mm \nDelta X: 1000.00 mm \nDelta Y: 0.00 mm.",
         "Length\t1000.00\tmm\nDelta X\t1000.00\tmm\nDelta Y\t0.00\tmm"},
        {"C", 0, 0, 1, "", 0, "Length 39.37 in dX 39.37 in dY 0.00 in.",
         "Length: 39.37 in \nDelta X: 39.37 in \nDelta Y: 0.00 in.",
         "Length\t39.37\tin\nDelta X\t39.37\tin\nDelta Y\t0.00\tin"},
        {"C", 1, 1, 0.001, "m", 0, "Length 1.00 m dX 1.00 m dY 0.00 m.",
         "Length: 1.00 m \nDelta X: 1.00 m \nDelta Y: 0.00 m.",
         "Length\t1.00\tm\nDelta X\t1.00\tm\nDelta Y\t0.00\tm"},
        // A unit name is printed as typed, format characters included.
        {"C", 1, 1, 0.001, "%s%n", 0, "Length 1.00 %s%n dX 1.00 %s%n dY 0.00 %s%n.",
         "Length: 1.00 %s%n \nDelta X: 1.00 %s%n \nDelta Y: 0.00 %s%n.",
         "Length\t1.00\t%s%n\nDelta X\t1.00\t%s%n\nDelta Y\t0.00\t%s%n"},
    };
    Show(kLinePage, 0.25);
    view.SetDrawingScale(1, 100);
    view.OnCommand(ID_MEASURE_LINE);
    // Copied into a string because the buffer setlocale returns may be overwritten by the later
    // calls in the loop. The locale belongs to the whole process, so it has to be put back for the
    // tests that follow.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live);
        std::setlocale(LC_ALL, c.locale);
        theSettings.Metric = c.metric;
        theSettings.UseUserUnits = c.user;
        theSettings.UserUnitScale = c.userScale;
        theSettings.UserUnitName = QString::fromUtf8(c.userName);
        // The rotation comes before the At calls, since the place of a drawing point in the window
        // depends on it. Case three turns the view to 90 and the next case turns it back to 0.
        view.ApplyRotation(c.rotation);
        const QPoint a = At(400, 800), b = At(800, 800);
        QTest::mousePress(port(), Qt::LeftButton, {}, a);
        Move(b, Qt::LeftButton);
        EXPECT_EQ(LastStatus(), QString::fromUtf8(c.live));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, b);
        EXPECT_EQ(Bubble(), QString::fromUtf8(c.bubble));
        EXPECT_EQ(view.GetInfoBubble().GetShownPosition(), port()->mapToGlobal(b));
        EXPECT_EQ(Clipboard(), QString::fromUtf8(c.clipboard));
        // The release clears the live text from the status bar but leaves the tool selected, which
        // is why the loop can drag again without another command.
        EXPECT_EQ(LastStatus(), QString());
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_MEASURELINE);
    }
    std::setlocale(LC_ALL, previous.c_str());
}

// The 400-unit square has sides of 10 mm on paper, 100 mm at 1:10, and so 0.10 m in the user's
// unit; its area is 0.10 * 0.10 = 0.01 m². Unlike the line tool, this one drops back to no tool
// after a single drag.
TEST_F(MeasureQueryTest, RectangleCopiesAreaWidthAndHeightAndEndsTheTool)
{
    Show(kLinePage, 0.25);
    theSettings.UseUserUnits = 1;
    theSettings.UserUnitScale = 0.001;
    theSettings.UserUnitName = QStringLiteral("m");
    view.SetDrawingScale(1, 10);
    // Both settings of the live bubble must give the same final text and clipboard. The command is
    // sent in each pass because the release has ended the tool.
    for (const int tooltip : {1, 0}) {
        theSettings.MeasureTooltip = tooltip;
        view.OnCommand(ID_MEASURE_RECT);
        const QPoint a = At(400, 400), b = At(800, 800);
        QTest::mousePress(port(), Qt::LeftButton, {}, a);
        Move(b, Qt::LeftButton);
        const QString text = QString::fromUtf8("Area: 0.01 m\u00B2 \nWidth: 0.10 m \nHeight: 0.10 m.");
        // The live bubble sits at the window's corner; without it the result shows at the release.
        EXPECT_EQ(Bubble(), tooltip ? text : QString());
        QTest::mouseRelease(port(), Qt::LeftButton, {}, b);
        EXPECT_EQ(Bubble(), text);
        // A bubble that was already up during the drag stays at the viewport's corner; one first
        // shown by the release appears at the release point.
        EXPECT_EQ(view.GetInfoBubble().GetShownPosition(), port()->mapToGlobal(tooltip ? QPoint(0, 0) : b));
        EXPECT_EQ(Clipboard(), QString::fromUtf8("Area\t0.01\tm\u00B2\nWidth\t0.10\tm\nHeight\t0.10\tm"));
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
        // The pass without the live bubble expects no bubble during the drag, so the result of the
        // pass before must be gone by then.
        view.GetInfoBubble().Hide();
    }
}

// Enter reports without ending the measurement, so a second Enter has to give the same result
// again. With the measure report on, the same key hands over the points and leaves bubble and
// clipboard alone.
TEST_F(MeasureQueryTest, PolygonAreaReportsOnEnterAgainAndAgainOrHandsPointsToTheReport)
{
    Show(kLinePage, 0.25);
    struct Case {
        int metric;
        const char* live;
        const char* bubble;
        const char* clipboard;
    };
    // The square of 400 units is 10 mm by 10 mm with no drawing scale set: 100 mm² and a perimeter
    // of 40 mm. In inches that is 100 / 645.16 = 0.16 sq.in and 40 / 25.4 = 1.57 in.
    const Case cases[] = {
        {1, "Area: 100.00 mm\u00B2, Perimeter: 40.00 mm", "Area      100.00 mm\u00B2\nPerimeter 40.00 mm",
         "Area\t100.00\tmm\u00B2\nPerimeter\t40.00\tmm"},
        {0, "Area: 0.16 sq.in, Perimeter: 1.57 in", "Area      0.16 sq.in\nPerimeter 1.57 in",
         "Area\t0.16\tsq.in\nPerimeter\t1.57\tin"},
    };
    const QPoint corners[] = {At(400, 400), At(800, 400), At(800, 800), At(400, 800)};
    for (const Case& c : cases) {
        theSettings.Metric = c.metric;
        view.OnCommand(ID_MEASURE_AREA);
        ASSERT_EQ(view.GetToolMode(), TOOLMODE_MEASUREAREA);
        for (const QPoint p : corners)
            Click(p);
        Move(corners[0]);
        EXPECT_EQ(LastStatus(), QString::fromUtf8(c.live));
        for (int again = 0; again < 2; ++again) {
            // The clipboard is overwritten before each Enter; otherwise the second round would
            // pass on the text left there by the first.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            QTest::keyClick(&view, Qt::Key_Return);
            EXPECT_EQ(Bubble(), QString::fromUtf8(c.bubble)) << again;
            EXPECT_EQ(Clipboard(), QString::fromUtf8(c.clipboard)) << again;
        }
        // Sent again so that the corners clicked in this pass do not carry over into the next
        // measurement.
        view.OnCommand(ID_MEASURE_AREA);
    }

    // With the measure report on, the report gets the points and nothing else shows.
    theSettings.ShowMeasureReport = 1;
    theSettings.MeasureTooltip = 0;
    view.GetInfoBubble().Hide();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view.OnCommand(ID_MEASURE_AREA);
    for (const QPoint p : corners)
        Click(p);
    QTest::keyClick(&view, Qt::Key_Return);
    // Must hold before calls[0] is read, and it also shows that one Enter makes one report. The
    // size check on the points guards the index below in the same way.
    ASSERT_EQ(reports.calls.size(), 1u);
    const qx::test::ReportCall& call = reports.calls[0];
    EXPECT_EQ(call.kind, 1);
    EXPECT_EQ(call.view, &view);
    ASSERT_EQ(call.points.size(), 4u);
    // The report gets points in drawing units, not window pixels: the third corner comes back as
    // exactly (800, 800).
    EXPECT_EQ(call.points[2], (POINT{800, 800}));
    EXPECT_EQ(Bubble(), QString());
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

// The angle is the one enclosed at the middle point, not the change of direction. Going back over
// the first segment gives 0, going straight on gives 180 and turning square gives 90.
TEST_F(MeasureQueryTest, PolylineShowsSegmentAndAngleAndReportsItsLength)
{
    Show(kLinePage, 0.25);
    struct Case {
        QPoint third;
        const char* status;
    };
    // Built after Show because At needs the open view. Both segments are 400 units, so the total
    // is 10 + 10 = 20 mm in all three cases, and only the angle differs.
    const Case cases[] = {
        {At(400, 400), "Length: 20.00 mm, Angle: 0.00 \u00B0"},
        {At(1200, 400), "Length: 20.00 mm, Angle: 180.00 \u00B0"},
        {At(800, 800), "Length: 20.00 mm, Angle: 90.00 \u00B0"},
    };
    for (const Case& c : cases) {
        view.OnCommand(ID_MEASURE_LENGTH);
        Click(At(400, 400));
        Move(At(800, 400));
        // With a single segment there is no angle yet, so the status holds the length alone.
        EXPECT_EQ(LastStatus(), QStringLiteral("Length: 10.00 mm"));
        Click(At(800, 400));
        Move(c.third);
        EXPECT_EQ(LastStatus(), QString::fromUtf8(c.status));
        const QStringList lines = Bubble().split('\n');
        ASSERT_EQ(lines.size(), 4);
        // Taking the status text from its first ", " onwards leaves the angle part, which must
        // match the bubble's fourth line.
        EXPECT_EQ(lines[3], QString::fromUtf8(c.status).section(", ", 1));
        view.OnCommand(ID_MEASURE_LENGTH);
    }
    view.OnCommand(ID_MEASURE_LENGTH);
    Click(At(400, 400));
    Click(At(800, 400));
    Move(At(800, 800));
    EXPECT_EQ(
        Bubble(),
        QString::fromUtf8("Length: 20.00 mm\nSegment X: 0.00 mm\nSegment Y: 10.00 mm\nAngle: 90.00 \u00B0"));
    // A double click ends the polyline: its first click fixes the last point.
    Click(At(800, 800));
    QTest::mouseDClick(port(), Qt::LeftButton, {}, At(800, 800));
    EXPECT_EQ(Bubble(), QStringLiteral("Length      20.00 mm"));
    EXPECT_EQ(Clipboard(), QStringLiteral("Length\t20.00\tmm"));
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MEASURELENGTH);
}

TEST_F(MeasureQueryTest, QueryDescribesMarkupFirstThenTheDrawingOrTheScan)
{
    // The pen 7 line runs along y = 800 from x = 400 to 1600. The rectangle added below has its
    // left edge at x = 800, so the point (800, 800) lies on both.
    Show("IN;SP7;PU400,800;PD1600,800;PU;SP1;PU0,0;PD1999,0,1999,1999;PU;SP0;", 0.25);
    int x1 = 800, y1 = 600, x2 = 1200, y2 = 1000;
    ASSERT_TRUE(SUCCEEDED(doc.GetAnnotate()->AddElement(
        std::make_unique<CAnnotateElementRectangle>(x1, y1, x2, y2), TRUE, FALSE)));
    view.OnCommand(ID_QUERY);
    const QPoint onBoth = At(800, 800);
    Click(onBoth);
    QString expected;
    doc.GetAnnotate()->GetElementInfoText(Elements()[0], &expected, TRUE, 0, nullptr);
    // The expected text is asked from the document itself, so an empty answer must fail here or
    // the comparisons below would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Bubble(), expected);
    EXPECT_EQ(Clipboard(), expected);
    // A markup has no plot pen, so the query leaves -1 here; after the click on the line it is 7,
    // the pen chosen by SP7.
    EXPECT_EQ(view.QueryPen(), -1);

    // This switches the markups off, so the same click now goes past the rectangle to the line
    // beneath it.
    view.OnCommand(ID_SHOW_MARKUPS);
    Click(onBoth);
    int kind = 0, pen = -1;
    const int record = doc.HitTest(-1, kind, 800, 800, 0);
    ASSERT_GT(record, 0);
    doc.DescribeRecord(record, expected, TRUE, pen, 0, nullptr);
    EXPECT_EQ(Bubble(), expected);
    EXPECT_EQ(Clipboard(), expected);
    EXPECT_EQ(view.QueryPen(), 7);

    // Empty paper: nothing shown, the clipboard as it was.
    view.GetInfoBubble().Hide();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // This point is 199 units from the frame's right side, 400 from its bottom line and beyond the
    // end of the pen 7 line, so nothing is near enough to hit.
    Click(At(1800, 400));
    EXPECT_EQ(Bubble(), QString());
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_QUERY);
}

TEST_F(MeasureQueryTest, QueryOnAScanDescribesTheImage)
{
    Show(qx::test::CalsPage(1728, 2200, 200), 0.1, QStringLiteral("scan.cal"));
    view.OnCommand(ID_QUERY);
    // A plain viewport position, not a drawing point through At: any spot on the image gives the
    // same description. Columns, rows and DPI are the values passed to CalsPage.
    Click(QPoint(200, 150));
    EXPECT_EQ(Clipboard(),
              QStringLiteral(
                  "CALS Type 1 Image\n\nColumns  : 1728\nRows     : 2200\nBitCount : 1\nDPI      : 200"));
}

// Three touching lines A (0,0)-(1000,0), B (1000,0)-(1000,1000), C (1000,1000)-(2000,1000), in
// the order given, over a frame that keeps the page 2100 x 1100 and away from them.
QByteArray Lines(const std::vector<const char*>& lines)
{
    QByteArray plot = "IN;SP2;PU0,1100;PD2100,1100;PU;SP1;";
    for (const char* l : lines)
        plot += l;
    return plot + "SP0;";
}
// Each piece lifts the pen, moves to its own absolute start and lifts it again at the end, so the
// pieces can be joined in any order without stray lines between them.
constexpr const char* kA = "PU0,0;PD1000,0;PU;";
constexpr const char* kB = "PU1000,0;PD1000,1000;PU;";
constexpr const char* kC = "PU1000,1000;PD2000,1000;PU;";

using Points = std::vector<POINT>;
// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The path is compared point by point, which makes its direction and starting end
// part of the expectation.
struct PathCase {
    const char* name;
    QByteArray plot;
    POINT click;
    int combine, defaults;
    Points path;
};
// Defined ahead of kPathCases, which copies it during static initialization; objects in one source
// file are initialized in the order they are defined.
const Points kChain{{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}};
// The click at (1000, 500) is halfway along B, so the trace has to grow from both ends of the
// clicked line: back to (0, 0) over A and on to (2000, 1000) over C. Corners shared by two lines
// appear once, giving four points from three lines.
const PathCase kPathCases[] = {
    {"chain", Lines({kA, kB, kC}), {1000, 500}, 1, 0, kChain},
    {"stored_C_A_B", Lines({kC, kA, kB}), {1000, 500}, 1, 0, kChain},
    // Back at a line already followed the trace ends: the loop is laid over once.
    {"closed_square",
     Lines({kA, kB, "PU1000,1000;PD0,1000;PU;", "PU0,1000;PD0,0;PU;"}),
     {1000, 500},
     1,
     0,
     Points{{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}, {1000, 0}}},
    // A line that crosses the end point at its middle stops the trace.
    {"crossing_at_its_middle",
     Lines({"PU0,500;PD1000,500;PU;", "PU1000,0;PD1000,1000;PU;"}),
     {500, 500},
     1,
     0,
     Points{{0, 500}, {1000, 500}}},
    {"not_combined", Lines({kA, kB, kC}), {1000, 500}, 0, 0, Points{{1000, 0}, {1000, 1000}}},
    {"polyline_with_markup_defaults",
     Lines({"PU0,0;PD1000,0,1000,1000,2000,1000;PU;"}),
     {1000, 500},
     1,
     1,
     kChain},
};

class PathTest : public MeasureQueryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, FollowsConnectedLinesOnceInChainOrder)
{
    const PathCase& c = GetParam();
    theMarkupDefaults.PathCombine = c.combine;
    theMarkupDefaults.PathDefaults = c.defaults;
    // The path's own colour and width differ from the general markup ones, so the element's
    // attributes show which pair was used. PathDefaults set to 1 picks the general pair.
    theMarkupDefaults.PathColor = RGB(1, 2, 3);
    theMarkupDefaults.PathWidth = 77;
    theMarkupDefaults.Color = RGB(9, 8, 7);
    theMarkupDefaults.LineWidth = 11;
    Show(c.plot, 0.1);
    view.OnCommand(ID_HIGHLIGHT_PATH);
    ASSERT_EQ(view.GetToolMode(), TOOLMODE_HIGHLIGHTPATH);
    Click(At(c.click.x, c.click.y));
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    const auto* path = dynamic_cast<const CAnnotateElementPolyline*>(elements[0]);
    ASSERT_NE(path, nullptr);
    // The element keeps its points from its own position.
    double x0 = 0, y0 = 0;
    path->GetPosition(&x0, &y0);
    Points got;
    // The stored points are offsets in floating point. Rounding after adding the position keeps a
    // value just under 1000 from being cut to 999.
    for (const DPOINT p : path->GetPoints())
        got.push_back({static_cast<int>(std::lround(x0 + p.x)), static_cast<int>(std::lround(y0 + p.y))});
    EXPECT_EQ(got, c.path);
    COLORREF color = 0, fill = 0;
    int style = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL transparent = FALSE;
    elements[0]->GetAttributes(&color, &fill, &style, &width, &lineStyle, &transparent, &layer, &page);
    EXPECT_EQ(color, c.defaults ? RGB(9, 8, 7) : RGB(1, 2, 3));
    EXPECT_EQ(width, c.defaults ? 11 : 77);
    EXPECT_TRUE(transparent);
    EXPECT_EQ(view.added, 0);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_HIGHLIGHTPATH);
    // Added without the element-added report, and listed all the same.
    QCoreApplication::processEvents();
    // Checked only after the pending events have run, as the listing may reach the frame later
    // than the click.
    ASSERT_EQ(static_cast<int>(frame.listed.size()), 1);
    EXPECT_EQ(frame.listed[0], elements[0]->GetId());
}

INSTANTIATE_TEST_SUITE_P(Cases, PathTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MeasureQueryTest, PathAddsNothingOnEmptyPaper)
{
    Show(Lines({kA, kB, kC}), 0.1);
    view.OnCommand(ID_HIGHLIGHT_PATH);
    // The point (500, 700) is 500 units from B and 400 from the frame line at y = 1100. The miss
    // must also leave the tool active for another try.
    Click(At(500, 700));
    EXPECT_TRUE(Elements().empty());
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_HIGHLIGHTPATH);
}

TEST_F(MeasureQueryTest, PathAddsNothingOnAScan)
{
    // The scan's image is what a click hits, and it has no lines to follow.
    Show(qx::test::CalsPage(1728, 2200, 200), 0.1, QStringLiteral("scan.cal"));
    // The tool is set directly, not through the menu command, so the test reaches the click
    // whatever the command does on a scan.
    view.SetTool(TOOLMODE_HIGHLIGHTPATH);
    Click(QPoint(200, 150));
    EXPECT_TRUE(Elements().empty());
}

} // namespace
