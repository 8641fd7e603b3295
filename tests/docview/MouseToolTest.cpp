// The view's mouse tools driven with synthetic mouse and key events on the viewport: tool
// commands and cursors, pan, zoom window and realtime zoom, snapping, the measuring polyline, the
// context menus, the markup hand-over, full screen and the info bubble.
#include "docview/PaintedView.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "support/ScopedSetting.h"

#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <vector>

#include <gtest/gtest.h>

namespace {

using qx::test::DiagonalPlot;

class ToolView : public qx::test::PaintedView {
public:
    void ReportMeasurement(QPoint) override { ++reports; }
    // Tools whose commands belong to other parts of the view (markup, crop) are set directly.
    void SetTool(int tool) { m_nToolMode = tool; }
    int reports = 0;
};

class SettingsBackup : public qx::test::SettingsRestore {
public:
    SettingsBackup()
        : SettingsRestore{&theSettings.SnapEnabled, &theSettings.SnapModes,
                          &theSettings.SnapBoxSize, &theSettings.FilledZoomWindow,
                          &theSettings.SnapMarkup,  &theSettings.EditAfterCreate}
    {
    }
};

class MouseToolTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::ViewSettingsGuard guard;
    SettingsBackup snapSettings;
    qx::test::RecordingFrame frame;
    CQuorvexDoc doc;
    ToolView view;

    void SetUp() override
    {
        // Every repaint comes from the whole-page cache, so a pan or a band renders nothing.
        theSettings.MinimizeRedraws = 1;
        theSettings.OptimizedRedraw = 1;
        theSettings.MaxBitmapSize = 512;
        theSettings.BackColorIndex = 0;
    }

    void Show(const QByteArray& plot, double zoom, int width = 300, int height = 200)
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("p.plt"), plot)));
        view.SetDocument(&doc);
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(width, height);
        view.show();
        QApplication::processEvents();
        view.SetZoom(zoom);
        view.GetZoomHistory().Clear();
        view.Settle();
        // The first paint switched the zoom window on; the tests start without a tool.
        if (view.GetToolMode() == TOOLMODE_ZOOMWINDOW)
            view.OnCommand(ID_ZOOM_WINDOW);
    }

    QWidget* port() { return view.viewport(); }
    CAnnotate& Markup() { return *doc.GetAnnotate(); }
    int MarkupMode()
    {
        int mode = -1;
        Markup().GetMode(&mode);
        return mode;
    }
    // A markup rectangle whose corners lie on the two client points.
    void AddRectangle(QPoint a, QPoint b)
    {
        int x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
        view.ClientToDrawing(x1, y1, FALSE);
        view.ClientToDrawing(x2, y2, FALSE);
        ASSERT_TRUE(SUCCEEDED(
            Markup().AddElement(std::make_unique<CAnnotateElementRectangle>(x1, y1, x2, y2), TRUE, FALSE)));
    }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(port(), b, keys, p);
    }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(port(), b, {}, p); }
    void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, p, port()->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(port(), &move);
    }
    void Click(QPoint p) { QTest::mouseClick(port(), Qt::LeftButton, {}, p); }
    // A press in the markup's select mode starts the selection tracker's loop: the moves and the
    // release (at the last point, or where the press was) arrive while it runs.
    void TrackedDrag(QPoint start, const std::vector<QPoint>& moves, Qt::KeyboardModifiers keys = {})
    {
        QTimer::singleShot(0, [&] {
            for (QPoint p : moves)
                Move(p, Qt::LeftButton);
            Release(moves.empty() ? start : moves.back());
        });
        Press(start, Qt::LeftButton, keys);
    }
    // How far apart the two client points lie on the drawing.
    QPoint DrawingDistance(QPoint from, QPoint to)
    {
        int fx = from.x(), fy = from.y(), tx = to.x(), ty = to.y();
        view.ClientToDrawing(fx, fy, FALSE);
        view.ClientToDrawing(tx, ty, FALSE);
        return QPoint(tx - fx, ty - fy);
    }
    // A right click and the context menu the press leads to.
    QMenu* RightClick(QPoint p)
    {
        Press(p, Qt::RightButton);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, p, port()->mapToGlobal(p));
        QApplication::sendEvent(port(), &menu);
        Release(p, Qt::RightButton);
        return view.GetContextMenu();
    }
    QImage Grab()
    {
        QApplication::processEvents();
        return view.Grab();
    }
    int ScrollX() { return view.horizontalScrollBar()->value(); }
    int ScrollY() { return view.verticalScrollBar()->value(); }
};

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(MouseToolTest, ToolCommandsToggleWithTheirCursorsAndEndTheMarkupMode)
{
    Show(DiagonalPlot(4000, 4000), 0.2);
    Markup().SetTool(2);
    view.OnCommand(ID_QUERY);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_QUERY);
    EXPECT_EQ(view.GetToolCursorResource(), IDC_QUERY);
    ASSERT_TRUE(view.GetToolCursor());
    EXPECT_EQ(view.GetToolCursor()->hotSpot(), QPoint(7, 1));
    EXPECT_EQ(view.GetToolCursor()->bitmap().size(), QSize(32, 32));
    EXPECT_EQ(port()->cursor().hotSpot(), QPoint(7, 1));
    EXPECT_EQ(MarkupMode(), 0);
    Markup().SetTool(2);
    view.OnCommand(ID_QUERY);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_FALSE(view.GetToolCursor());
    EXPECT_EQ(port()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(MarkupMode(), 0);

    // Pan: the open hand, the closed hand while dragging, the open hand again.
    view.OnCommand(ID_PAN);
    EXPECT_EQ(view.GetToolCursorResource(), IDC_PAN);
    EXPECT_EQ(view.GetToolCursor()->hotSpot(), QPoint(17, 6));
    view.Settle();
    Press({200, 100});
    EXPECT_EQ(view.GetToolCursorResource(), IDC_PAN_DRAG);
    Move({150, 100}, Qt::LeftButton);
    EXPECT_EQ(ScrollX(), 50);
    // Far beyond the page's end the scroll position stops at it.
    Move({-5000, 100}, Qt::LeftButton);
    EXPECT_EQ(ScrollX(), 800 - port()->width());
    Release({-5000, 100});
    EXPECT_EQ(view.GetToolCursorResource(), IDC_PAN);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_PAN);
    Grab();
    EXPECT_EQ(view.renders, 0);
}

