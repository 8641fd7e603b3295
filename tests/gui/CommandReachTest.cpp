// Every command within reach in the classic look: the menus with and without a document, the
// toolbars, the context menus and the keys, tried as a user tries them.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/FindText.h"
#include "docview/QuorvexView.h"
#include "docview/ViewCommands.h"
#include "frame/FrameCommands.h"
#include "frame/ToolBoxBarEx.h"
#include "frame/ToolboxTools.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/ui/MarkupListBar.h"
#include "support/ModalDialog.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include <set>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;

namespace {

int IdOf(const QAction* action)
{
    bool ok = false;
    const int id = action->objectName().toInt(&ok);
    return ok ? id : action->data().toInt();
}

// Every command id a menu offers, its submenus included.
void CollectMenu(const QMenu* menu, std::set<int>& ids)
{
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            CollectMenu(action->menu(), ids);
        else if (!action->isSeparator())
            ids.insert(IdOf(action));
    }
}

// A menu as a line per entry: "-" a separator, "> title" and its entries indented for a submenu,
// else the command id.
void DescribeMenu(const QMenu* menu, const QString& indent, QStringList& lines)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            lines << indent + QStringLiteral("-");
        else if (action->menu()) {
            lines << indent + QStringLiteral("> ") + action->text();
            DescribeMenu(action->menu(), indent + QStringLiteral("  "), lines);
        } else if (IdOf(action) != 0)
            lines << indent + QString::number(IdOf(action));
    }
}

QStringList DescribeMenuBar(CMainFrame* frame)
{
    QStringList lines;
    for (QAction* top : frame->menuBar()->actions()) {
        lines << top->text();
        DescribeMenu(top->menu(), QStringLiteral("  "), lines);
    }
    return lines;
}

QStringList Lines(const char* text)
{
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

CQuorvexView* OpenPlot(AppWorld& world, const QString& name, const QByteArray& bytes = qx::test::PlotBytes())
{
    const QString path = world.dir.Write(name, bytes);
    EXPECT_TRUE(world.app->OpenDocumentFile(path));
    qx::test::WaitFor([&] { return world.Frame()->GetActiveView() != nullptr; });
    qx::test::WaitFor([] { return false; }, 50);
    CQuorvexView* view = world.Frame()->GetActiveView();
    if (view)
        qx::test::WaitFor([view] { return view->m_bFirstPaintDone; });
    return view;
}

// The rectangle element added straight to the markup, selected.
void AddSelectedRectangle(CQuorvexView* view)
{
    CAnnotate* markup = view->GetDocument()->GetAnnotate();
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    ASSERT_TRUE(view->OnCommand(32886));
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(port, QPoint(160, 150));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(160, 150));
    int count = 0;
    markup->GetElementCount(&count);
    ASSERT_EQ(count, 1);
    markup->SelectElementByIndex(0);
}

} // namespace

// ---- reachability ---------------------------------------------------------------------------------

