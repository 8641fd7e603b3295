/*
 * Drives the magnifier window through a running application: mouse moves over the view fill its
 * picture, and the tests read pixels back to see where a plotted line landed. Other tests cover
 * its placement in the profile, its visibility along with the main frame, and its context menu.
 * The scale settings are global and are set after the start; the next mouse move draws with them.
 * The window pointer belongs to one run of the application, so it is fetched again after each
 * start.
 */
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/ChildFrame.h"
#include "frame/DetailMagnifier.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

const QString kSection = QStringLiteral("Magnifier");

// A square page with one vertical line through its middle.
QByteArray LinePlot()
{
    return "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU2000,0;PD2000,4000;PU;SP0;";
}

// Returns the magnifier window, which may still be hidden, or null when the application fails to
// start. The fixed frame size and the short wait give the view a settled layout before client
// coordinates are computed.
CDetailMagnifier* StartWithMagnifier(AppWorld& world, const QStringList& arguments)
{
    if (!world.Start(arguments))
        return nullptr;
    world.Frame()->resize(1024, 768);
    WaitFor([] { return false; }, 50);
    return world.Frame()->GetMagnifierWindow();
}

void MoveMouse(CQuorvexView* view, QPoint at)
{
    // The event is sent straight to the viewport and handled before sendEvent returns, so callers
    // can read the picture at once. `at` is in viewport pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
}

// Columns of a picture row whose pixel stands out from the row's background (its last pixel).
std::vector<int> MarkedColumns(const QImage& picture, int row)
{
    // The last pixel must itself be empty: a line running through it would turn the whole test of
    // the row around.
    const QRgb background = picture.pixel(picture.width() - 1, row);
    std::vector<int> columns;
    // Only a grey difference above 60 counts: on a white background of 255 a pixel is marked from
    // 194 down, so faint smoothing at a line's edge is ignored.
    for (int x = 0; x < picture.width(); ++x)
        if (std::abs(qGray(picture.pixel(x, row)) - qGray(background)) > 60)
            columns.push_back(x);
    return columns;
}

// An empty list fails, so a line that was not drawn can't pass. Every marked column must lie
// within 2 pixels: for 100 that is 98 to 102, and one stray mark elsewhere in the row fails it
// too.
bool AllNear(const std::vector<int>& columns, int expected)
{
    if (columns.empty())
        return false;
    for (int x : columns)
        if (std::abs(x - expected) > 2)
            return false;
    return true;
}

} // namespace

TEST(DetailMagnifier, ShowsTheDrawingAroundTheMouseMagnifiedWithACross)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("line.plt"), LinePlot());
    CDetailMagnifier* magnifier = StartWithMagnifier(world, {plan});
    ASSERT_NE(magnifier, nullptr);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(magnifier->isVisible());
    // Hidden, it gets no picture and the view draws nothing.
    EXPECT_EQ(frame->GetDetailMagnifier(), nullptr);

    ASSERT_TRUE(frame->RunCommand(ids::kMagnifier));
    ASSERT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->windowTitle(), QStringLiteral("Detail Magnifier"));
    // Once the window is shown, the frame hands out its picture; while it was hidden the same call
    // gave null.
    ASSERT_EQ(frame->GetDetailMagnifier(), magnifier->GetPicture());

    // Twice the view's zoom: a step of the mouse moves the picture twice as far.
    theSettings.MagnifierScaleRelative = 1;
    theSettings.MagnifierScale = 2.0;
    int lineX = 2000, lineY = 2000;
    // Converts in place: from here on lineX and lineY are viewport pixels of the plot's centre, no
    // longer plot units.
    view->DrawingToClient(lineX, lineY, TRUE);
    // A reference, not a copy: each mouse move below changes what it shows.
    const QImage& picture = *magnifier->GetPicture();
    const int cx = picture.width() / 2, cy = picture.height() / 2;
    // Keeps row 10 more than 30 pixels above the middle, so the cross drawn there doesn't add
    // marks to the row being measured.
    ASSERT_GT(cy, 40);

    MoveMouse(view, QPoint(lineX, lineY));
    EXPECT_TRUE(AllNear(MarkedColumns(picture, 10), cx)) << "the line under the mouse is in the middle";

    MoveMouse(view, QPoint(lineX + 20, lineY));
    EXPECT_TRUE(AllNear(MarkedColumns(picture, 10), cx - 40))
        << "the line moved left by twice the mouse step";
    // The cross marks the mouse position, where the drawing is empty.
    const QRgb background = picture.pixel(picture.width() - 1, 10);
    // With the mouse 20 pixels off the line, the line is 40 pixels left of the middle, so marks 8
    // pixels from the middle can only be the cross. At 30 pixels to the right its arm has ended.
    EXPECT_NE(picture.pixel(cx + 8, cy), background);
    EXPECT_NE(picture.pixel(cx, cy - 8), background);
    EXPECT_EQ(picture.pixel(cx + 30, cy), background);

    // Scaled to the drawing's natural size the line sits where the magnifier's own resolution puts it.
    theSettings.MagnifierScaleRelative = 0;
    MoveMouse(view, QPoint(lineX + 20, lineY));
    // s is picture pixels per plot unit, at 1016 plot units to the inch. Dividing the mouse step
    // by the view's zoom turns it into plot units. At 96 dpi and a zoom of 0.1, 20 pixels are 200
    // units, s is about 0.189, and the line moves 38 pixels left after rounding.
    const double s = 2.0 * magnifier->GetDpi() / 1016.0;
    const int expected = cx - static_cast<int>(20 / view->GetZoom() * s + 0.5);
    EXPECT_TRUE(AllNear(MarkedColumns(picture, 10), expected)) << expected;
    magnifier->grab().save(QStringLiteral("/tmp/magnifier-picture.png"));
}

