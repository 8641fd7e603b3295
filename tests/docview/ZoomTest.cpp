// The view commands: zooms with their history and limits, the fits, real size and zoom factors,
// rotation, mirror and flip, the colour modes, the arrow keys and Options.
#include "docview/PaintedView.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "markup/Annotate.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qx::test::DiagonalPlot;

// The view, document and frame are inherited from the painted view fixture. Scroll positions are
// read back from the scroll bars, so the tests check where the view ended up and not only what a
// command asked for.
class ZoomTest : public qx::test::PaintedViewTest {
protected:
    // The plot has to be open before it is presented, so each test starts from a loaded page at a
    // known zoom and window size.
    void Show(const QByteArray& plot, double zoom, int width, int height)
    {
        Open(plot);
        Present(zoom, width, height);
    }
    int ScrollX() { return view.horizontalScrollBar()->value(); }
    int ScrollY() { return view.verticalScrollBar()->value(); }
};

TEST_F(ZoomTest, ZoomPreviousReturnsExactlyAndKeepsTenSteps)
{
    Show(DiagonalPlot(2000, 1000), 0.5, 300, 200);
    view.horizontalScrollBar()->setValue(40);
    view.verticalScrollBar()->setValue(30);
    view.ZoomIn();
    view.ZoomIn();
    // One step in multiplies the zoom by 1.5, so two steps go from 0.5 through 0.75 to 1.125. The
    // values are compared exactly because stepping back must restore the stored zoom, not a
    // recomputed one.
    EXPECT_EQ(view.GetZoom(), 0.5 * 1.5 * 1.5);
    view.ZoomPrevious();
    view.ZoomPrevious();
    EXPECT_EQ(view.GetZoom(), 0.5);
    EXPECT_EQ(ScrollX(), 40);
    EXPECT_EQ(ScrollY(), 30);

    // Eleven zooms: ten steps back reach the zoom after the first; the eleventh does nothing.
    for (int i = 0; i < 11; ++i)
        view.OnCommand(i % 2 ? ID_ZOOM_OUT : ID_ZOOM_IN);
    // The zooms alternate between 0.75 and 0.5, and the eleventh pushes the oldest entry, the
    // opening 0.5, out of the ten-step history. Ten steps back therefore end at 0.75; had the
    // opening zoom been kept, the eleventh step would show 0.5.
    for (int i = 0; i < 10; ++i)
        view.OnCommand(ID_ZOOM_PREVIOUS);
    EXPECT_EQ(view.GetZoom(), 0.5 * 1.5);
    view.OnCommand(ID_ZOOM_PREVIOUS);
    EXPECT_EQ(view.GetZoom(), 0.5 * 1.5);
}

TEST_F(ZoomTest, ZoomPreviousTakesATurnBackForNewStampsAndTextsToo)
{
    Show(DiagonalPlot(2000, 1000), 0.5, 300, 200);
    ASSERT_EQ(view.GetRotation(), 0);
    EXPECT_EQ(doc.GetAnnotate()->GetTextAngle(), 0);
    view.RotateLeft();
    EXPECT_EQ(view.GetRotation(), 90);
    // The text angle turns against the view: 360 less the rotation of 90 gives 270, so that new
    // text reads upright on the turned screen. Both values must go back together.
    EXPECT_EQ(doc.GetAnnotate()->GetTextAngle(), 270);
    // Back to the upright view: a stamp placed now stands upright on the page as on the screen.
    view.ZoomPrevious();
    EXPECT_EQ(view.GetRotation(), 0);
    EXPECT_EQ(doc.GetAnnotate()->GetTextAngle(), 0);
}

TEST_F(ZoomTest, EveryZoomStaysWithinItsLimits)
{
    Show(DiagonalPlot(1000, 1000), 1.0, 300, 200);
    for (int i = 0; i < 20; ++i)
        view.ZoomIn();
    // Twenty steps of 1.5 would pass 3000, but the longest side is held to 32,700 pixels, which
    // for 1000 units is a zoom of 32.7.
    EXPECT_EQ(view.GetZoom(), 32.7);
    for (int i = 0; i < 60; ++i)
        view.ZoomOut();
    // The whole page never shrinks below one pixel.
    EXPECT_EQ(view.GetZoom(), 0.001);

    // A window too small for the margin keeps the zoom the page had.
    view.SetZoom(0.2);
    // The fits take 10 pixels off the window, so 5 pixels leave a negative size and no usable
    // zoom. The zoom is set again once the resize events have run, so that each fit starts from
    // 0.2.
    view.resize(5, 5);
    QApplication::processEvents();
    view.SetZoom(0.2);
    for (const unsigned fit : {ID_ZOOM_ALL, ID_ZOOM_TO_WIDTH, ID_ZOOM_TO_HEIGHT}) {
        view.OnCommand(fit);
        EXPECT_EQ(view.GetZoom(), 0.2) << fit;
    }
}