TEST_F(MouseToolTest, ZoomWindowBandInvertsAndZoomsOnlyOnABigEnoughBand)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    theSettings.FilledZoomWindow = 0;
    view.OnCommand(ID_ZOOM_WINDOW);
    const QImage before = Grab();
    const double zoom = view.GetZoom();

    // A thin band: the outline is black on the white page while it is dragged, and nothing
    // changes at the release.
    Press({100, 50});
    Move({105, 90}, Qt::LeftButton);
    const QImage dragging = Grab();
    EXPECT_EQ(dragging.pixel(100, 70), qRgb(0, 0, 0));
    EXPECT_EQ(dragging.pixel(102, 70), qRgb(255, 255, 255));
    Release({105, 90});
    EXPECT_EQ(view.GetZoom(), zoom);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    EXPECT_EQ(ScrollX(), 0);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_ZOOMWINDOW);
    EXPECT_EQ(Grab(), before);

    // Where the outline crosses the black diagonal it is white.
    int inkY = -1;
    for (int y = 0; y < 200 && inkY < 0; ++y)
        if (before.pixel(250, y) == qRgb(0, 0, 0))
            inkY = y;
    ASSERT_GE(inkY, 0);
    Press({250, 10});
    Move({254, 195}, Qt::LeftButton);
    EXPECT_EQ(Grab().pixel(250, inkY), qRgb(255, 255, 255));
    Release({254, 195});

    view.GetZoomHistory().Clear();
    const double cw = port()->width(), ch = port()->height();
    Press({50, 50});
    Move({90, 90}, Qt::LeftButton);
    Release({90, 90});
    EXPECT_EQ(view.GetZoomHistory().count, 1);
    const int w = static_cast<int>(41 / zoom);
    EXPECT_DOUBLE_EQ(view.GetZoom(), std::min(cw / w, ch / w));
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_ZOOMWINDOW);
}

