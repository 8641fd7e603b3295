#include "AppFixture.h"

#include "app/RecentFileList.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "frame/FrameCommands.h"
#include "frame/WindowsDialog.h"
#include "markup/MarkupDefaults.h"
#include "support/RecordingPrompt.h"

#include <QComboBox>
#include <QPrinter>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>

#include <clocale>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

void SetWorkspace(const char* name, int value)
{
    qx::Profile().WriteProfileInt(kWorkspace, QString::fromLatin1(name), value);
}

template <class T> T* Element(CMainFrame* frame, int id)
{
    return frame->findChild<T*>(QString::number(id));
}

QStringList ItemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Starts the program in the classic or ribbon look with the frame at a size a user has.
void StartFrame(AppWorld& world, int ribbon, const QStringList& arguments = {})
{
    SetWorkspace("useribbon", ribbon);
    ASSERT_TRUE(world.Start(arguments));
    world.Frame()->resize(1024, 768);
    qx::test::WaitFor([] { return false; }, 50);
}

void SaveScreenshot(CMainFrame* frame, const char* name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        frame->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

} // namespace

// ---- layout ---------------------------------------------------------------------------------------

TEST(MainFrameLayout, ClassicLookHasTheBarsInTheirPlaces)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    StartFrame(world, 0, {plan});
    CMainFrame* frame = world.Frame();
    SaveScreenshot(frame, "classic.png");

    ASSERT_NE(frame->menuWidget(), nullptr);
    EXPECT_EQ(frame->menuWidget()->objectName(), QStringLiteral("59398"));
    // The top row reads Main, View, Utils; the Markup bar is below it.
    QToolBar* main = Element<QToolBar>(frame, ids::kToolbarMain);
    QToolBar* view = Element<QToolBar>(frame, ids::kToolbarView);
    QToolBar* utils = Element<QToolBar>(frame, ids::kToolbarUtils);
    QToolBar* markup = Element<QToolBar>(frame, ids::kToolbarMarkup);
    ASSERT_TRUE(main && view && utils && markup);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Main"));
    for (QToolBar* bar : {main, view, utils, markup})
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(main->y(), view->y());
    EXPECT_EQ(view->y(), utils->y());
    EXPECT_LT(main->x(), view->x());
    EXPECT_LT(view->x(), utils->x());
    EXPECT_GT(markup->y(), main->y());
    auto* zoom = Element<QComboBox>(frame, 33002);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(ItemTexts(zoom), CMainFrame::ZoomList());
    EXPECT_EQ(zoom->parent(), view);

    auto* elements = Element<QDockWidget>(frame, ids::kMarkupList);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->windowTitle(), QStringLiteral("Markup Elements"));
    EXPECT_EQ(frame->dockWidgetArea(elements), Qt::BottomDockWidgetArea);
    EXPECT_EQ(elements->allowedAreas(), Qt::BottomDockWidgetArea);
    auto* toolbox = Element<QDockWidget>(frame, ids::kToolBox);
    ASSERT_NE(toolbox, nullptr);
    EXPECT_EQ(frame->dockWidgetArea(toolbox), Qt::RightDockWidgetArea);
    EXPECT_FALSE(toolbox->features() & QDockWidget::DockWidgetClosable);

    // The project tree starts empty.
    auto* tree = Element<QTreeWidget>(frame, ids::kProjectTree);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Project Files"));
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("No files in project"));

    // The bar list: the seven toggles and the reset, nothing else; each toggle hides its bar.
    std::unique_ptr<QMenu> bars(frame->CreateBarListMenu(nullptr));
    QStringList texts;
    for (QAction* action : bars->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts,
              QStringList({"Main Toolbar", "Markup Element List", "Markup Toolbar", "Markup Toolbox",
                           "Shortcuts Bar", "Utils Toolbar", "View Toolbar", "Reset &User Interface"}));
    for (QAction* action : bars->actions()) {
        if (!action->isSeparator() && action->objectName() != QStringLiteral("32962"))
            EXPECT_TRUE(action->isEnabled() && action->isChecked()) << action->text().toStdString();
    }
    EXPECT_TRUE(frame->RunCommand(ids::kMainToolbar));
    EXPECT_TRUE(main->isHidden());
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Commands().Action(ids::kMainToolbar)->isChecked());
    EXPECT_TRUE(frame->RunCommand(ids::kMarkupList));
    EXPECT_TRUE(elements->isHidden());
    EXPECT_TRUE(frame->RunCommand(ids::kMainToolbar));
    EXPECT_FALSE(main->isHidden());

    // "Options..." opens the Options sheet, always enabled (its tests run it).
    EXPECT_TRUE(frame->Commands().Action(32786)->isEnabled());

    // Batch Convert is reachable from the File menu and always enabled.
    QAction* batch = frame->Commands().Action(32805);
    ASSERT_NE(batch, nullptr);
    frame->UpdateCommandUI();
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_TRUE(frame->menuBar()->actions().front()->menu()->actions().contains(batch));
}