TEST_F(ZoomTest, RealSizeOfAHugePageStaysWithinTheLimit)
{
    // 400 inches wide: real size on the screen would be 38,400 pixels.
    Show(DiagonalPlot(406400, 1016), 0.001, 300, 200);
    view.ZoomUnscaled();
    // The lower bound shows that the zoom stops just under the limit and does not fall back to
    // something far smaller. The cast to whole pixels absorbs rounding in the division.
    EXPECT_LE(static_cast<int>(406400 * view.GetZoom()), 32700);
    EXPECT_GT(static_cast<int>(406400 * view.GetZoom()), 32690);
}

TEST_F(ZoomTest, FitsUseTheWindowLessItsMargin)
{
    Show(DiagonalPlot(2000, 1000), 0.01, 500, 400);
    struct Case {
        unsigned command;
        double zoom;
    };
    // The window of 500 by 400 less 10 leaves 490 by 390. The page would allow 490/2000 = 0.245
    // across and 390/1000 = 0.39 down; fitting everything takes the smaller, so it agrees with the
    // width fit.
    const Case cases[] = {{ID_ZOOM_ALL, 490.0 / 2000}, {ID_ZOOM_TO_WIDTH, 490.0 / 2000}};
    for (const Case& c : cases) {
        view.horizontalScrollBar()->setValue(10);
        view.OnCommand(c.command);
        EXPECT_EQ(view.GetZoom(), c.zoom) << c.command;
        EXPECT_EQ(ScrollX(), 0);
    }
    // The height fit makes the page wider than the window: the scroll bar takes its share.
    view.OnCommand(ID_ZOOM_TO_HEIGHT);
    // The viewport height is read after the command because at about 0.39 the page is some 780
    // pixels wide, and the bar that appears has already reduced the height used for the fit.
    EXPECT_EQ(view.GetZoom(), (view.viewport()->height() - 10) / 1000.0);
}

TEST_F(ZoomTest, ZoomFactorIsRealSizeAboutTheCentreWithoutHistory)
{
    Show(DiagonalPlot(20000, 10000), 0.05, 400, 300);
    view.horizontalScrollBar()->setValue(200);
    view.verticalScrollBar()->setValue(100);
    view.UpdateCentring();
    const int mx = view.viewport()->width() / 2, my = view.viewport()->height() / 2;
    int cx = mx, cy = my;
    // The conversion overwrites its arguments, so the window centre is kept in mx and my and
    // copied for each call. The same pixel is converted before and after the zoom to see which
    // page point lies under it.
    view.ClientToPageUnits(cx, cy);
    view.SetZoomFactor(1.0);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    const double factorZoom = view.GetZoom();
    view.UpdateCentring();
    int x = mx, y = my;
    view.ClientToPageUnits(x, y);
    // At 96 dpi one pixel at real size covers 1016/96, about 10.6 page units, so 12 allows the
    // centre to move by little more than one pixel of rounding.
    EXPECT_LE(std::abs(x - cx), 12);
    EXPECT_LE(std::abs(y - cy), 12);
    view.ZoomUnscaled();
    EXPECT_EQ(view.GetZoom(), factorZoom);
    EXPECT_EQ(factorZoom, view.logicalDpiX() / 1016.0);
}