TEST_F(MouseToolTest, FilledBandShowsItsColoursOnWhiteAndOnBlack)
{
    struct Case {
        int backIndex;
        QRgb inside;
    };
    for (const Case c : {Case{0, qRgb(199, 216, 248)}, Case{1, qRgb(56, 39, 7)}}) {
        theSettings.BackColorIndex = c.backIndex;
        if (!view.GetDocument())
            Show(DiagonalPlot(4000, 4000), 0.1);
        view.RedrawDrawing();
        theSettings.FilledZoomWindow = 1;
        if (view.GetToolMode() != TOOLMODE_ZOOMWINDOW)
            view.OnCommand(ID_ZOOM_WINDOW);
        const QImage before = Grab();
        Press({150, 20});
        Move({250, 150}, Qt::LeftButton);
        const QImage band = Grab();
        EXPECT_EQ(band.pixel(200, 100), c.inside) << c.backIndex;
        if (c.backIndex == 0)
            EXPECT_EQ(band.pixel(150, 100), qRgb(101, 114, 224));
        view.OnRButtonDown(0, QPoint(250, 150));
        EXPECT_EQ(Grab(), before) << c.backIndex;
        Release({250, 150});
    }
}

TEST_F(MouseToolTest, RealtimeZoomStepsUpAndDownWithinTheLimit)
{
    Show(DiagonalPlot(1000, 1000), 0.2);
    view.OnCommand(ID_REALTIME_ZOOM);
    Press({100, 100});
    Move({100, 90}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.2 * 1.2);
    Move({100, 95}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.2 * 1.2 * 0.8);
    for (int i = 0; i < 60; ++i)
        Move({100, 90 - i}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 32.7);
    Release({100, 30});
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_REALTIMEZOOM);
}

TEST_F(MouseToolTest, SnapMarkerAndMeasuredPointFollowTheSnapSwitch)
{
    theSettings.SnapEnabled = 1;
    theSettings.SnapModes = 7;
    theSettings.SnapBoxSize = 10;
    // A short line well inside the page: its end is the nearest geometry point.
    Show("IN;SP1;PU0,0;PD1999,1999;PU;PU400,900;PD1200,900;PU;SP0;", 0.1);
    view.OnCommand(ID_MEASURE_LINE);
    int ex = 1200, ey = 900;
    view.DrawingToClient(ex, ey, TRUE);
    const QPoint near(ex - 3, ey + 2);
    Move(near);
    ASSERT_TRUE(view.IsSnapMarkShown());
    EXPECT_EQ(view.GetSnapMark(), QPoint(ex, ey));
    const QImage marked = Grab();
    const QRgb blue = qRgb(0, 0, 255);
    for (const QPoint corner :
         {QPoint(ex - 5, ey - 5), QPoint(ex + 5, ey - 5), QPoint(ex + 5, ey + 5), QPoint(ex - 5, ey + 5)})
        EXPECT_EQ(marked.pixel(corner), blue) << corner.x() << "," << corner.y();
    Press(near);
    EXPECT_EQ(view.GetMeasurePoints()[0], (POINT{1200, 900}));
    Release(near);
    EXPECT_EQ(view.reports, 1);

    view.OnCommand(ID_ENABLE_SNAP);
    EXPECT_EQ(theSettings.SnapEnabled, 0);
    EXPECT_EQ(frame.With("PostCommand").join(','), "PostCommand 1277");
    Move(near);
    EXPECT_FALSE(view.IsSnapMarkShown());
    Press(near);
    int rx = near.x(), ry = near.y();
    view.ClientToPageUnits(rx, ry);
    EXPECT_EQ(view.GetMeasurePoints()[0], (POINT{rx, ry}));
    Release(near);
}

TEST_F(MouseToolTest, MeasuringPolylineKeepsItsCapacityAndEndsCleanly)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    const QImage before = Grab();
    view.OnCommand(ID_MEASURE_LENGTH);
    for (int i = 0; i < 200; ++i)
        Click({10 + i % 250, 20 + (i / 2) % 150});
    EXPECT_EQ(view.GetMeasurePointCount(), CQuorvexView::kMeasurePoints - 1);

    // Escape takes the red polyline off the screen.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.GetMeasurePointCount(), 0);
    EXPECT_EQ(Grab(), before);

    // Backspace with one fixed point leaves none; the next click starts over at one.
    Click({50, 50});
    Move({80, 80});
    EXPECT_EQ(Grab().pixel(65, 65), qRgb(255, 0, 0));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.GetMeasurePointCount(), 0);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.GetMeasurePointCount(), 0);
    Click({100, 60});
    EXPECT_EQ(view.GetMeasurePointCount(), 1);
    int x = 100, y = 60;
    view.ClientToPageUnits(x, y);
    EXPECT_EQ(view.GetMeasurePoints()[0], (POINT{x, y}));

    // Scrolling carries the figure along; the right button reports, erases and ends the tool.
    Move({150, 90});
    view.horizontalScrollBar()->setValue(30);
    Grab();
    frame.calls.clear();
    view.reports = 0;
    RightClick({150, 90});
    EXPECT_EQ(view.reports, 1);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(frame.With("SetStatusMessage").join(','), "SetStatusMessage ");
    view.horizontalScrollBar()->setValue(0);
    EXPECT_EQ(Grab(), before);
}