TEST(MainFrameLayout, ShortcutsPagesFollowTheExplorerSettingAndSwitch)
{
    struct Case {
        int allowExplorer;
        bool noExplorerSwitch;
        QStringList pages;
    } const cases[] = {
        {0, false, {"Pages", "Project"}},
        {1, false, {"Explorer", "Pages", "Project"}},
        {1, true, {"Pages", "Project"}},
    };
    for (const Case& c : cases) {
        AppWorld world;
        theSettings.HideExplorer = 0;
        SetWorkspace("allowexplorer", c.allowExplorer);
        StartFrame(world, 0, c.noExplorerSwitch ? QStringList{QStringLiteral("-ne")} : QStringList{});
        auto* shortcuts = Element<QDockWidget>(world.Frame(), ids::kOutlookBar);
        ASSERT_NE(shortcuts, nullptr);
        EXPECT_EQ(shortcuts->windowTitle(), QStringLiteral("Shortcuts"));
        auto* pages = qobject_cast<QToolBox*>(shortcuts->widget());
        ASSERT_NE(pages, nullptr);
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->itemText(i);
        EXPECT_EQ(titles, c.pages) << c.allowExplorer << " " << c.noExplorerSwitch;
        EXPECT_EQ(theSettings.HideExplorer, c.pages.size() == 2 ? 1 : 0);
    }
}

TEST(MainFrameLayout, RibbonLookHasTheZoomBoxAndSliderInsteadOfThePageBox)
{
    AppWorld world;
    StartFrame(world, 1);
    CMainFrame* frame = world.Frame();
    SaveScreenshot(frame, "ribbon.png");
    ASSERT_NE(frame->menuWidget(), nullptr);
    EXPECT_EQ(frame->menuWidget()->objectName(), QStringLiteral("59398"));
    EXPECT_TRUE(frame->findChildren<QToolBar*>().isEmpty());
    EXPECT_EQ(Element<QComboBox>(frame, ids::kPageCombo), nullptr);
    auto* zoom = Element<QComboBox>(frame, ids::kZoomCombo);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(ItemTexts(zoom),
              QStringList({"800%", "600%", "400%", "200%", "100%", "75%", "50%", "25%", "10%"}));
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    auto* slider = Element<QSlider>(frame, ids::kZoomSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 800);
    EXPECT_EQ(frame->GetZoomSliderPos(), 100);

    // The slider follows a zoom text that begins with a number.
    frame->SetZoomText(QStringLiteral("150.00%"));
    EXPECT_EQ(frame->GetZoomSliderPos(), 150);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150.00%"));
    frame->SetZoomText(QStringLiteral("abc"));
    EXPECT_EQ(frame->GetZoomSliderPos(), 150);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("abc"));
    EXPECT_EQ(zoom->count(), 10);

    // No bar list on the client area, and nothing to right-click on the bars.
    EXPECT_EQ(static_cast<QMainWindow*>(frame)->createPopupMenu(), nullptr);
}