TEST_F(ZoomTest, RotationMirrorAndColourModes)
{
    Show(DiagonalPlot(2000, 1000), 0.1, 300, 200);
    struct Turn {
        double from;
        unsigned command;
        double to;
    };
    // Left adds 90 and right takes 90 off, wrapped into 0 to 360: 270 left is 0, and 0 right is
    // 270. From 45 a right turn gives 270 rather than 315, so an odd angle is not carried along.
    const Turn turns[] = {{270, ID_ROTATE_LEFT, 0},
                          {0, ID_ROTATE_RIGHT, 270},
                          {45, ID_ROTATE_RIGHT, 270},
                          {90, ID_ROTATE_LEFT, 180}};
    for (const Turn& t : turns) {
        view.SetRotation(t.from);
        view.OnCommand(t.command);
        EXPECT_EQ(view.GetRotation(), t.to) << t.from << " " << t.command;
    }

    view.OnCommand(ID_MIRROR);
    view.OnCommand(ID_FLIP);
    // Mirror and flip exclude each other: after both commands only the later one is in force.
    EXPECT_FALSE(view.IsMirrored());
    EXPECT_TRUE(view.IsFlipped());

    struct Mode {
        unsigned command;
        int monochrome, grayscale;
    };
    // The rows run in sequence, each starting from the state the last one left. Choosing one mode
    // clears the other, and choosing grayscale a second time switches it off again.
    const Mode modes[] = {{ID_MONOCHROME, 1, 0}, {ID_GRAYSCALE, 0, 1}, {ID_MONOCHROME, 1, 0},
                          {ID_NORMAL, 0, 0},     {ID_GRAYSCALE, 0, 1}, {ID_GRAYSCALE, 0, 0}};
    for (const Mode& m : modes) {
        view.OnCommand(m.command);
        EXPECT_EQ(theSettings.Monochrome, m.monochrome) << m.command;
        EXPECT_EQ(theSettings.Grayscale, m.grayscale) << m.command;
    }

    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        theSettings.BackColorIndex = from;
        view.OnCommand(ID_TOGGLE_BACKGROUND);
        EXPECT_EQ(theSettings.BackColorIndex, to);
    }
}

TEST_F(ZoomTest, ArrowKeysScrollAQuarterOfTheWidth)
{
    // An 803-pixel client over a page far larger in both directions.
    Show(DiagonalPlot(40000, 40000), 0.1, 803, 600);
    // The frame and the vertical bar take some of the view's width, so the difference is added to
    // give a client of exactly 803 pixels.
    view.resize(803 + (view.width() - view.viewport()->width()), 600);
    QApplication::processEvents();
    ASSERT_EQ(view.viewport()->width(), 803);
    view.horizontalScrollBar()->setValue(1000);
    view.verticalScrollBar()->setValue(1000);
    struct Step {
        unsigned command;
        int x, y;
    };
    // A quarter of 803 in whole pixels is 200. The vertical steps use the width as well: a quarter
    // of the height of 600 would be 150.
    const Step steps[] = {{ID_SCROLL_RIGHT, 1200, 1000},
                          {ID_SCROLL_DOWN, 1200, 1200},
                          {ID_SCROLL_LEFT, 1000, 1200},
                          {ID_SCROLL_UP, 1000, 1000}};
    for (const Step& s : steps) {
        view.OnCommand(s.command);
        EXPECT_EQ(ScrollX(), s.x) << s.command;
        EXPECT_EQ(ScrollY(), s.y) << s.command;
    }
    view.horizontalScrollBar()->setValue(100);
    // From 100, a step of 200 to the left stops at 0.
    view.OnCommand(ID_SCROLL_LEFT);
    EXPECT_EQ(ScrollX(), 0);

    // The whole page in the window: no scroll bars, nothing moves.
    view.SetZoom(0.01);
    view.UpdateLayout(TRUE);
    ASSERT_FALSE(view.HasHorizontalScrollBar());
    for (const unsigned key : {ID_SCROLL_RIGHT, ID_SCROLL_DOWN}) {
        view.OnCommand(key);
        EXPECT_EQ(ScrollX(), 0);
        EXPECT_EQ(ScrollY(), 0);
    }
}

TEST_F(ZoomTest, FrameCommandsGoToTheFrame)
{
    Show(DiagonalPlot(2000, 1000), 0.1, 300, 200);
    // Opening and presenting the plot may already have reached the frame, so its record is cleared
    // to leave just the calls of the two commands, in their order.
    frame.calls.clear();
    view.OnCommand(ID_OPTIONS);
    view.OnCommand(ID_MAGNIFIER_HIDE);
    EXPECT_EQ(frame.calls, QStringList({"OnOptions", "HideDetailMagnifier"}));
    theSettings.MagnifierScale = 2.0;
    view.OnCommand(ID_MAGNIFIER_ZOOM_IN);
    EXPECT_EQ(theSettings.MagnifierScale, 3.0);
    view.OnCommand(ID_MAGNIFIER_DEFAULT);
    EXPECT_EQ(theSettings.MagnifierScale, 2.0);
}

} // namespace