TEST(DetailMagnifier, ShowsNothingOfADrawingThatLeftTheFront)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("line.plt"), LinePlot());
    // This plot has lines only along two edges, with none through the middle.
    const QString blank =
        world.dir.Write(QStringLiteral("blank.plt"), "IN;SP1;PU0,0;PD4000,0,4000,4000;PU;SP0;");
    // The plan comes last in the arguments, so it is the active window after the start; an
    // assertion below confirms it.
    CDetailMagnifier* magnifier = StartWithMagnifier(world, {blank, plan});
    ASSERT_NE(magnifier, nullptr);
    CMainFrame* frame = world.Frame();
    ASSERT_TRUE(frame->RunCommand(ids::kMagnifier));
    theSettings.MagnifierScaleRelative = 1;
    theSettings.MagnifierScale = 2.0;
    const QImage& picture = *magnifier->GetPicture();
    // A snapshot taken before any mouse move, as `picture` itself will change. Both later checks
    // compare against it pixel by pixel.
    const QImage empty = picture.copy();
    ASSERT_EQ(empty.pixel(0, 0), empty.pixel(empty.width() - 1, empty.height() - 1));

    // The plan's line under the mouse, as a user leaves it before turning to another drawing.
    const auto showLine = [&] {
        // Looks up the active view on each call, so the plan must be in front whenever this is
        // used.
        CQuorvexView* view = frame->GetActiveView();
        int x = 2000, y = 2000;
        view->DrawingToClient(x, y, TRUE);
        MoveMouse(view, QPoint(x, y));
        return !MarkedColumns(picture, 10).empty();
    };
    CChildFrame* planWindow = frame->MDIGetActive();
    ASSERT_EQ(planWindow->GetDocument()->GetTitle(), QStringLiteral("line.plt"));
    ASSERT_TRUE(showLine());

    // Another drawing comes to the front by its tab; the plan's last one is closed.
    const QList<QMdiSubWindow*> windows = frame->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    QTabBar* tabs = frame->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Picks the other one of two tabs: with the plan at index 0 the comparison gives 1, with the
    // plan at 1 it gives 0. This relies on the tabs standing in the order of the window list.
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(static_cast<int>(windows.indexOf(planWindow) == 0)).center());
    ASSERT_NE(frame->MDIGetActive(), planWindow);
    EXPECT_EQ(picture, empty) << "the plan is no longer in front";

    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(static_cast<int>(windows.indexOf(planWindow))).center());
    ASSERT_EQ(frame->MDIGetActive(), planWindow);
    // The picture must hold the line again before closing; otherwise the last comparison would
    // pass on the picture emptied by the tab change.
    ASSERT_TRUE(showLine());
    ASSERT_TRUE(frame->RunCommand(32788)); // Close All
    ASSERT_TRUE(WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    EXPECT_EQ(picture, empty) << "no drawing is open";
}