// ---- settings at the end of the run -----------------------------------------------------------------

TEST(MainFrameSettings, AreWrittenOnceWhenTheFrameGoesAndNotAfterAConfiguration)
{
    for (const bool configurationRead : {false, true}) {
        qx::test::TempProfile profile;
        theSettings.SaveOnExit = 1;
        auto frame = std::make_unique<CMainFrame>(nullptr);
        EXPECT_EQ(g_pMainFrame, frame.get());
        const QString graphics = QStringLiteral("Graphics");
        // Nothing is written while the frame lives.
        EXPECT_EQ(qx::Profile().GetProfileInt(graphics, QStringLiteral("thumbs"), -1), -1);
        EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("MDILoc"), -1), -1);
        if (configurationRead)
            theSettings.SaveOnExit = 0;
        theSettings.MDITabsOnTop = 0;
        theMarkupDefaults.TextHeight = 321;
        frame.reset();
        const int expected = configurationRead ? -1 : 0;
        EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("MDILoc"), -1), expected);
        EXPECT_EQ(qx::Profile().GetProfileInt(graphics, QStringLiteral("thumbs"), -1) != -1,
                  !configurationRead);
        EXPECT_EQ(qx::Profile().GetProfileInt(graphics, QStringLiteral("thumbsize"), -1) != -1,
                  !configurationRead);
        EXPECT_EQ(qx::Profile().GetProfileInt(kMarkupSection, QStringLiteral("TextHeight"), -1),
                  configurationRead ? -1 : 321);
        theSettings.SaveOnExit = 1;
        theSettings.MDITabsOnTop = 1;
    }
}

// ---- progress and Escape ----------------------------------------------------------------------------

TEST(MainFrameProgress, ShowsTheKindAndABoundedBarAndStopsOnEscape)
{
    AppWorld world;
    StartFrame(world, 0);
    CMainFrame* frame = world.Frame();
    EXPECT_EQ(&qx::Progress(), static_cast<qx::ProgressSink*>(frame));

    struct Kind {
        int kind;
        const char* text;
    } const kinds[] = {
        {0, "Loading file, press ESC to abort..."},
        {1, "Converting file"},
        {2, "Printing file..."},
        {3, ""},
    };
    for (const Kind& k : kinds) {
        frame->BeginProgress(100, k.kind);
        auto* message = Element<QLabel>(frame, ids::kPaneMessage);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QString::fromLatin1(k.text));
        auto* bar = Element<QProgressBar>(frame, ids::kProgressBar);
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->width(), 0);
        EXPECT_LE(bar->width(), 400);
        // The normal panes are gone while the progress shows.
        EXPECT_EQ(Element<QComboBox>(frame, ids::kScaleCombo), nullptr);
        EXPECT_TRUE(frame->SetProgress(40));
        EXPECT_EQ(bar->value(), 40);
        EXPECT_TRUE(frame->EndProgress());
        EXPECT_EQ(Element<QProgressBar>(frame, ids::kProgressBar), nullptr);
        EXPECT_NE(Element<QComboBox>(frame, ids::kScaleCombo), nullptr);
    }

    // A press before the operation began aborts nothing.
    QTest::keyClick(frame, Qt::Key_Escape);
    frame->BeginProgress(100, 1);
    EXPECT_TRUE(frame->SetProgress(10));
    // A press during it aborts it, until the next operation begins.
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_FALSE(frame->SetProgress(20));
    EXPECT_FALSE(frame->SetProgress(30));
    EXPECT_TRUE(frame->EndProgress());
    EXPECT_FALSE(frame->SetProgress(-1));
    frame->BeginProgress(100, 0);
    EXPECT_TRUE(frame->SetProgress(0));
    EXPECT_TRUE(frame->EndProgress());

    // A hidden frame shows nothing and ends nothing.
    frame->hide();
    frame->BeginProgress(100, 1);
    EXPECT_TRUE(frame->SetProgress(50));
    EXPECT_FALSE(frame->EndProgress());
}