TEST_F(MouseToolTest, AnotherToolErasesAnUnfinishedMeasuringFigure)
{
    // Pan, the markup rectangle and the markup select tool.
    for (const unsigned other : {unsigned{ID_PAN}, 32886u, unsigned{ID_MARKUP_SELECT}}) {
        SCOPED_TRACE(other);
        Show(DiagonalPlot(4000, 4000), 0.1);
        const QImage before = Grab();
        view.OnCommand(ID_MEASURE_AREA);
        Click({50, 50});
        Click({150, 50});
        Move({100, 150});
        EXPECT_NE(Grab(), before);
        view.OnCommand(other);
        EXPECT_EQ(view.GetMeasurePointCount(), 0);
        EXPECT_EQ(Grab(), before);
        // Nor does the figure come back while the pointer moves on with the other tool.
        Move({120, 160});
        EXPECT_EQ(Grab(), before);
        view.OnCommand(other); // the tool off again for the next round
    }
}

TEST_F(MouseToolTest, ContextMenusFollowTheRightButton)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    view.OnCommand(ID_QUERY);
    QMenu* menu = RightClick({60, 60});
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(MarkupMode(), 0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "182");
    EXPECT_EQ(Texts(menu).join('|'),
              "Zoom Wind&ow|Zoom &All|Zoom &In\tNum +|Zoom &Out\tNum -|Pan|-|&Full Screen|Query|"
              "Measure Length|Measure Area|&Copy\tCtrl+C|-|&Options...");
    EXPECT_EQ(menu->actions().front()->data().toUInt(), ID_ZOOM_WINDOW);
    menu->actions().back()->trigger();
    EXPECT_EQ(frame.With("OnOptions").size(), 1);

    // A selected rectangle gets the fill items, a stamp does not.
    AddRectangle({40, 40}, {80, 80});
    Markup().SelectElementByIndex(0);
    menu = RightClick({60, 60});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "238");
    EXPECT_EQ(Texts(menu).join('|'),
              "&Properties...|Change Layer...|Bring to Front|Send to Back|Highlight Mode|-|&Outlined|"
              "&Solid|&Horizontal Hatch|&Vertical Hatch|&Cross Hatch|Diagonal Hatch|Diagonal Cross Hatch|-|"
              "&Delete|&Copy");
    const LOGFONTW font{};
    ASSERT_TRUE(SUCCEEDED(Markup().AddElement(
        std::make_unique<CAnnotateElementStamp>(0.0, 0.0, 0.0, 400.0, 200.0, 255, 0xFFFFFF, &font, u"OK"),
        TRUE, FALSE)));
    Markup().SelectElementByIndex(1);
    menu = RightClick({60, 60});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "237");
    EXPECT_EQ(Texts(menu).size(), 8);
    Markup().SelectElementByIndex(-1);
}

TEST_F(MouseToolTest, APolygonEndedByTheRightButtonShowsNoMenu)
{
    // Without the return to the select tool the polygon tool keeps drawing after the polygon.
    theSettings.EditAfterCreate = 0;
    theSettings.SnapEnabled = 0;
    Show(DiagonalPlot(4000, 4000), 0.1);
    view.OnCommand(32904);
    ASSERT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    Click({40, 40});
    Click({90, 40});
    Click({90, 90});
    EXPECT_EQ(RightClick({60, 60}), nullptr);
    int count = 0;
    Markup().GetElementCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(MarkupMode(), 2);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    QMenu* menu = RightClick({60, 60});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "182");
}

// What the window repaints of the viewport.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* port) { port->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