TEST(CommandReach, EveryCommandIsOnAMenuAToolbarAContextMenuOrAKey)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = OpenPlot(world, QStringLiteral("reach.plt"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 129; }));

    std::set<int> reached;
    for (QAction* top : frame->menuBar()->actions())
        CollectMenu(top->menu(), reached);
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            reached.insert(IdOf(action));
            // A button's drop-down (the recent files of Open, the print choices of Print).
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                button && button->menu())
                CollectMenu(button->menu(), reached);
        }
    }
    for (int id : frame->Commands().Ids())
        if (!frame->Commands().Action(id)->shortcut().isEmpty())
            reached.insert(id);
    // The toolbox: every tool sends the toolbox command, which runs the command of the tool's row.
    reached.insert(CToolBoxBarEx::kCommandId);
    for (const qx::frame::TOOLBOXTOOL& tool : qx::frame::ToolboxTools())
        if (tool.action == qx::frame::ToolboxAction::ViewTool ||
            tool.action == qx::frame::ToolboxAction::ViewCommand ||
            tool.action == qx::frame::ToolboxAction::PostToView ||
            tool.action == qx::frame::ToolboxAction::FrameCommand)
            reached.insert(static_cast<int>(tool.command));
    std::unique_ptr<QMenu> bars(frame->CreateBarListMenu(nullptr));
    CollectMenu(bars.get(), reached);
    std::unique_ptr<QMenu> tabs(frame->CreateTabMenu(frame->MDIGetActive(), nullptr));
    CollectMenu(tabs.get(), reached);
    std::unique_ptr<QMenu> list(frame->GetMarkupListBar()->CreateContextMenu(nullptr));
    CollectMenu(list.get(), reached);
    std::unique_ptr<QMenu> project(frame->CreateProjectMenu(nullptr));
    CollectMenu(project.get(), reached);
    // The view's menus: 182 without a selection, 238 with a fillable element selected.
    std::unique_ptr<QMenu> context(view->CreateContextMenu());
    ASSERT_TRUE(context);
    CollectMenu(context.get(), reached);
    AddSelectedRectangle(view);
    std::unique_ptr<QMenu> element(view->CreateContextMenu());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->objectName(), QStringLiteral("238"));
    CollectMenu(element.get(), reached);

    // Reached only from elsewhere: the ribbon's own controls and the ribbon-only commands, the
    // detail magnifier's menu and close box, the view's own keys, the Escape of full screen.
    const std::set<int> elsewhere = {
        // ribbon
        33105,
        33098,
        33099,
        33114,
        33107,
        33110,
        33064,
        33062,
        33061,
        33101,
        32977,
        33018,
        33019,
        33020,
        // the detail magnifier
        32817,
        32818,
        32819,
        32821,
        // the view's PgUp, PgDn, Ctrl+Home and Ctrl+End; Escape in full screen
        33072,
        33073,
        101,
        // the rows of the two-entry short recent list: no menu resource holds a place for them,
        // and the File menu and the Open button's drop-down show the whole recent-file list,
        // whose first entries are the same files
        33053,
        33054,
        33055,
        33056,
    };

    std::set<int> commands;
    for (int id : frame->Commands().Ids())
        commands.insert(id);
    for (const qx::docview::ViewCommand& row : qx::docview::ViewCommands())
        for (unsigned id = row.first; id <= row.last; ++id)
            commands.insert(static_cast<int>(id));
    for (int id : commands)
        EXPECT_TRUE(reached.count(id) || elsewhere.count(id)) << "command " << id << " is out of reach";
    // The written list holds nothing that is within reach after all.
    for (int id : elsewhere)
        EXPECT_FALSE(reached.count(id)) << "command " << id << " need not be on the list";
}

// ---- the two menus --------------------------------------------------------------------------------

TEST(CommandReach, MenuWithoutADocumentHoldsOnlyWhatNeedsNone)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    EXPECT_EQ(frame->GetMenuId(), 128);
    EXPECT_EQ(DescribeMenuBar(frame), Lines(R"(
&File
  57601
  32822
  -
  57605
  57606
  -
  32805
  32804
  -
  -
  57665
&View
  > &Toolbars and Docking Windows
    32835
    32982
    32891
    33026
    33030
    32836
    32848
    -
    32962
  -
  32787
&Tools
  32786
  33070
  32807
&Help
  32971
  32808
  -
  57664
)")) << DescribeMenuBar(frame).join(QStringLiteral("\n")).toStdString();
}