TEST(MainFrameProgress, ATipShowingWhenTheBarIsRebuiltHidesNoPaneAfterIt)
{
    // A button's tip is still up when its command loads a file: the dialog it opened kept the
    // pointer's leaving from the button until the load had begun.
    AppWorld world;
    StartFrame(world, 0);
    CMainFrame* frame = world.Frame();
    const auto tip = [frame](const QString& text) {
        QStatusTipEvent event(text);
        QCoreApplication::sendEvent(frame, &event);
    };
    tip(QStringLiteral("Add a file as further pages"));
    frame->BeginProgress(100, 0);
    auto* bar = Element<QProgressBar>(frame, ids::kProgressBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisibleTo(frame));
    EXPECT_TRUE(Element<QLabel>(frame, ids::kPaneMessage)->isVisibleTo(frame));
    tip(QStringLiteral("Show the drawing larger"));
    EXPECT_TRUE(frame->EndProgress());
    tip(QString());
    for (int id : {ids::kPaneMessage, ids::kPaneX, ids::kPaneY}) {
        auto* pane = Element<QLabel>(frame, id);
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_TRUE(pane->isVisibleTo(frame)) << id;
    }
    // A tip over the rebuilt bar still takes the panes' place only while it shows.
    tip(QStringLiteral("Show the drawing smaller"));
    EXPECT_FALSE(Element<QLabel>(frame, ids::kPaneX)->isVisibleTo(frame));
    tip(QString());
    EXPECT_TRUE(Element<QLabel>(frame, ids::kPaneX)->isVisibleTo(frame));
}

TEST(MainFrameProgress, EscapeWaitingInTheQueueCancelsTheLoadThatTakesItIn)
{
    AppWorld world;
    StartFrame(world, 0);
    const QString big = world.dir.Write(QStringLiteral("big.plt"), qx::test::LongPlotBytes());
    const auto pressEscape = [&] { qx::test::PostEscape(world.Frame()); };
    // Counts the "Format Not Recognized." dialogs shown, closing each.
    theSettings.ShowUnknownFormatMessage = 1;
    int formatDialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"166" && w->isVisible()) {
                ++formatDialogs;
                w->findChild<QPushButton*>(QStringLiteral("1"))->click();
            }
    });
    closer.start(10);

    pressEscape();
    EXPECT_EQ(world.app->OpenDocumentFile(big), nullptr);
    EXPECT_TRUE(world.app->WasOpenCancelled());
    EXPECT_TRUE(world.WindowTitles().isEmpty());
    // Given up by the person, the file is not called unrecognised ...
    pressEscape();
    EXPECT_EQ(world.app->OpenFromUrl(big), nullptr);
    EXPECT_EQ(formatDialogs, 0);
    // ... nor dropped from the recent files.
    CRecentFileList* list = world.app->GetShortList();
    list->Add(big);
    pressEscape();
    EXPECT_TRUE(world.Frame()->RunCommand(ids::kRecentFirst));
    EXPECT_TRUE(world.WindowTitles().isEmpty());
    ASSERT_GT(list->GetSize(), 0);
    EXPECT_EQ((*list)[0], big);
    // The next load starts afresh.
    EXPECT_NE(world.app->OpenDocumentFile(big), nullptr);
    EXPECT_FALSE(world.app->WasOpenCancelled());
    EXPECT_EQ(world.WindowTitles(), QStringList({"big.plt"}));
    // A file that is no drawing still gets the dialog.
    const QString text = world.dir.Write(QStringLiteral("notes.txt"), "no drawing here");
    EXPECT_EQ(world.app->OpenFromUrl(text), nullptr);
    EXPECT_FALSE(world.app->WasOpenCancelled());
    EXPECT_EQ(formatDialogs, 1);
}

// ---- status panes and boxes ---------------------------------------------------------------------------