// The rubber lines and rectangles and the freehand strokes show while the gesture goes on.
TEST_F(MouseToolTest, MarkupFeedbackShowsWhileTheGestureGoesOn)
{
    theSettings.EditAfterCreate = 0;
    theSettings.SnapEnabled = 0;
    Show(DiagonalPlot(4000, 4000), 0.1);
    PaintRecorder recorder(port());
    struct Case {
        const char* tool;
        unsigned command;
        bool drag;
    };
    const Case cases[] = {
        {"rectangle", 32886, true},
        {"polyline", 33087, false},
        {"freehand", 32903, true},
    };
    const QPoint from(40, 40), to(120, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        view.OnCommand(c.command);
        c.drag ? Press(from) : Click(from);
        QApplication::processEvents();
        recorder.painted = QRegion();
        Move(to, c.drag ? Qt::LeftButton : Qt::NoButton);
        QApplication::processEvents();
        EXPECT_TRUE(recorder.painted.contains(from));
        EXPECT_TRUE(recorder.painted.contains(to));
        if (c.command == 32903) {
            // A freehand stroke shows in the markup's own colour, not inverted over the page.
            const QRgb middle = Grab().pixel((from + to) / 2);
            const COLORREF color = theMarkupDefaults.Color;
            EXPECT_EQ(QColor(middle), QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        }
        c.drag ? Release(to) : static_cast<void>(RightClick(to));
        view.OnCommand(c.command);
    }
}

// A finished gesture leaves none of its rubber lines or strokes over the page: the element shows
// as the page shows it when drawn afresh.
TEST_F(MouseToolTest, AFinishedMarkupGestureLeavesNoFeedbackOnThePage)
{
    theSettings.EditAfterCreate = 0;
    theSettings.SnapEnabled = 0;
    view.realMarkup = true;
    Show(DiagonalPlot(4000, 4000), 0.1);
    struct Case {
        const char* tool;
        unsigned command;
        std::function<void()> draw;
        int added = 1;
    };
    // Two segments of a polyline, and the rubber line of a third out to the pointer.
    const auto polyline = [&] {
        Click({40, 40});
        Move({90, 40});
        Click({90, 40});
        Move({90, 90});
    };
    const Case cases[] = {
        {"a polyline given up with Escape", 33087,
         [&] {
             polyline();
             QTest::keyClick(port(), Qt::Key_Escape);
         },
         0},
        {"a polyline ended by the right button", 33087,
         [&] {
             polyline();
             RightClick({90, 90});
         }},
        {"a freehand line", 32903,
         [&] {
             Press({40, 120});
             Move({60, 130}, Qt::LeftButton);
             Move({90, 140}, Qt::LeftButton);
             Release({90, 140});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const int before = [&] {
            int count = 0;
            Markup().GetElementCount(&count);
            return count;
        }();
        view.OnCommand(c.command);
        c.draw();
        int count = 0;
        Markup().GetElementCount(&count);
        EXPECT_EQ(count, before + c.added);
        const QImage shown = Grab();
        view.ClearFeedback();
        view.RedrawDrawing();
        EXPECT_TRUE(shown == Grab());
        if (view.GetToolMode() != TOOLMODE_NONE)
            view.OnCommand(c.command);
    }
}

TEST_F(MouseToolTest, MarkupDragMovesTheRectangleByTheDrawingDistanceOnATurnedView)
{
    theSettings.SnapEnabled = 0;
    Show(DiagonalPlot(4000, 2000), 0.1, 300, 300);
    view.OnCommand(ID_ROTATE_LEFT);
    // 200 x 400 pixels in a 300 x 300 window: centred across, scrolled down.
    view.verticalScrollBar()->setValue(20);
    QApplication::processEvents();
    ASSERT_EQ(ScrollY(), 20);
    AddRectangle({80, 100}, {120, 140});
    double l0 = 0, b0 = 0, r0 = 0, t0 = 0;
    Markup().GetElementBoundary(0, &l0, &b0, &r0, &t0);
    view.OnCommand(32884);
    ASSERT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);
    ASSERT_EQ(MarkupMode(), 1);

    const QPoint start(80, 110), end(110, 110);
    TrackedDrag(start, {{95, 110}, end});
    const QPoint moved = DrawingDistance(start, end);
    double l = 0, b = 0, r = 0, t = 0;
    Markup().GetElementBoundary(0, &l, &b, &r, &t);
    EXPECT_NEAR(l - l0, moved.x(), 1e-9);
    EXPECT_NEAR(r - r0, moved.x(), 1e-9);
    EXPECT_NEAR(b - b0, moved.y(), 1e-9);
    EXPECT_NEAR(t - t0, moved.y(), 1e-9);
    EXPECT_NE(moved.y(), 0) << "a quarter turn moves a horizontal drag vertically on the page";
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);
    int selected = 0;
    Markup().HasSelection(&selected);
    EXPECT_EQ(selected, 1);

    // With Shift a copy is dragged off; the select tool stays on for the next element.
    theSettings.EditAfterCreate = 1;
    TrackedDrag({110, 110}, {{110, 160}}, Qt::ShiftModifier);
    QApplication::processEvents();
    int count = 0;
    Markup().GetElementCount(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);
    EXPECT_EQ(MarkupMode(), 1);
}

// Snapping places new markup on the drawing; selecting and dragging an element follow the pointer
// itself, even where the press lies near a point the drawing would snap to.
TEST_F(MouseToolTest, SelectingBesideASnapPointMovesOnlyWithThePointer)
{
    theSettings.SnapEnabled = 1;
    theSettings.SnapModes = 7;
    theSettings.SnapBoxSize = 10;
    theSettings.SnapMarkup = 1;
    Show(DiagonalPlot(4001, 2001), 0.1, 500, 300);
    // The diagonal's midpoint, and a rectangle whose left side runs 3 pixels to its right.
    int midX = 2000, midY = 1000;
    view.DrawingToClient(midX, midY, TRUE);
    const QPoint edge(midX + 3, midY);
    AddRectangle({edge.x(), midY - 20}, {edge.x() + 40, midY + 20});
    double l0 = 0, b0 = 0, r0 = 0, t0 = 0;
    Markup().GetElementBoundary(0, &l0, &b0, &r0, &t0);
    int snappedX = edge.x(), snappedY = edge.y();
    view.ClientToDrawing(snappedX, snappedY, TRUE);
    ASSERT_EQ(QPoint(snappedX, snappedY), QPoint(2000, 1000)) << "the press lies within the snap box";
    view.OnCommand(32884);
    ASSERT_EQ(MarkupMode(), 1);

    // A click selects the rectangle and leaves it where it was.
    TrackedDrag(edge, {});
    int selected = 0;
    Markup().HasSelection(&selected);
    EXPECT_EQ(selected, 1);
    double l = 0, b = 0, r = 0, t = 0;
    Markup().GetElementBoundary(0, &l, &b, &r, &t);
    EXPECT_EQ(std::vector<double>({l, b, r, t}), std::vector<double>({l0, b0, r0, t0}));
    EXPECT_FALSE(Markup().CanUndo()) << "a click is no move to undo";

    // The press lies on the handle of the left side: a drag moves that side by the pointer's own
    // distance.
    const QPoint end = edge + QPoint(30, 0);
    TrackedDrag(edge, {end});
    Markup().GetElementBoundary(0, &l, &b, &r, &t);
    EXPECT_NEAR(l - l0, DrawingDistance(edge, end).x(), 1e-9);
    EXPECT_EQ(std::vector<double>({b, r, t}), std::vector<double>({b0, r0, t0}));
    ASSERT_TRUE(Markup().CanUndo());
    Markup().Undo();
    Markup().GetElementBoundary(0, &l, &b, &r, &t);
    EXPECT_EQ(std::vector<double>({l, b, r, t}), std::vector<double>({l0, b0, r0, t0}));
}

// Markup placed on the screen shows where it was placed, also on a page of another size than the
// first and on a page cut down by a crop.
TEST_F(MouseToolTest, MarkupShowsWhereItWasPlacedOnEveryPageSize)
{
    constexpr unsigned kDrawRectangle = 32886;
    theSettings.SnapEnabled = 0;
    theSettings.EditAfterCreate = 0;
    view.realMarkup = true;
    // The second page is 2000 units lower than the first.
    Show("IN;SP1;PU0,0;PD3999,2999;PG;PU0,0;PD1999,999;PU;SP0;", 0.1, 500, 400);
    struct Case {
        const char* page;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"the second page", [&] { view.OnCommand(ID_NEXT_PAGE); }},
        {"the first page cropped from the top",
         [&] {
             view.OnCommand(ID_PREVIOUS_PAGE);
             ASSERT_TRUE(SUCCEEDED(doc.CropPage(RECT{0, 2000, 4000, 0})));
             view.UpdateLayout(TRUE);
             view.RedrawDrawing();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        c.show();
        const QImage before = Grab();
        // Drawn with the rectangle tool, as a user draws it.
        const QPoint a(60, 40), b(100, 70);
        view.OnCommand(kDrawRectangle);
        Press(a);
        Move(b, Qt::LeftButton);
        Release(b);
        view.OnCommand(kDrawRectangle);
        const QImage after = Grab();
        QRect changed;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_LE((changed.center() - QRect(a, b).center()).manhattanLength(), 2)
            << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    }
}

TEST_F(MouseToolTest, EscapeLeavesFullScreenOnly)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(frame.With("PostCommand").isEmpty());
    frame.fullScreen = true;
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(frame.With("PostCommand").join(','), "PostCommand 32787");
}

TEST_F(MouseToolTest, InfoBubbleStaysNearWhereItAppeared)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    const QPoint at(100, 100);
    struct Case {
        int tool;
        int dx;
        bool stays;
    };
    for (const Case c : {Case{TOOLMODE_NONE, 30, true}, Case{TOOLMODE_NONE, 31, false},
                         Case{TOOLMODE_MEASURELINE, 80, true}}) {
        view.SetTool(c.tool);
        view.GetInfoBubble().Show(port()->mapToGlobal(at), QStringLiteral("1.00 mm"));
        Move(at + QPoint(c.dx, 0));
        EXPECT_EQ(view.GetInfoBubble().IsVisible(), c.stays) << c.tool << " " << c.dx;
        Move(at + QPoint(0, c.dx));
        EXPECT_EQ(view.GetInfoBubble().IsVisible(), c.stays) << c.tool << " " << c.dx;
    }
}