TEST(CommandReach, MenuWithADocumentLaysOutEveryCommand)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    ASSERT_NE(OpenPlot(world, QStringLiteral("menu.plt")), nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 129; }));
    EXPECT_EQ(DescribeMenuBar(frame), Lines(R"(
&File
  57601
  32822
  33035
  -
  32780
  33115
  32797
  32788
  > Overlay
    32968
    32969
    33085
  -
  57607
  57609
  32826
  33039
  -
  57612
  33034
  33065
  33069
  -
  57605
  57606
  -
  32805
  32804
  -
  -
  57665
&Edit
  57643
  -
  57637
  57634
  33104
  33037
  -
  32884
  32975
&View
  > &Toolbars and Docking Windows
    32835
    32982
    32891
    33026
    33030
    32836
    32848
    -
    32962
  -
  32787
  -
  32812
  32823
  -
  32774
  32773
  32785
  32777
  33063
  32775
  32776
  32928
  32828
  -
  32781
  32827
  32870
  32869
  -
  32779
  32825
  33032
  33033
  33028
  -
  32799
  32798
  33068
  -
  32806
  32803
&Markup
  32888
  32903
  32886
  32885
  32904
  32902
  32887
  32953
  32974
  32989
  33095
  33088
  33089
  33090
  33092
  33093
  33087
  -
  32884
  -
  32905
  > Line &Width
    33006
    33007
    33008
    33009
    33010
    33011
    33012
    33013
    33014
    33015
    33016
    -
    33017
    33100
  > Line &Style
    32945
    32946
    32947
    32948
    32949
  > &Fill
    32910
    32911
    32912
    32913
    32914
    32915
    32916
  32909
  33059
  -
  32907
  32900
  33074
  -
  > &Picture
    32919
    32920
    32921
  33108
&Tools
  32786
  33070
  32807
  -
  32959
  -
  32810
  33050
  -
  32960
  32961
  32997
  33083
  -
  33045
  -
  32956
  33076
  33077
  33113
&Window
  57650
  57651
  57652
  -
  32951
  32952
  -
  32935
  32936
  -
  110
&Help
  32971
  32808
  -
  57664
)")) << DescribeMenuBar(frame).join(QStringLiteral("\n")).toStdString();

    // Closing the last document brings the short menu back.
    for (CChildFrame* child : frame->GetDocumentWindows())
        child->close();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 128; }));
}

// ---- keys -----------------------------------------------------------------------------------------