TEST(MainFrameStatus, CoordinatesPageAndScaleBoxesAndUser)
{
    AppWorld world;
    StartFrame(world, 0);
    CMainFrame* frame = world.Frame();
    auto* x = Element<QLabel>(frame, ids::kPaneX);
    auto* y = Element<QLabel>(frame, ids::kPaneY);
    ASSERT_TRUE(x && y);
    struct Case {
        int precision;
        const char* x;
        const char* y;
    } const cases[] = {{3, "X: 1.235", "Y: 2.000"}, {0, "X:  1", "Y:  2"}, {7, "X: 1.23", "Y: 2.00"}};
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases) {
            theSettings.CoordinatePrecision = c.precision;
            EXPECT_TRUE(frame->ShowCoordinates(1.23456, 2.0));
            EXPECT_EQ(x->text(), QString::fromLatin1(c.x)) << locale << " " << c.precision;
            EXPECT_EQ(y->text(), QString::fromLatin1(c.y)) << locale << " " << c.precision;
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
    theSettings.CoordinatePrecision = 2;

    auto* pages = Element<QComboBox>(frame, ids::kPageCombo);
    ASSERT_NE(pages, nullptr);
    frame->UpdatePageCombo(2, 5);
    EXPECT_EQ(ItemTexts(pages), QStringList({"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}));
    EXPECT_EQ(pages->currentText(), QStringLiteral("Page 3"));
    // The same count only moves the selection; the entries stay.
    int removed = 0;
    QObject::connect(pages->model(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    frame->UpdatePageCombo(4, 5);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(pages->currentIndex(), 4);

    auto* scales = Element<QComboBox>(frame, ids::kScaleCombo);
    ASSERT_NE(scales, nullptr);
    frame->UpdateScaleCombo(1, 50);
    EXPECT_EQ(scales->count(), theSettings.DrawingScaleCount);
    EXPECT_EQ(scales->currentText(), QStringLiteral("1 : 50"));
    frame->UpdateScaleCombo(7, 13);
    EXPECT_EQ(scales->currentIndex(), -1);

    // The zoom box belongs to the ribbon look; the classic look keeps its slider position at 0.
    frame->SetZoomText(QStringLiteral("150%"));
    EXPECT_EQ(frame->GetZoomSliderPos(), 0);

    auto* user = Element<QLabel>(frame, ids::kPaneUser);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral(" User: ") + theSettings.UserName);
    EXPECT_FALSE(theSettings.UserName.isEmpty());

    frame->SetStatusMessage(QStringLiteral("Measuring"));
    EXPECT_EQ(Element<QLabel>(frame, ids::kPaneMessage)->text(), QStringLiteral("Measuring"));
    frame->SetStatusMessage(QString());
    EXPECT_EQ(Element<QLabel>(frame, ids::kPaneMessage)->text(), QStringLiteral("Press F1 for Help"));

    // Document panes are enabled only while a document window is active.
    frame->UpdateCommandUI();
    EXPECT_FALSE(x->isEnabled());
    EXPECT_FALSE(pages->isEnabled());
    EXPECT_TRUE(user->isEnabled());
}

// The frame's boxes and posted commands reach the active view.
TEST(MainFrameStatus, PageBoxZoomBoxAndPostedCommandsReachTheView)
{
    AppWorld world;
    const QString plot = QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");
    StartFrame(world, 0, {plot});
    CMainFrame* frame = world.Frame();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);

    auto* pages = Element<QComboBox>(frame, ids::kPageCombo);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    pages->activated(2);
    EXPECT_EQ(view->GetCurrentPage(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);

    auto* zoom = frame->findChild<QComboBox*>(QStringLiteral("33002"));
    ASSERT_NE(zoom, nullptr);
    const double before = view->GetZoom();
    zoom->activated(3); // 200%
    const double twice = view->GetZoom();
    EXPECT_NE(twice, before);
    zoom->setEditText(QStringLiteral("100"));
    QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    EXPECT_NEAR(view->GetZoom() * 2, twice, twice * 1e-9);

    // A posted command runs after the current event, through the frame's table.
    const int snap = theSettings.SnapEnabled;
    frame->PostCommand(1277);
    EXPECT_EQ(theSettings.SnapEnabled, snap);
    ASSERT_TRUE(qx::test::WaitFor([&] { return theSettings.SnapEnabled != snap; }));
    frame->PostCommand(1277);
    ASSERT_TRUE(qx::test::WaitFor([&] { return theSettings.SnapEnabled == snap; }));

    // The markup tools and the orthogonal mode of the Markup bar reach the view and the defaults.
    EXPECT_TRUE(frame->RunCommand(32886));
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_TRUE(frame->RunCommand(32884));
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_MARKUPSELECT);
    const int ortho = theMarkupDefaults.Ortho;
    EXPECT_TRUE(frame->RunCommand(33059));
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->Commands().Action(33059)->isChecked(), ortho == 0);
    EXPECT_TRUE(frame->RunCommand(33059));
    EXPECT_EQ(theMarkupDefaults.Ortho, ortho);
    EXPECT_FALSE(frame->RunCommand(57643)) << "nothing to undo";
}

// ---- document windows -----------------------------------------------------------------------------------

TEST(MainFrameWindows, TabsWheelAndTheTabMenu)
{
    AppWorld world;
    SetWorkspace("MDILoc", 0);
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes(2000));
    const QString c = world.dir.Write(QStringLiteral("c.plt"), qx::test::PlotBytes(3000));
    StartFrame(world, 0, {a});
    CMainFrame* frame = world.Frame();
    QMdiArea* area = frame->GetMdiArea();
    ASSERT_EQ(frame->GetDocumentWindows().size(), 1u);
    EXPECT_TRUE(frame->GetDocumentWindows().front()->isMaximized());
    EXPECT_EQ(area->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(frame->RunCommand(ids::kTabsOnTop));
    EXPECT_EQ(area->tabPosition(), QTabWidget::North);
    EXPECT_EQ(theSettings.MDITabsOnTop, 1);
    EXPECT_TRUE(frame->RunCommand(ids::kTabsAtBottom));
    EXPECT_EQ(area->tabPosition(), QTabWidget::South);

    // Opened while a batch runs, a first window is not maximised.
    world.app->OnCloseAll();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetDocumentWindows().empty(); }));
    theSettings.SetBatchActive(1);
    area->setViewMode(QMdiArea::SubWindowView);
    ASSERT_NE(world.app->OpenDocumentFile(a), nullptr);
    EXPECT_FALSE(frame->GetDocumentWindows().front()->isMaximized());
    theSettings.SetBatchActive(0);
    frame->ApplyVisualManager(theSettings.GUILook);
    ASSERT_NE(world.app->OpenDocumentFile(b), nullptr);
    ASSERT_NE(world.app->OpenDocumentFile(c), nullptr);
    SaveScreenshot(frame, "tabs.png");

    // Shift and the wheel, either way, bring the next window.
    for (const int delta : {-120, 120}) {
        QMdiSubWindow* before = area->currentSubWindow();
        QWidget* target = frame->GetActiveView()->viewport();
        QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        EXPECT_NE(area->currentSubWindow(), before) << delta;
    }

    // "Close Document" closes the window of the tab that was right-clicked.
    EXPECT_FALSE(frame->Commands().State(ids::kCloseDocument).enabled);
    QTabBar* tabs = area->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    const QString clickedTitle = tabs->tabText(1);
    QContextMenuEvent click(QContextMenuEvent::Mouse, tabs->tabRect(1).center(),
                            tabs->mapToGlobal(tabs->tabRect(1).center()));
    QApplication::sendEvent(tabs, &click);
    auto* menu = frame->findChild<QMenu*>(QStringLiteral("210"));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, QStringList({"&Save As...", "&Close Document", "Tabs on &Top", "Tabs at &Bottom"}));
    menu->close();
    EXPECT_TRUE(frame->RunCommand(ids::kCloseDocument));
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetDocumentWindows().size() == 2; }));
    EXPECT_FALSE(world.WindowTitles().contains(clickedTitle));

    // The window list names the open windows.
    qx::frame::CWindowsDialog dialog(frame);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
}