TEST_F(MouseToolTest, CropBandTakesTheDrawingUnderItOnATurnedView)
{
    Show(DiagonalPlot(4000, 2000), 0.1, 300, 300);
    view.OnCommand(ID_ROTATE_LEFT);
    view.OnCommand(ID_MIRROR);
    view.SetTool(TOOLMODE_CROP);
    const QPoint a(40, 60), b(120, 200);
    int ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    view.ClientToDrawing(ax, ay, FALSE);
    view.ClientToDrawing(bx, by, FALSE);
    Press(a);
    Move(b, Qt::LeftButton);
    Release(b);
    const RECT crop = view.GetCropSelection();
    EXPECT_EQ(crop.left, std::min(ax, bx));
    EXPECT_EQ(crop.right, std::max(ax, bx));
    EXPECT_EQ(crop.top, std::min(ay, by));
    EXPECT_EQ(crop.bottom, std::max(ay, by));
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
}

TEST_F(MouseToolTest, PrintRegionPrintsOnlyAWideAndHighBand)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    struct Case {
        QPoint end;
        bool printed;
    };
    for (const Case c : {Case{{40, 90}, false}, Case{{90, 90}, true}}) {
        frame.calls.clear();
        view.SetTool(TOOLMODE_PRINTREGION);
        Press({40, 40});
        Move(c.end, Qt::LeftButton);
        Release(c.end);
        EXPECT_EQ(frame.With("PostCommand 57607").size(), c.printed ? 1 : 0) << c.end.x();
        EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    }
}

TEST_F(MouseToolTest, MagnifierShowsTheDrawingRoundTheMouseWithItsCursor)
{
    Show(DiagonalPlot(4000, 4000), 0.1);
    QImage magnifier(60, 60, QImage::Format_RGB32);
    magnifier.fill(Qt::red);
    frame.magnifier = &magnifier;
    theSettings.MagnifierScaleRelative = 1;
    // The diagonal crosses the client area's column 250 at row 149.
    Move({250, 149});
    EXPECT_EQ(magnifier.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(qx::test::Inked(magnifier, 30, 30));
    EXPECT_EQ(frame.With("DrawMagnifierCrosshair").size(), 1);
    EXPECT_EQ(port()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(port()->cursor().bitmap().size(), QSize(32, 32));
    theSettings.MagnifierScaleRelative = 0;

    // The scale the menu commands set stays within what a magnifier shows.
    for (int i = 0; i < 20; ++i)
        view.OnCommand(ID_MAGNIFIER_ZOOM_IN);
    EXPECT_EQ(theSettings.MagnifierScale, 10.0);
    frame.magnifier = nullptr;
}

} // namespace