TEST(CommandReach, KeysOfTheFrameWorkFromTheViewAndFromAPane)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = OpenPlot(world, QStringLiteral("keys.plt"));
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    auto* pages = frame->findChild<QListWidget*>(QString::number(ids::kPageList));
    ASSERT_NE(pages, nullptr);

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool fromPane;
        std::function<double()> measure;
        std::function<bool(double before, double after)> expect;
    };
    const auto zoom = [view] { return view->GetZoom(); };
    const auto rotation = [view] { return view->GetRotation(); };
    const auto tool = [view] { return double(view->GetToolMode()); };
    const auto snap = [] { return double(theSettings.SnapEnabled); };
    const auto ortho = [] { return double(theMarkupDefaults.Ortho); };
    const auto grew = [](double b, double a) { return a > b * 1.4 && a < b * 1.6; };
    const auto shrank = [](double b, double a) { return a < b / 1.4 && a > b / 1.6; };
    const auto toggled = [](double b, double a) { return (b == 0) != (a == 0); };
    const Case cases[] = {
        {"Num +", Qt::Key_Plus, Qt::KeypadModifier, false, zoom, grew},
        {"Num -", Qt::Key_Minus, Qt::KeypadModifier, false, zoom, shrank},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, false, rotation,
         [](double b, double a) { return a == b + 90 || a == b - 270; }},
        {"Ctrl+Shift+R", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, false, rotation,
         [](double b, double a) { return a == b - 90 || a == b + 270; }},
        // The first paint has switched the Zoom Window tool on; Ctrl+W switches it off and on.
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false, tool,
         [](double b, double a) { return int(b) == TOOLMODE_ZOOMWINDOW && int(a) == TOOLMODE_NONE; }},
        {"Ctrl+W again", Qt::Key_W, Qt::ControlModifier, false, tool,
         [](double, double a) { return int(a) == TOOLMODE_ZOOMWINDOW; }},
        {"F9", Qt::Key_F9, Qt::NoModifier, false, snap, toggled},
        {"F8", Qt::Key_F8, Qt::NoModifier, false, ortho, toggled},
        // Ctrl with the plus and minus keys, on the main block (plus is Shift+= there) or the pad.
        {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier, false, zoom, grew},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, false, zoom, shrank},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, false, zoom, grew},
        {"Ctrl+Num +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, false, zoom, grew},
        {"Ctrl+Num -", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, false, zoom, shrank},
        {"Num + from a pane", Qt::Key_Plus, Qt::KeypadModifier, true, zoom, grew},
        {"Ctrl+R from a pane", Qt::Key_R, Qt::ControlModifier, true, rotation,
         [](double b, double a) { return a == b + 90 || a == b - 270; }},
    };
    for (const Case& c : cases) {
        QWidget* target = c.fromPane ? static_cast<QWidget*>(pages) : port;
        target->setFocus();
        const double before = c.measure();
        QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.modifiers);
        qx::test::WaitFor([] { return false; }, 20);
        EXPECT_TRUE(c.expect(before, c.measure())) << c.name << ": " << before << " -> " << c.measure();
    }

    // The keypad keys as an X server delivers them: the shortcut matching sees them without
    // their keypad mark, so the press itself reaches the window, from the view or a pane.
    for (QWidget* target : {port, static_cast<QWidget*>(pages)}) {
        for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus}) {
            const double before = view->GetZoom();
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, key == Qt::Key_Plus ? "+" : "-");
            QApplication::sendEvent(target, &press);
            EXPECT_TRUE(key == Qt::Key_Plus ? grew(before, view->GetZoom()) : shrank(before, view->GetZoom()))
                << key << " " << before << " -> " << view->GetZoom();
        }
    }

    // Ctrl+A fits the page; the arrow keys scroll a quarter of an 803-pixel window.
    port->setFocus();
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    const double fitted = view->GetZoom();
    QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_GT(view->GetZoom(), fitted);
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fitted);
}