// ---- next and previous file ---------------------------------------------------------------------------

TEST(MainFrameFolderStep, NextAndPreviousSkipWhatDoesNotOpenAndStopAtTheEnds)
{
    AppWorld world;
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    world.dir.Write(QStringLiteral("b.plt"), QByteArray(64, '\x01'));
    world.dir.Write(QStringLiteral("c.plt"), qx::test::PlotBytes(3000));
    world.dir.Write(QStringLiteral(".d.plt"), qx::test::PlotBytes(2000));
    StartFrame(world, 0, {a});
    CMainFrame* frame = world.Frame();
    const auto step = [&](int command) {
        EXPECT_TRUE(frame->RunCommand(command));
        qx::test::WaitFor([] { return false; }, 50);
        return world.WindowTitles();
    };
    EXPECT_EQ(step(ids::kPreviousFile), QStringList({"a.plt"}));
    EXPECT_EQ(step(ids::kNextFile), QStringList({"c.plt"}));
    // The hidden file is not a neighbour.
    EXPECT_EQ(step(ids::kNextFile), QStringList({"c.plt"}));
    EXPECT_EQ(step(ids::kPreviousFile), QStringList({"a.plt"}));
}

TEST(MainFrameFolderStep, NamesThatDifferOnlyInCaseAreTwoFiles)
{
    AppWorld world;
    const QString upper = world.dir.Write(QStringLiteral("A.plt"), qx::test::PlotBytes());
    world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes(3000));
    world.dir.Write(QStringLiteral("B.plt"), qx::test::PlotBytes(2000));
    StartFrame(world, 0, {upper});
    CMainFrame* frame = world.Frame();
    EXPECT_TRUE(frame->RunCommand(ids::kNextFile));
    EXPECT_EQ(world.WindowTitles(), QStringList({"a.plt"}));
    EXPECT_TRUE(frame->RunCommand(ids::kNextFile));
    EXPECT_EQ(world.WindowTitles(), QStringList({"B.plt"}));
    EXPECT_TRUE(frame->RunCommand(ids::kPreviousFile));
    EXPECT_TRUE(frame->RunCommand(ids::kPreviousFile));
    EXPECT_EQ(world.WindowTitles(), QStringList({"A.plt"}));
}

