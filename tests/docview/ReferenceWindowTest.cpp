// The reference window: its placement kept in the profile, the overview fitted into it and
// following the page the view turns to, panning the view by dragging (stopped only at the page's
// far edges), zooming to a right-button band and the history a long drag leaves.
#include "docview/PaintedView.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "docview/ReferenceWindow.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::test::DiagonalPlot;

class ReferenceWindowTest : public qx::test::PaintedViewTest {
protected:
    std::unique_ptr<CReferenceWindow> window;

    // A page of the given size in a 400 x 300 view at `zoom`, shown in a 200 x 200 window.
    void Show(int width, int height, double zoom) { Show(DiagonalPlot(width, height), zoom); }

    void Show(const QByteArray& plot, double zoom)
    {
        window = std::make_unique<CReferenceWindow>();
        ASSERT_TRUE(window->Create(nullptr));
        window->Show();
        frame.reference = window.get();
        Open(plot);
        Present(zoom, 400, 300);
        view.OnActivateView(true);
        window->SetView(&view);
        view.Grab();
        overview = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        view.shown.clear();
        view.GetZoomHistory().Clear();
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint p)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), QPointF(window->mapToGlobal(p)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    void TearDown() override { frame.reference = nullptr; }

    QImage overview;
};

TEST_F(ReferenceWindowTest, PlacementComesBackFromTheProfile)
{
    {
        CReferenceWindow first;
        ASSERT_TRUE(first.Create(nullptr));
        EXPECT_EQ(first.geometry(), QRect(100, 100, 200, 200));
        first.Show(); // a window never shown keeps no placement
        first.setGeometry(150, 120, 240, 180);
    }
    CReferenceWindow second;
    ASSERT_TRUE(second.Create(nullptr));
    EXPECT_EQ(second.geometry(), QRect(150, 120, 240, 180));
    EXPECT_EQ(second.windowTitle(), "Reference Window");
}

TEST_F(ReferenceWindowTest, ClosedViewLeavesTheWindow)
{
    Show(4000, 2000, 0.1);
    {
        qx::test::PaintedView second;
        second.SetDocument(&doc);
        second.OnActivateView(true);
        EXPECT_EQ(window->GetView(), &second);
    }
    EXPECT_EQ(window->GetView(), nullptr);
    // Without a view the window shows the background and ignores the mouse.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(50, 50));
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(window->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(100, 50), 0xFFFFFFFFu);
}

TEST_F(ReferenceWindowTest, LandscapePageFillsTheWidth)
{
    Show(4000, 2000, 0.1);
    EXPECT_EQ(window->GetOverviewZoom(), 0.05);
    // The diagonal crosses the middle of the 200 x 100 page; below the page only the background
    // shows, apart from the red visible-area outline.
    EXPECT_TRUE(qx::test::Inked(overview, 100, 50));
    for (int y = 102; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_NE(overview.pixel(x, y), 0xFF000000u) << x << "," << y;
    // The view's visible area (the whole window, 400 x 300 pixels at 0.1) is outlined in red.
    EXPECT_EQ(window->GetVisibleRect().right, 4000);
    EXPECT_EQ(overview.pixel(100, 1), 0xFFFF0000u);
}

TEST_F(ReferenceWindowTest, OverviewFollowsThePageTheViewTurnsTo)
{
    // Two square pages: the first crossed from lower left to upper right, the second from upper
    // left to lower right.
    Show("IN;SP1;PU0,0;PD3999,3999;PU;PG;SP1;PU0,3999;PD3999,0;PU;SP0;", 0.1);
    ASSERT_EQ(window->GetOverviewZoom(), 0.05);
    EXPECT_TRUE(qx::test::Inked(overview, 50, 150));
    EXPECT_FALSE(qx::test::Inked(overview, 50, 50));

    view.GoToPage(1);
    view.Grab();
    const QImage second = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(qx::test::Inked(second, 50, 50));
    EXPECT_FALSE(qx::test::Inked(second, 50, 150));
}

TEST_F(ReferenceWindowTest, DragStopsAtTheFarEdgesOnly)
{
    Show(4000, 4000, 0.1); // overview zoom 0.05
    const RECT visible = window->GetVisibleRect();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(199, 100));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(199, 100));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].rect.right, 4000);
    EXPECT_EQ(view.shown[0].rect.right - view.shown[0].rect.left, visible.right - visible.left + 1);
    EXPECT_FALSE(view.shown[0].fit);
    // Dragged past the left edge the area leaves the page.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(2, 100));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(2, 100));
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_LT(view.shown[1].rect.left, 0);
}

TEST_F(ReferenceWindowTest, RightButtonBandZoomsTheViewToIt)
{
    Show(4000, 4000, 0.1);
    ASSERT_EQ(window->GetOverviewZoom(), 0.05);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 10));
    Mouse(QEvent::MouseMove, Qt::RightButton, QPoint(50, 30));
    // The band is drawn inverted over the overview.
    const QImage banded = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(banded.pixel(30, 10), overview.pixel(30, 10));
    const QSize client = view.viewport()->size();
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(50, 30));
    ASSERT_EQ(view.shown.size(), 1u);
    const RECT r = view.shown[0].rect;
    EXPECT_EQ((QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom))),
              QRect(QPoint(200, 200), QPoint(1000, 600)));
    EXPECT_TRUE(view.shown[0].fit);
    EXPECT_EQ(view.GetZoom(), std::min(client.width() / 801.0, client.height() / 401.0));
}

TEST_F(ReferenceWindowTest, LongDragLeavesItsLastTenPositions)
{
    Show(20000, 20000, 0.1); // overview zoom 0.01
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 40));
    for (int i = 1; i <= 14; ++i)
        Mouse(QEvent::MouseMove, Qt::LeftButton, QPoint(40 + 5 * i, 40 + 3 * i));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(110, 82));
    ASSERT_EQ(view.shown.size(), 15u);
    ZOOMHISTORY& history = view.GetZoomHistory();
    ASSERT_EQ(history.count, 10);
    for (int i = 0; i < 10; ++i) {
        const auto& before = view.shown[5 + i];
        EXPECT_EQ(history.entries[i].scrollX, before.scrollX) << i;
        EXPECT_EQ(history.entries[i].scrollY, before.scrollY) << i;
    }
    // The view followed the pointer: its top-left corner is the last area's.
    EXPECT_EQ(view.horizontalScrollBar()->value(), static_cast<int>(view.shown.back().rect.left * 0.1));
}

} // namespace
