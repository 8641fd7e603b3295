// The view's layout and coordinates: the conversions both ways under every orientation, the
// corners and the centring, snapping switched off, the zoom history and resizes after the first
// paint.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// Records the layout requests; everything else as the real view.
class RecordingView : public CQuorvexView {
public:
    // Notes the flag before passing the call on, so requests stand in the order they were made and
    // the real layout still happens.
    void UpdateLayout(BOOL allocate) override
    {
        layouts.push_back(allocate);
        CQuorvexView::UpdateLayout(allocate);
    }
    // One entry per request, TRUE where the cache is to be allocated anew. It keeps growing until
    // a test clears it.
    std::vector<BOOL> layouts;
};

// Document and view are new for each test, but theSettings is shared, so tests that change it set
// it back at their end.
class ViewTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    CQuorvexDoc doc;
    RecordingView view;

    // A 2000 x 1000 page shown at `zoom` in a client area of the given size.
    void Show(double zoom, int width, int height)
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write("p.plt", "IN;SP1;PU0,0;PD1999,999;PU;SP0;")));
        // The plot runs from 0 to 1999 and from 0 to 999, and both ends count, hence 2000 x 1000.
        ASSERT_EQ(doc.GetPageSize(), (SIZE{2000, 1000}));
        view.SetDocument(&doc);
        // Without a frame the viewport fills the widget apart from scroll bars, so client points
        // can be worked out from the given size.
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(width, height);
        view.show();
        // Lets the show and resize events arrive first; the zoom is then set on a view that has
        // its final size.
        QApplication::processEvents();
        view.SetZoom(zoom);
        view.UpdateLayout(TRUE);
        QApplication::processEvents();
    }
};

TEST_F(ViewTest, ClientToDrawingAndBackLandsOnTheSamePixel)
{
    Show(0.5, 300, 200);
    // At zoom 0.5 the page is 1000 x 500 pixels and can be scrolled in both directions. Offsets
    // other than zero make the conversions account for the scroll position.
    view.horizontalScrollBar()->setValue(40);
    view.verticalScrollBar()->setValue(30);
    for (const double rotation : {0.0, 90.0, 180.0, 270.0})
        for (const bool mirror : {false, true})
            for (const bool flip : {false, true}) {
                view.SetRotation(rotation);
                view.SetMirrored(mirror);
                view.SetFlipped(flip);
                // Layout and centring are brought up to date after each change of orientation,
                // before points are converted.
                view.UpdateLayout(TRUE);
                view.UpdateCentring();
                // Includes the first and the last pixel of the 300 x 200 area, where an error of
                // one would show.
                for (const QPoint p : {QPoint(0, 0), QPoint(17, 123), QPoint(250, 9), QPoint(299, 199)}) {
                    int x = p.x(), y = p.y();
                    EXPECT_FALSE(view.ClientToDrawing(x, y, FALSE));
                    // The coordinates are converted in place, so x and y now hold drawing units
                    // and are turned back into pixels that include the scrolling.
                    view.DrawingToClient(x, y, TRUE);
                    // Whole numbers lose a fraction each way: one pixel is two drawing units here,
                    // so the result may be off by one.
                    EXPECT_LE(std::abs(x - p.x()), 1) << rotation << mirror << flip << " x " << p.x();
                    EXPECT_LE(std::abs(y - p.y()), 1) << rotation << mirror << flip << " y " << p.y();
                }
            }
}

TEST_F(ViewTest, UnscrolledTopLeftPixelIsThePagesTopLeftCorner)
{
    Show(0.5, 300, 200);
    view.UpdateCentring();
    int x = 0, y = 0;
    view.ClientToPageUnits(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1000);
    // The drawing's y axis points up: a point lower on the screen is lower on the page.
    x = 0, y = 100;
    view.ClientToPageUnits(x, y);
    // 100 pixels at zoom 0.5 are 200 units, and 1000 - 200 = 800.
    EXPECT_EQ(y, 800);
    // The scrolled coordinates of the paint device ignore the scroll position.
    view.verticalScrollBar()->setValue(50);
    x = 0, y = 1000;
    view.DrawingToClient(x, y, FALSE);
    EXPECT_EQ(y, 0);
    x = 0, y = 1000;
    view.DrawingToClient(x, y, TRUE);
    // The top edge has moved 50 pixels above the window, so the same corner that gave 0 without
    // scrolling now lies at -50.
    EXPECT_EQ(y, -50);
}