// ---- reset, recent files ----------------------------------------------------------------------------------

TEST(MainFrameCommands, ResetAsksForARestartAndARecentFileThatFailsLeavesTheList)
{
    AppWorld world;
    StartFrame(world, 0);
    CMainFrame* frame = world.Frame();
    qx::test::RecordingPrompt prompt;
    EXPECT_TRUE(frame->RunCommand(ids::kResetUi));
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("ResetGUI"), 0), 1);
    EXPECT_EQ(prompt.texts, QStringList({"You must now restart the application."}));

    const QString good = world.dir.Write(QStringLiteral("good.plt"), qx::test::PlotBytes());
    const QString gone = world.dir.File(QStringLiteral("gone.plt"));
    CRecentFileList* list = world.app->GetShortList();
    list->Add(good);
    list->Add(gone);
    EXPECT_TRUE(frame->RunCommand(ids::kRecentFirst));
    EXPECT_EQ((*list)[0], good);
    EXPECT_TRUE(world.WindowTitles().isEmpty());
    // The click is answered: the file is gone.
    EXPECT_EQ(prompt.texts.size(), 2);
    EXPECT_EQ(prompt.texts.last(), gone + QStringLiteral(": there is no such file."));
    EXPECT_TRUE(frame->RunCommand(ids::kRecentFirst));
    EXPECT_EQ(world.WindowTitles(), QStringList({"good.plt"}));
}