TEST(DetailMagnifier, PlacementIsRestoredPulledOnScreenAndStoredBack)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect work = screen->availableGeometry();
    // The furthest left edge allowed, which keeps a strip 32 pixels wide on the screen.
    const int limitX = screen->geometry().width() - 32;
    // Stored values are edges relative to the work area, while QRect takes a position and a size:
    // left 70 and right 330 give a width of 260, top 50 and bottom 250 a height of 200. In the
    // last case the left edge is pulled back to limitX and the width of 200 is kept.
    struct Case {
        std::vector<int> stored; // Status, Top, Left, Bottom, Right; none when empty
        QRect expected;
    } const cases[] = {
        {{}, QRect(100, 100, 300, 300)},
        {{1, 50, 70, 250, 330}, QRect(70 + work.left(), 50 + work.top(), 260, 200)},
        // One missing value drops the whole placement.
        {{1, 50, -1, 250, 330}, QRect(100, 100, 300, 300)},
        {{1, 50, limitX + 500, 250, limitX + 700}, QRect(limitX, 50 + work.top(), 200, 200)},
    };
    for (const Case& c : cases) {
        AppWorld world;
        const char* const names[] = {"Status", "Top", "Left", "Bottom", "Right"};
        // Written before the start, because the placement is read while the application comes up.
        // The first case writes nothing and gets the default place.
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            qx::Profile().WriteProfileInt(kSection, QString::fromLatin1(names[i]), c.stored[i]);
        CDetailMagnifier* magnifier = StartWithMagnifier(world, {});
        ASSERT_NE(magnifier, nullptr);
        EXPECT_EQ(magnifier->geometry(), c.expected) << c.stored.size();
    }

    // A window never shown keeps no placement: the next start places it beside the main window.
    {
        AppWorld world;
        ASSERT_NE(StartWithMagnifier(world, {}), nullptr);
        world.Stop();
        EXPECT_EQ(qx::Profile().GetProfileInt(kSection, QStringLiteral("Left"), -1), -1);
    }

    // A moved window is stored relative to the work area and comes back there.
    AppWorld world;
    CDetailMagnifier* magnifier = StartWithMagnifier(world, {});
    ASSERT_NE(magnifier, nullptr);
    // The window has to be shown once, or stopping would store no placement.
    world.Frame()->ShowDetailMagnifier();
    magnifier->setGeometry(QRect(work.left() + 120, work.top() + 80, 200, 150));
    world.Stop();
    const qx::ProfileStore& profile = qx::Profile();
    EXPECT_EQ(profile.GetProfileInt(kSection, QStringLiteral("Status"), -1), 1);
    EXPECT_EQ(profile.GetProfileInt(kSection, QStringLiteral("Left"), -1), 120);
    EXPECT_EQ(profile.GetProfileInt(kSection, QStringLiteral("Top"), -1), 80);
    // Right and Bottom are left + width and top + height, 120 + 200 and 80 + 150, one more than
    // QRect::right() and bottom() would give.
    EXPECT_EQ(profile.GetProfileInt(kSection, QStringLiteral("Right"), -1), 320);
    EXPECT_EQ(profile.GetProfileInt(kSection, QStringLiteral("Bottom"), -1), 230);
    // Starting the same world again keeps its profile, so this run reads what the last one stored.
    magnifier = StartWithMagnifier(world, {});
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(magnifier->geometry(), QRect(work.left() + 120, work.top() + 80, 200, 150));
}

TEST(DetailMagnifier, SwitchShowsItAndCloseOnlyHidesIt)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // The -dw switch shows the magnifier at startup, without the menu command.
    CDetailMagnifier* magnifier = StartWithMagnifier(world, {QStringLiteral("-dw"), plan});
    ASSERT_NE(magnifier, nullptr);
    CMainFrame* frame = world.Frame();
    EXPECT_TRUE(frame->IsMagnifierVisible());
    EXPECT_TRUE(magnifier->isVisible());
    magnifier->setGeometry(QRect(140, 130, 250, 220));

    magnifier->close();
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_FALSE(frame->IsMagnifierVisible());
    EXPECT_EQ(frame->GetMagnifierWindow(), magnifier) << "closing keeps the window";

    ASSERT_TRUE(frame->RunCommand(ids::kMagnifier));
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->geometry(), QRect(140, 130, 250, 220));

    // Minimising the frame takes the magnifier along; restoring brings it back.
    frame->showMinimized();
    // The result of the wait is not used; the check after it reports a timeout.
    WaitFor([&] { return !magnifier->isVisible(); }, 2000);
    EXPECT_FALSE(magnifier->isVisible());
    frame->showNormal();
    WaitFor([&] { return magnifier->isVisible(); }, 2000);
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_TRUE(frame->IsMagnifierVisible());
}

TEST(DetailMagnifier, ContextMenuZoomsTheMagnification)
{
    AppWorld world;
    CDetailMagnifier* magnifier = StartWithMagnifier(world, {});
    ASSERT_NE(magnifier, nullptr);
    theSettings.MagnifierScale = 2.0;
    ASSERT_TRUE(world.Frame()->ShowDetailMagnifier());

    // Opens the menu from the keyboard and picks an entry.
    QStringList texts;
    const auto pick = [&](unsigned id) {
        // Queued before the menu is opened: the event sent below does not return until the menu
        // closes, so the choice has to be made from inside the menu's own event loop.
        QTimer::singleShot(0, [&texts, id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            texts.clear();
            for (QAction* action : menu->actions())
                texts << action->text();
            // Menu entries are found by object name, which is the command id in decimal.
            if (QAction* action = menu->findChild<QAction*>(QString::number(id)))
                action->trigger();
            // Closes the menu even when no entry matched, as sendEvent would otherwise never
            // return.
            menu->close();
        });
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QCoreApplication::sendEvent(magnifier, &request);
    };
    // Steps build on each other: zooming in multiplies the scale by 1.5 and zooming out divides by
    // it, so 2 goes to 3, 4.5, 6.75 and back to 4.5, and Default returns to 2 from there.
    struct Step {
        unsigned id;
        double scale;
    } const steps[] = {
        {CDetailMagnifier::kZoomIn, 3.0},  {CDetailMagnifier::kZoomIn, 4.5},
        {CDetailMagnifier::kZoomIn, 6.75}, {CDetailMagnifier::kZoomOut, 4.5},
        {CDetailMagnifier::kDefault, 2.0},
    };
    for (const Step& step : steps) {
        pick(step.id);
        EXPECT_DOUBLE_EQ(theSettings.MagnifierScale, step.scale) << step.id;
    }
    EXPECT_EQ(texts, (QStringList{"Zoom In", "Zoom Out", "Default"}));
}