TEST_F(ViewTest, DisplayUnitsFollowMetricAndUserUnits)
{
    Show(0.5, 300, 200);
    view.UpdateCentring();
    struct Case {
        // Metric chooses millimetres over inches, and user units then multiply by the scale: 0.984
        // inch, 25 mm, and 50 with a scale of 2.
        int metric, userUnits;
        double scale, expected;
    };
    // The top-left pixel lies 1000 units = 0.984 inch above the page's bottom edge.
    const Case cases[] = {
        {0, 0, 1, 1000 / 1016.0}, {1, 0, 1, 1000 / 1016.0 * 25.4}, {1, 1, 2, 1000 / 1016.0 * 25.4 * 2}};
    for (const Case& c : cases) {
        theSettings.Metric = c.metric;
        theSettings.UseUserUnits = c.userUnits;
        theSettings.UserUnitScale = c.scale;
        // Client pixels go in and display units come out through the same two variables.
        double x = 0, y = 0;
        view.ClientToDisplayUnits(x, y);
        EXPECT_NEAR(x, 0, 1e-9);
        EXPECT_NEAR(y, c.expected, 1e-9) << c.metric << c.userUnits;
    }
    theSettings.Metric = 1;
    theSettings.UseUserUnits = 0;
    theSettings.UserUnitScale = 1;
}

TEST_F(ViewTest, PageSmallerThanTheWindowIsCentred)
{
    for (const int width : {400, 700}) {
        Show(0.1, width, 300);
        view.UpdateCentring();
        // At zoom 0.1 the page is 200 pixels wide, so its left edge lies at (400 - 200) / 2 = 100
        // in the first window and at 250 in the second.
        int x = (width - 200) / 2, y = 150;
        view.ClientToPageUnits(x, y);
        EXPECT_EQ(x, 0) << width;
        // Pixel 150 is the middle of the window's height and must hit the page's middle at 500;
        // one pixel is ten units at this zoom.
        EXPECT_NEAR(y, 500, 10) << width;
    }
}

TEST_F(ViewTest, QuarterTurnsSwapTheLayoutSides)
{
    Show(0.5, 300, 200);
    for (const double rotation : {0.0, 90.0, 180.0, 270.0}) {
        view.SetRotation(rotation);
        double w = 0, h = 0;
        // The size is in page units and not in zoomed pixels, and it follows SetRotation without a
        // new layout.
        view.GetRotatedPageSize(w, h);
        const bool turned = rotation == 90 || rotation == 270;
        EXPECT_NEAR(w, turned ? 1000 : 2000, 1e-6) << rotation;
        EXPECT_NEAR(h, turned ? 2000 : 1000, 1e-6) << rotation;
    }
}

TEST_F(ViewTest, SnappingSwitchedOffGivesTheUnsnappedPoint)
{
    Show(0.5, 300, 200);
    view.UpdateCentring();
    // There are two ways to have no snapping: switched off with all kinds chosen, or switched on
    // with none chosen.
    for (const auto& [flag, kinds] : {std::pair{0, 7}, std::pair{1, 0}}) {
        theSettings.SnapEnabled = flag;
        theSettings.SnapModes = kinds;
        int x = 10, y = 20, ux = 10, uy = 20;
        // Snapping is asked for with TRUE, yet the call must report that nothing was snapped and
        // give the plain conversion.
        EXPECT_FALSE(view.ClientToDrawing(x, y, TRUE));
        view.ClientToPageUnits(ux, uy);
        EXPECT_EQ(x, ux);
        EXPECT_EQ(y, uy);
    }
    theSettings.SnapEnabled = 1;
    theSettings.SnapModes = 7;
}

TEST_F(ViewTest, InitialUpdateTakesTheStartRotationAndTellsTheFrame)
{
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("r.plt", "IN;RO90;SP1;PU0,0;PD1999,999;PU;SP0;")));
    ASSERT_EQ(doc.GetFileRotation(), 90.0);
    view.SetDocument(&doc);
    struct Case {
        int initRotated, initRotation, useInstruction;
        double rotation;
    };
    // The start rotation counts only if switched on, and the file's own 90 degrees are added only
    // if the instruction is used: 180 + 90 = 270 in the last case.
    const Case cases[] = {{0, 180, 0, 0}, {1, 180, 0, 180}, {0, 180, 1, 90}, {1, 180, 1, 270}};
    for (const Case& c : cases) {
        theSettings.InitRotated = c.initRotated;
        theSettings.InitRotation = c.initRotation;
        theSettings.UseRotateInstruction = c.useInstruction;
        // Something must be in the history for the check of an empty one to mean anything.
        view.GetZoomHistory().Push({1, 0, 0, 0});
        // Drops the calls made by the previous case, so the lists below prove that this update
        // told the frame exactly once.
        frame.calls.clear();
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetRotation(), c.rotation) << c.initRotated << c.useInstruction;
        EXPECT_EQ(view.GetZoomHistory().count, 0);
        EXPECT_EQ(frame.With("SetPagesPaneDocument"), QStringList({"SetPagesPaneDocument doc"}));
        EXPECT_EQ(frame.With("UpdatePageCombo"), QStringList({"UpdatePageCombo 0 1"}));
    }
    theSettings.InitRotated = 0;
    theSettings.InitRotation = 0;
    theSettings.UseRotateInstruction = 0;
}