TEST(MainFrameCommands, CheckForUpdatesSaysWhatItNeedsAndWhatFailed)
{
    AppWorld world;
    StartFrame(world, 0);
    CMainFrame* frame = world.Frame();
    // Without a browser to hand the page to.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", world.dir.File(QStringLiteral("none")).toLocal8Bit());
    qx::test::RecordingPrompt prompt;
    const QString section = QStringLiteral("Workspace (Unicode)");
    struct Case {
        const char* url;
        const char* says;
    } const cases[] = {
        {nullptr, "\"UpdateURL\" in the [Workspace (Unicode)] section of "},
        {"https://updates.example.org/quorvex",
         "The update page https://updates.example.org/quorvex could not be opened"},
    };
    for (const Case& c : cases) {
        if (c.url)
            qx::Profile().WriteProfileString(section, QStringLiteral("UpdateURL"),
                                             QString::fromLatin1(c.url));
        prompt.texts.clear();
        EXPECT_TRUE(frame->RunCommand(ids::kCheckUpdates));
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts.front().contains(QLatin1String(c.says)))
            << prompt.texts.front().toStdString();
    }
    EXPECT_TRUE(prompt.texts.front().contains(QStringLiteral("no web browser")));
    qputenv("PATH", path);
}

TEST(MainFrameMarkup, ADocumentLinkOpensAPlotAndNeverRunsAScript)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    const QString next = world.dir.Write(QStringLiteral("next.plt"), qx::test::PlotBytes(2000));
    const QString marker = world.dir.File(QStringLiteral("ran"));
    const QString script =
        world.dir.Write(QStringLiteral("run.sh"), ("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    StartFrame(world, 0, {plan});
    CMainFrame* frame = world.Frame();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    qx::test::RecordingPrompt prompt;
    CQuorvexView* view = frame->GetActiveView();
    view->OnOpenLink(reinterpret_cast<const char16_t*>(next.utf16()));
    EXPECT_EQ(world.WindowTitles(), QStringList({"plan.plt", "next.plt"}));
    view->OnOpenLink(reinterpret_cast<const char16_t*>(script.utf16()));
    QApplication::processEvents();
    EXPECT_EQ(frame->GetDocumentWindows().size(), 2u);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(MainFramePrinter, StoredPaperReachesTheFirstPrintDialogAndTheChosenOneIsStoredAtExit)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    qx::print::AppPrinter() = {};
    ScopedEnv printer("QUORVEX_TEST_PRINTER", world.dir.File(QStringLiteral("printed.pdf")));
    const QString print = QStringLiteral("Print (Unicode)");
    qx::Profile().WriteProfileInt(print, QStringLiteral("Orientation"), 2);
    qx::Profile().WriteProfileInt(print, QStringLiteral("PaperSize"), 8); // A3
    theSettings.AutoRotate = 0;
    qx::Profile().WriteProfileInt(print, QStringLiteral("par"), 0);
    CMainFrame* frame = qx::test::StartClassicFrameWithPlot(world);
    ASSERT_NE(frame, nullptr);
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);

    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId size = QPageSize::Custom;
    CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
        orientation = dialog.GetPrinter().pageLayout().orientation();
        size = dialog.GetPrinter().pageLayout().pageSize().id();
        // The person turns the paper upright and takes A4.
        dialog.GetPrinter().setPageSize(QPageSize(QPageSize::A4));
        dialog.GetPrinter().setPageOrientation(QPageLayout::Portrait);
        return int(QDialog::Accepted);
    });
    view->OnFilePrint();
    CQXPrintDialog::SetRunner({});
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(size, QPageSize::A3);

    world.Stop();
    EXPECT_EQ(qx::Profile().GetProfileInt(print, QStringLiteral("Orientation"), -1), 1);
    EXPECT_EQ(qx::Profile().GetProfileInt(print, QStringLiteral("PaperSize"), -1), 9); // A4
    qx::print::AppPrinter() = {};
}