TEST(CommandReach, KeysForTheWindowAndTheDocumentWork)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    ASSERT_NE(OpenPlot(world, QStringLiteral("one.plt")), nullptr);
    CQuorvexView* view = OpenPlot(world, QStringLiteral("two.plt"));
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    port->setFocus();

    // F11 switches full screen on and off.
    QTest::keyClick(port, Qt::Key_F11);
    EXPECT_TRUE(qx::test::WaitFor([frame] { return frame->isFullScreen(); }, 2000));
    QTest::keyClick(port, Qt::Key_F11);
    EXPECT_TRUE(qx::test::WaitFor([frame] { return !frame->isFullScreen(); }, 2000));

    // Ctrl+F4 closes the active document, and only that one.
    ASSERT_EQ(frame->GetDocumentWindows().size(), 2);
    QTest::keyClick(port, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(qx::test::WaitFor([frame] { return frame->GetDocumentWindows().size() == 1; }, 5000));
    EXPECT_EQ(world.WindowTitles().join(u','), QStringLiteral("one.plt"));

    // Ctrl+Q ends the program, from the view as from a pane.
    CQuorvexView* left = frame->GetActiveView();
    ASSERT_NE(left, nullptr);
    QAbstractScrollArea* leftArea = left;
    leftArea->viewport()->setFocus();
    QTest::keyClick(leftArea->viewport(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(qx::test::WaitFor([frame] { return !frame->isVisible(); }, 5000));
}

TEST(CommandReach, ArrowKeysScrollByAQuarterOfTheWidthAndDeleteRemovesTheSelection)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = OpenPlot(world, QStringLiteral("arrows.plt"), qx::test::PlotBytes(40000));
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    // A window whose drawing area is 803 pixels wide, zoomed in so far that it scrolls both ways.
    view->SetZoomFactor(4);
    frame->MDIGetActive()->showNormal();
    for (int i = 0; i < 3 && port->width() != 803; ++i) {
        frame->MDIGetActive()->resize(frame->MDIGetActive()->width() + 803 - port->width(), 600);
        qx::test::WaitFor([] { return false; }, 50);
    }
    ASSERT_EQ(port->width(), 803);
    port->setFocus();
    struct Case {
        Qt::Key key;
        int dx;
        int dy;
    };
    const Case cases[] = {
        {Qt::Key_Right, 200, 0}, {Qt::Key_Down, 0, 200}, {Qt::Key_Left, -200, 0}, {Qt::Key_Up, 0, -200}};
    for (const Case& c : cases) {
        const int x = area->horizontalScrollBar()->value(), y = area->verticalScrollBar()->value();
        QTest::keyClick(port, c.key);
        EXPECT_EQ(area->horizontalScrollBar()->value() - x, c.dx) << c.key;
        EXPECT_EQ(area->verticalScrollBar()->value() - y, c.dy) << c.key;
    }

    // Delete removes the selected element, and only that.
    view->SetZoomFactor(0.5);
    CAnnotate* markup = view->GetDocument()->GetAnnotate();
    int count = -1;
    AddSelectedRectangle(view);
    markup->SelectElementByIndex(-1);
    QTest::keyClick(port, Qt::Key_Delete);
    markup->GetElementCount(&count);
    EXPECT_EQ(count, 1);
    markup->SelectElementByIndex(0);
    CAnnotateElement* element = nullptr;
    markup->GetElementAt(0, &element);
    ASSERT_NE(element, nullptr);
    const int id = element->GetId();
    QTest::keyClick(port, Qt::Key_Delete);
    markup->GetElementCount(&count);
    EXPECT_EQ(count, 0);

    // Undo is offered now, and Ctrl+Z brings the element back with its id; then nothing is left
    // to undo and Undo is greyed again.
    frame->UpdateCommandUI();
    QAction* undo = frame->Commands().Action(ID_UNDO_MARKUP);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    QTest::keyClick(port, Qt::Key_Z, Qt::ControlModifier);
    markup->GetElementCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(markup->FindElementIndex(id, nullptr), S_OK);
    frame->UpdateCommandUI();
    EXPECT_FALSE(undo->isEnabled());
}

// ---- tool cursors ---------------------------------------------------------------------------------

TEST(CommandReach, ToolCursorsComeFromTheApplicationsCursorTable)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CQuorvexView* view = OpenPlot(world, QStringLiteral("cursors.plt"));
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    struct Case {
        unsigned command;
        int cursor;
    };
    const Case cases[] = {
        {ID_ZOOM_WINDOW, 2},  {ID_REALTIME_ZOOM, 8},
        {33039, 16},          {ID_QUERY, 3},
        {ID_MEASURE_LINE, 4}, {ID_PAN, 6},
        {32888, 9},           {32887, 10},
        {32989, 11},          {32903, 12},
        {33095, 13},          {33088, 15},
        {33089, 17},          {57634, 1},
    };
    // Pan only works where there is something to move; the first paint's Zoom Window tool goes.
    view->SetZoomFactor(4);
    if (view->GetToolMode() == TOOLMODE_ZOOMWINDOW)
        ASSERT_TRUE(world.Frame()->RunCommand(ID_ZOOM_WINDOW));
    for (const Case& c : cases) {
        ASSERT_TRUE(world.Frame()->RunCommand(static_cast<int>(c.command))) << c.command;
        const QCursor& expected = world.app->GetCursor(c.cursor);
        const QCursor shown = port->cursor();
        EXPECT_EQ(shown.shape(), expected.shape()) << c.command;
        EXPECT_EQ(shown.hotSpot(), expected.hotSpot()) << c.command;
        if (expected.shape() == Qt::BitmapCursor) {
            EXPECT_EQ(shown.bitmap().toImage(), expected.bitmap().toImage()) << c.command;
        }
        // Given again, the tool ends (the area copy, last, stays).
        if (c.command != 57634) {
            world.Frame()->RunCommand(static_cast<int>(c.command));
            EXPECT_EQ(view->GetToolMode(), TOOLMODE_NONE) << c.command;
        }
    }
    // The table's pictures differ where the tools differ.
    EXPECT_NE(world.app->GetCursor(2).bitmap().toImage(), world.app->GetCursor(8).bitmap().toImage());
}