TEST_F(ViewTest, ReloadFileKeepsThePageAndRefreshesThePanes)
{
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write("three.plt", qx::test::HpglPages(3))));
    view.SetDocument(&doc);
    int loaded = 0;
    // Pages count from 0, so this is the last of the three.
    doc.SetPage(2, loaded);
    view.GetZoomHistory().Push({1, 0, 0, 0});
    frame.calls.clear();
    view.OnReloadFile();
    // View and document each keep a page number, and both must still be on the same page after the
    // reload.
    EXPECT_EQ(view.GetPage(), 2);
    EXPECT_EQ(doc.GetCurrentPage(), 2);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    EXPECT_EQ(frame.With("UpdatePage"), QStringList({"UpdatePageThumbnail 0", "UpdatePageCombo 2 3"}));
}

TEST_F(ViewTest, ViewOutlivingItsDocumentLetsGo)
{
    CQuorvexView orphan;
    {
        // Lives in the inner block only, so it is destroyed while the view still exists.
        CQuorvexDoc closing;
        orphan.SetDocument(&closing);
        EXPECT_EQ(closing.GetFirstView(), &orphan);
    }
    // The closing document has to clear the view's pointer; otherwise the next call would reach
    // into a destroyed object.
    EXPECT_EQ(orphan.GetDocument(), nullptr);
    int x = 5, y = 5;
    orphan.ClientToPageUnits(x, y); // no document: nothing to convert against
    EXPECT_EQ(x, 5);
}

TEST_F(ViewTest, ZoomHistoryKeepsTheTenNewest)
{
    ZOOMHISTORY history;
    EXPECT_FALSE(history.Pop());
    // Eleven entries for ten places: number 1 is pushed out.
    for (int i = 1; i <= 11; ++i)
        history.Push({static_cast<double>(i), 0, i, i});
    EXPECT_EQ(history.count, 10);
    // Entries come back newest first, from 11 down to 2, and the history is then empty.
    for (int expected = 11; expected >= 2; --expected) {
        const auto e = history.Pop();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->zoom, expected);
    }
    EXPECT_FALSE(history.Pop());
}

TEST_F(ViewTest, OnePixelWobbleInBothDirectionsKeepsTheCache)
{
    Show(0.1, 400, 300);
    // Set by hand so that the resizes are treated as coming after the first paint.
    view.m_bFirstPaintDone = true;
    struct Step {
        int dw, dh;
        BOOL allocate;
    };
    // The cache is kept only when both sides change by one pixel in the same direction. One side
    // alone, opposite directions or a larger step allocate anew.
    const Step steps[] = {{1, 1, FALSE}, {-1, -1, FALSE}, {1, 0, TRUE}, {0, -1, TRUE},
                          {1, -1, TRUE}, {0, 0, FALSE},   {5, 5, TRUE}};
    for (const Step& s : steps) {
        view.layouts.clear();
        // Each step starts from the size the last one left: 400 x 300, then 401 x 301, then 400 x
        // 300 again.
        view.resize(view.width() + s.dw, view.height() + s.dh);
        QApplication::processEvents();
        // An unchanged size raises no request at all, so the flag in the 0, 0 row is not looked
        // at.
        const std::vector<BOOL> expected =
            (s.dw || s.dh) ? std::vector<BOOL>{s.allocate} : std::vector<BOOL>{};
        EXPECT_EQ(view.layouts, expected) << s.dw << "," << s.dh;
    }
}

TEST_F(ViewTest, LayoutShowsZoomAsPercentOfRealSizeAndTheDrawingScale)
{
    Show(0.5, 300, 200);
    frame.calls.clear();
    // The zoom box shows a point whatever the user's locale.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so text formatted through the C locale would differ. Where
    // this locale is not installed, the call changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    view.SetDrawingScale(1, 50);
    // Restored before the checks, so a failing one cannot leave the process in the other locale.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(view.GetDrawingScaleFactor(), 50.0);
    // A plot has 1016 units to the inch. On a 96 dpi screen, 1016 / 96 * 0.5 gives 5.2917, which
    // is 52917 hundredths of a percent and shows as 529.17%.
    const int hundredths = static_cast<int>(std::lround(1016.0 / view.logicalDpiX() * 0.5 * 100.0 * 100.0));
    EXPECT_EQ(frame.With("SetZoomText"), QStringList{QStringLiteral("SetZoomText %1.%2%")
                                                         .arg(hundredths / 100)
                                                         .arg(hundredths % 100, 2, 10, QLatin1Char('0'))});
    EXPECT_EQ(frame.With("UpdateScaleCombo"), QStringList{"UpdateScaleCombo 1 50"});
    // The zoomed page is larger than the window: both scroll bars, ranges to its far edges.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 1000 - view.viewport()->width());
    // The viewport's own height is used because the horizontal scroll bar takes some of the 200
    // pixels.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 500 - view.viewport()->height());
}

} // namespace