// ---- the menus as a user sees them ------------------------------------------------------------------

TEST(CommandReach, EachMenuOpensWholeBesideTheDocument)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    ASSERT_NE(OpenPlot(world, QStringLiteral("look.plt")), nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 129; }));
    const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR");
    const std::function<void(QMenu*, const QString&)> open = [&](QMenu* menu, const QString& name) {
        menu->popup(frame->mapToGlobal(QPoint(40, 40)));
        qx::test::WaitFor([] { return false; }, 30);
        ASSERT_TRUE(menu->isVisible()) << name.toStdString();
        // Every entry has a text and the menu is wide enough for all of them.
        EXPECT_GE(menu->width(), menu->sizeHint().width()) << name.toStdString();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                EXPECT_FALSE(action->text().trimmed().isEmpty()) << name.toStdString() << " " << IdOf(action);
            }
        }
        if (!folder.isEmpty()) {
            QImage shot = frame->grab().toImage();
            QPainter painter(&shot);
            painter.drawPixmap(frame->mapFromGlobal(menu->pos()), menu->grab());
            painter.end();
            shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/menu-") + name +
                      QStringLiteral(".png"));
        }
        for (QAction* action : menu->actions())
            if (action->menu())
                open(action->menu(), name + u'-' + QString(action->text()).remove(u'&').replace(u' ', u'_'));
        menu->hide();
    };
    for (QAction* top : frame->menuBar()->actions())
        open(top->menu(), QString(top->text()).remove(u'&'));
}

TEST(CommandReach, CtrlFOpensFindTextFromTheViewAndFromThePagesPane)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrame(world), nullptr);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = OpenPlot(world, QStringLiteral("labels.plt"),
                                  "IN;SP1;PU0,0;PD1000,1000;PU;PA100,100;LBDoor\x03;SP0;");
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    // The Pages pane as a user reaches it: its button in the shortcuts bar shows it.
    auto* pages = frame->findChild<QListWidget*>(QString::number(ids::kPageList));
    ASSERT_NE(pages, nullptr);
    auto* shortcuts = frame->findChild<QToolBox*>(QStringLiteral("Shortcuts"));
    ASSERT_NE(shortcuts, nullptr);
    shortcuts->setCurrentWidget(pages);
    ASSERT_TRUE(qx::test::WaitFor([&] { return pages->isVisible(); }));
    for (QWidget* target : {area->viewport(), static_cast<QWidget*>(pages)}) {
        // The closed dialog leaves no window active offscreen; a user is back in the frame.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        target->setFocus();
        // The view's page takes the keyboard for the view around it.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == target || focus == target->focusProxy() || focus == target->parentWidget());
        // The states follow the document on the next idle pass, as a user's first key finds them.
        frame->UpdateCommandUI();
        // Set only now: waiting for the frame runs the event loop, which would look for the
        // dialog before the key is pressed.
        QStringList found;
        qx::test::WhenShown<CFindText>([&found](CFindText& dialog) {
            for (QListWidget* list : dialog.findChildren<QListWidget*>())
                for (int i = 0; i < list->count(); ++i)
                    found << list->item(i)->text();
            dialog.reject();
        });
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(found, QStringList{QStringLiteral("Door")}) << target->objectName().toStdString();
    }
}
