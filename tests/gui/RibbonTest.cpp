// The ribbon of the main frame: what it holds, the application menu, key tips, the quick access
// toolbar, colour buttons, drop-downs, tooltips, the page list, a narrow frame and the recent files.
#include "AppFixture.h"

#include "app/RecentFileList.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"
#include "frame/RibbonApplicationMenu.h"
#include "frame/RibbonBar.h"
#include "frame/RibbonButton.h"
#include "frame/RibbonListButton.h"
#include "frame/RibbonPanel.h"
#include "frame/SplashWnd.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "util/controls/ColorButton.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <QWindow>

#include <gtest/gtest.h>

using qx::frame::CRibbonBar;
using qx::frame::CRibbonButton;
using qx::test::AppWorld;

namespace {

// Pictures are written only when QX_SCREENSHOT_DIR is set, and the folder has to exist already.
// The result of saving is not looked at, so a picture never decides a test.
void SaveShot(QWidget* widget, const char* name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

// `look` is 1 for the ribbon and 0 for the classic toolbars. The ASSERTs leave only this function,
// so a caller that goes on to use the frame has to check for itself what it got.
void StartRibbon(AppWorld& world, const QStringList& arguments = {}, int look = 1)
{
    // Written before Start(), because the frame is built in the look the profile names at that
    // moment.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), look);
    ASSERT_TRUE(world.Start(arguments));
    world.Frame()->resize(1024, 768);
    // The view of a file named on the command line may come after Start() has returned. Without
    // arguments there is no view to wait for.
    if (!arguments.isEmpty())
        ASSERT_TRUE(qx::test::WaitFor([&] { return world.Frame()->GetActiveView() != nullptr; }));
    // Tests read whether a button is enabled right after this call, so the states are brought up
    // to date for the document just opened.
    world.Frame()->UpdateCommandUI();
}

// The ribbon look on a small plot: the frame, its ribbon and the plot's view.
void StartOnAPlot(AppWorld& world, CMainFrame*& frame, CRibbonBar*& ribbon, CQuorvexView*& view)
{
    // A failed ASSERT returns from here to the test, which would then run on with null pointers.
    // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
    StartRibbon(world, {world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes(40000))});
    frame = world.Frame();
    ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
}

// Expected texts are taken from the application's own table, so the checks hold for whatever
// language it has loaded. The application has to be started first.
QString Translated(int group, int number)
{
    return theSettings.GetTranslatedString(group, number);
}

// The command numbers of a category's panels in order, separators and hidden elements left out.
std::vector<unsigned> Walk(const CRibbonBar& ribbon, int category)
{
    // `category` counts from 0 and is not checked. Each element carries its command number as its
    // object name, and a name that is no number would come out as 0.
    std::vector<unsigned> ids;
    for (const qx::frame::CRibbonPanel* panel : ribbon.GetCategories()[category]->GetPanels())
        for (const QWidget* element : panel->GetElements())
            ids.push_back(element->objectName().toUInt());
    return ids;
}

// The ids of a menu's entries; a heading reads "label", a separator 0.
QStringList Entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("0") : action->objectName());
    return entries;
}

// Closes the drop-down menu that a click opens, so that the click returns.
void CloseNextPopup()
{
    // A click on a drop-down button runs the menu in a nested event loop and returns only when the
    // menu closes. The timer fires inside that loop every 20 ms and closes the menu, so it must be
    // started before the click. It ends only after it has closed a menu, so call this only when
    // one is sure to open.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->close();
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

// The three lists are compared with Walk() as whole sequences, so an element that is moved, added
// or dropped fails the test as well as one with a wrong number.
const std::vector<unsigned> kCategory1 = {
    57601, 32797, 32952, 32951, 32780, 32956, 33077, 33113, 33076, 57609, 57607, 33039, 32826, 57605, 32820,
    32776, 32774, 32773, 32785, 32777, 33063, 32781, 32827, 32870, 32869, 32779, 32775, 32828, 32928, 33028,
    33105, 32967, 32824, 33050, 32809, 32823, 32812, 57634, 33037, 57636, 32959, 33080, 32798, 32799, 33068};
const std::vector<unsigned> kCategory2 = {
    32889, 32900, 32977, 33044, 32923, 33102, 32884, 57643, 32909, 32917, 32954, 32955, 33104, 57637,
    33098, 33099, 32890, 32950, 32908, 32903, 32888, 32886, 32885, 32904, 33087, 32887, 32974, 32989,
    32919, 32902, 32953, 33074, 33095, 33092, 33093, 33096, 33097, 33088, 33089, 33090, 32907, 33052};
const std::vector<unsigned> kCategory3 = {32804, 32805, 32806, 32803, 33064, 33061, 33062, 33107, 33114,
                                          33115, 33110, 33070, 32968, 32969, 33085, 32786, 32808};

} // namespace

TEST(Ribbon, HoldsTheCategoriesPanelsAndElementsInOrder)
{
    AppWorld world;
    StartRibbon(world);
    CMainFrame* frame = world.Frame();
    CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(frame->menuWidget(), ribbon);
    EXPECT_EQ(ribbon->objectName(), QStringLiteral("59398"));
    frame->resize(1600, 900);
    qx::test::WaitFor([] { return false; }, 50);
    SaveShot(frame, "ribbon-frame.png");

    ASSERT_EQ(ribbon->GetTabBar()->count(), 3);
    ASSERT_EQ(ribbon->GetCategories().size(), 3u);
    const std::vector<unsigned>* expected[] = {&kCategory1, &kCategory2, &kCategory3};
    // These are text numbers within the group of the category, where number 0 is the title of the
    // tab. For the second panel of the second category, c = 1 and p = 1 give group 52, number 5.
    const int panelLabels[3][5] = {{1, 7, 15, 19, 21}, {1, 5, 11, 22, 25}, {1, 5, 8, 11, 13}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(ribbon->GetTabBar()->tabText(c), Translated(51 + c, 0));
        const auto& panels = ribbon->GetCategories()[static_cast<size_t>(c)]->GetPanels();
        // Checked with ASSERT because the loop below indexes five panels without looking at the
        // size.
        ASSERT_EQ(panels.size(), 5u);
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(panels[static_cast<size_t>(p)]->GetTitle(), Translated(51 + c, panelLabels[c][p]));
        EXPECT_EQ(Walk(*ribbon, c), *expected[c]) << "category " << c + 1;
    }

    // The hidden snap elements are found, never shown.
    for (unsigned id : {32960u, 32961u, 32997u}) {
        // Walk() leaves these elements out, so they are looked up by their number.
        QWidget* hidden = ribbon->FindByCommand(id);
        ASSERT_NE(hidden, nullptr) << id;
        for (int c = 0; c < 3; ++c) {
            // A widget on a page that is not current is invisible anyway, so each tab is brought
            // to the front before the check means anything.
            ribbon->GetTabBar()->setCurrentIndex(c);
            EXPECT_FALSE(hidden->isVisible()) << id;
        }
    }
    // The page combo and the colour buttons are found by number.
    EXPECT_NE(ribbon->Find<QComboBox>(33080), nullptr);
    EXPECT_EQ(ribbon->Find<QComboBox>(33080)->width(), 54);
    EXPECT_FALSE(ribbon->Find<QComboBox>(33080)->isEditable());
    EXPECT_NE(ribbon->Find<qx::util::CColorButton>(33098), nullptr);
    EXPECT_NE(ribbon->Find<qx::util::CColorButton>(33099), nullptr);
    // Keep this after the checks on the ribbon: when the menu widget is no QMenuBar,
    // QMainWindow::menuBar() creates an empty one and puts it in the ribbon's place.
    EXPECT_EQ(frame->menuBar()->actions().size(), 0);
    EXPECT_TRUE(frame->findChildren<QToolBar*>().isEmpty());
}

TEST(Ribbon, ApplicationMenuHoldsTheFileCommandsTheirDropDownsAndTheBottomButtons)
{
    AppWorld world;
    StartRibbon(world);
    CRibbonBar* ribbon = world.Frame()->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    QToolButton* button = ribbon->GetApplicationButton();
    EXPECT_EQ(button->size(), QSize(45, 45));
    EXPECT_EQ(button->iconSize(), QSize(26, 26));
    EXPECT_EQ(static_cast<CRibbonButton*>(button)->GetToolTipText(), Translated(50, 0));

    QTest::mouseClick(button, Qt::LeftButton);
    qx::frame::CRibbonApplicationMenu* menu = ribbon->GetApplicationMenu();
    ASSERT_TRUE(qx::test::WaitFor([&] { return menu->isVisible(); }, 2000));
    SaveShot(menu, "ribbon-application-menu.png");

    // The buttons with their drop-downs' commands, headings and separators left out.
    QList<unsigned> commands;
    QMenu* open = nullptr;
    QMenu* saveAs = nullptr;
    // Each button's number is followed by those of its own drop-down: 57601 comes first, then
    // 32822, 33035 and 32797 from its menu, then the next button, 32780. The two zeros in the
    // expected list are buttons without a command, each followed by what its menu holds.
    for (CRibbonButton* entry : menu->GetButtons()) {
        commands << entry->GetID();
        if (entry->GetID() == 57601)
            open = entry->menu();
        if (entry->GetID() == 32780)
            saveAs = entry->menu();
        if (entry->menu())
            for (QAction* action : entry->menu()->actions())
                if (!action->isSeparator() && action->objectName() != QStringLiteral("label"))
                    commands << action->objectName().toUInt();
    }
    EXPECT_EQ(commands,
              QList<unsigned>({57601, 32822, 33035, 32797, 32780, 33115, 57607, 57609, 57606, 57605, 32826,
                               0,     32804, 32805, 33070, 33110, 0,     57612, 33034, 33069, 33065, 57602}));
    QList<unsigned> bottom;
    for (CRibbonButton* entry : menu->GetBottomButtons())
        bottom << entry->GetID();
    EXPECT_EQ(bottom, QList<unsigned>({32786, 57664, 57665}));
    // Both pointers stay null unless the loop met the two buttons and they had menus, so this
    // guards the lines below.
    ASSERT_TRUE(open && saveAs);
    EXPECT_EQ(Entries(open), QStringList({"label", "32822", "33035", "32797"}));
    EXPECT_EQ(open->actions().front()->text(), Translated(50, 8));
    EXPECT_EQ(Entries(saveAs), QStringList({"label", "33115"}));
    EXPECT_EQ(saveAs->actions().front()->text(), Translated(50, 31));
    auto* recent = menu->GetRecentFiles();
    EXPECT_EQ(recent->width(), 300);
    ASSERT_NE(recent->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(recent->findChild<QLabel*>()->text(), Translated(50, 24));

    // The two buttons without a command only open their drop-downs.
    std::vector<unsigned> ran;
    // The runner takes the place of running the command: a click only notes its number, and an
    // empty list proves that no command was sent.
    ribbon->SetRunner([&](unsigned id) { ran.push_back(id); });
    for (CRibbonButton* entry : menu->GetButtons()) {
        if (entry->GetID() != 0)
            continue;
        EXPECT_EQ(entry->popupMode(), QToolButton::InstantPopup);
        // Has to come before the click, which does not return while the drop-down is open.
        CloseNextPopup();
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    EXPECT_TRUE(ran.empty());
    menu->close();
}

TEST(Ribbon, WithoutInterfaceTextsTheSameElementsShowKeyTipsOnAlt)
{
    AppWorld world;
    StartRibbon(world);
    CMainFrame* frame = world.Frame();
    // The second argument is where a ribbon gets its texts, by group and number. This one answers
    // everything with an empty string, as if no interface texts had been loaded.
    CRibbonBar empty(frame, [](int, int) { return QString(); });
    std::vector<unsigned> all, allEmpty;
    for (const auto& e : frame->GetRibbonBar()->GetElements())
        all.push_back(e.id);
    for (const auto& e : empty.GetElements())
        allEmpty.push_back(e.id);
    // Numbers and order both have to match, so a missing text may not drop or move an element.
    EXPECT_EQ(allEmpty, all);
    for (const auto& e : empty.GetElements())
        if (auto* button = qobject_cast<CRibbonButton*>(e.widget))
            EXPECT_TRUE(button->GetLabel().isEmpty() && button->text().isEmpty()) << e.id;
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(empty.GetTabBar()->tabText(c).isEmpty());

    // This ribbon is not the frame's menu widget, so no layout gives it a size or shows it; both
    // are done by hand.
    empty.resize(1000, empty.sizeHint().height());
    empty.show();
    std::vector<unsigned> ran;
    empty.SetRunner([&](unsigned id) { ran.push_back(id); });
    EXPECT_FALSE(empty.AreKeyTipsShown());
    QTest::keyClick(&empty, Qt::Key_Alt);
    ASSERT_TRUE(empty.AreKeyTipsShown());
    QStringList tips;
    for (QLabel* tip : empty.findChildren<QLabel*>(QStringLiteral("keytip")))
        tips << tip->text();
    // The labels are compared in the order in which the ribbon holds them as children. F occurs
    // twice, so a key alone does not always name one tip.
    EXPECT_EQ(tips, QStringList({"F", "W", "F", "H", "A"}));
    SaveShot(&empty, "ribbon-keytips.png");
    // W belongs to a single tip, so the key is enough: it runs command 110 and puts the tips away
    // in the same step.
    QTest::keyClick(&empty, Qt::Key_W);
    EXPECT_EQ(ran, std::vector<unsigned>({110}));
    EXPECT_FALSE(empty.AreKeyTipsShown());
    // Alt twice hides them again.
    QTest::keyClick(&empty, Qt::Key_Alt);
    QTest::keyClick(&empty, Qt::Key_Alt);
    EXPECT_FALSE(empty.AreKeyTipsShown());
}

TEST(Ribbon, QuickAccessToolbarAndColourButtons)
{
    AppWorld world;
    StartRibbon(world);
    CMainFrame* frame = world.Frame();
    CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    std::vector<unsigned> quick;
    for (CRibbonButton* button : ribbon->GetQuickAccessButtons())
        quick.push_back(button->GetID());
    EXPECT_EQ(quick, std::vector<unsigned>({57601, 57607, 57609}));
    std::vector<unsigned> ran;
    // The real command 57601 opens a file dialog, which would hold up the test. With a recorder in
    // place the click only leaves its number.
    ribbon->SetRunner([&](unsigned id) { ran.push_back(id); });
    QTest::mouseClick(ribbon->GetQuickAccessButtons().front(), Qt::LeftButton);
    EXPECT_EQ(ran, std::vector<unsigned>({57601}));

    // Panel (52, 5): its second group is the two colour buttons, the gallery and two menu buttons.
    const auto& elements = ribbon->GetCategories()[1]->GetPanels()[1]->GetElements();
    // The size is unsigned, so with fewer than five elements size() - 5 would wrap round to a huge
    // index. The check has to end the test before the loop starts.
    ASSERT_GE(elements.size(), 5u);
    QStringList last;
    for (size_t i = elements.size() - 5; i < elements.size(); ++i)
        last << elements[i]->objectName();
    EXPECT_EQ(last, QStringList({"33098", "33099", "32890", "32950", "32908"}));
    EXPECT_NE(qobject_cast<qx::util::CColorButton*>(elements[elements.size() - 5]), nullptr);
    EXPECT_NE(qobject_cast<qx::util::CColorButton*>(elements[elements.size() - 4]), nullptr);
    // Their palettes show colour boxes of 17 x 17.
    for (const unsigned id : {33098u, 33099u}) {
        QMenu* palette = ribbon->Find<qx::util::CColorButton>(id)->GetPaletteMenu();
        // popup() returns at once, unlike exec(), so the boxes can be examined while the palette
        // is open. It is hidden again before the next button's turn.
        palette->popup(QPoint(0, 0));
        auto* box = palette->findChild<QToolButton*>(QStringLiteral("color0"));
        ASSERT_NE(box, nullptr) << id;
        EXPECT_EQ(box->iconSize(), QSize(17, 17)) << id;
        // value(0) gives an invalid size when the icon has no picture, so the comparison fails
        // cleanly where at(0) would go out of range.
        EXPECT_EQ(box->icon().availableSizes().value(0), QSize(17, 17)) << id;
        palette->hide();
    }

    // Red as built; the markup colours once the frame sets them.
    CRibbonBar fresh(frame, [](int, int) { return QString(); });
    EXPECT_EQ(fresh.Find<qx::util::CColorButton>(33098)->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(fresh.Find<qx::util::CColorButton>(33099)->GetColor(), RGB(255, 0, 0));
    // A colour has red in its lowest byte, so 65280, which is 255 * 256, is pure green. It differs
    // from the red that the buttons are built with, so the update can be seen.
    theMarkupDefaults.Color = 65280;
    theMarkupDefaults.FillColor = RGB(0, 0, 255);
    // Changing the defaults does not repaint anything here by itself; this call carries both
    // colours to the buttons of the frame's ribbon.
    frame->UpdateColorButtons();
    EXPECT_EQ(ribbon->Find<qx::util::CColorButton>(33098)->GetColor(), 65280u);
    EXPECT_EQ(ribbon->Find<qx::util::CColorButton>(33099)->GetColor(), RGB(0, 0, 255));
}

TEST(Ribbon, DropDownsOpenTheirMenusAndSplitButtonsRunTheirCommand)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // The view mode button is disabled without a document, and a disabled button would ignore the
    // click below.
    StartRibbon(world, {plan});
    CRibbonBar* ribbon = world.Frame()->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    std::vector<unsigned> ran;
    ribbon->SetRunner([&](unsigned id) { ran.push_back(id); });

    auto* viewMode = ribbon->Find<CRibbonButton>(33105);
    ASSERT_NE(viewMode, nullptr);
    ASSERT_TRUE(viewMode->isEnabled());
    // With InstantPopup the whole button opens the menu, so a click on it may not send a command.
    // The flag shows that the menu did open, the empty list that nothing was run.
    EXPECT_EQ(viewMode->popupMode(), QToolButton::InstantPopup);
    QStringList texts;
    for (QAction* action : viewMode->menu()->actions())
        texts << action->objectName() + u' ' + action->text();
    EXPECT_EQ(texts, QStringList({"33032 Grayscale", "32825 &Monochrome", "33033 &Normal"}));
    bool opened = false;
    QObject::connect(viewMode->menu(), &QMenu::aboutToShow, [&] { opened = true; });
    CloseNextPopup();
    QTest::mouseClick(viewMode, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ran.empty());

    // The measuring button is on the first page, which has to be in front for the click to reach
    // it.
    ribbon->GetTabBar()->setCurrentIndex(0);
    auto* measure = ribbon->Find<CRibbonButton>(32967);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->popupMode(), QToolButton::MenuButtonPopup);
    // The three snap commands that the ribbon keeps hidden, 32960, 32961 and 32997, are offered in
    // this menu.
    EXPECT_EQ(Entries(measure->menu()), QStringList({"32967", "32824", "33050", "0", "32960", "32961",
                                                     "32997", "33083", "0", "33003"}));
    // The point lies near the left upper corner, in the main part of the split button and away
    // from its arrow. A hit on the arrow would open the menu, and nothing is set up here to close
    // it.
    QTest::mouseClick(measure, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(ran, std::vector<unsigned>({32967}));

    auto* lineStyle = ribbon->Find<CRibbonButton>(32950);
    ASSERT_NE(lineStyle, nullptr);
    texts.clear();
    for (QAction* action : lineStyle->menu()->actions())
        texts << action->objectName() + u' ' + action->text();
    EXPECT_EQ(texts, QStringList({"32945 Solid", "32946 Dashed", "32947 Dotted", "32948 Dash-Dot",
                                  "32949 Dash-Dot-Dot"}));
    // A menu entry runs its own command.
    lineStyle->menu()->actions().at(1)->trigger();
    // Entry 1 is "32946 Dashed", so its own number has to arrive and not 32950, that of the button
    // it hangs on.
    EXPECT_EQ(ran.back(), 32946u);
}

TEST(Ribbon, TooltipsComeFromTheStringTableAndTheTabRowTexts)
{
    AppWorld world;
    StartRibbon(world);
    CRibbonBar* ribbon = world.Frame()->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    struct Case {
        unsigned id;
        const char* tooltip;
    };
    for (const Case c : {Case{32774, "Zoom In"}, Case{33037, "Snapshot "}, Case{33061, "Select Crop Ara"},
                         Case{33114, "Append File"}, Case{33115, "Publish PDF"}}) {
        auto* button = ribbon->Find<CRibbonButton>(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        // Compared to the last character: "Snapshot " keeps its trailing space, so the text is not
        // trimmed on its way from the table.
        EXPECT_EQ(button->GetToolTipText(), QString::fromLatin1(c.tooltip)) << c.id;
        EXPECT_FALSE(button->GetDescription().isEmpty()) << c.id;
    }
    // An entry without a line break is all tooltip.
    QAction* reload = nullptr;
    // The entry is in the drop-down of one of the menu's buttons, so every button with a menu is
    // searched.
    for (CRibbonButton* button : ribbon->GetApplicationMenu()->GetButtons())
        if (button->menu())
            for (QAction* action : button->menu()->actions())
                if (action->objectName() == QStringLiteral("33035"))
                    reload = action;
    ASSERT_NE(reload, nullptr);
    // Only a line break would start a description. The tab is no such break and stays in the
    // tooltip, and the status tip remains empty.
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Reload the viewed file from disk\tReload File"));
    EXPECT_TRUE(reload->statusTip().isEmpty());

    const auto& tabRow = ribbon->GetTabRowButtons();
    ASSERT_EQ(tabRow.size(), 4u);
    // The text numbers do not follow the order of the buttons: the second has 100, the third 103
    // and the fourth 102. The first has no tooltip at all.
    EXPECT_EQ(tabRow[1]->GetID(), 32787u);
    EXPECT_EQ(tabRow[1]->GetToolTipText(), Translated(0, 100));
    EXPECT_EQ(tabRow[1]->GetDescription(), Translated(0, 200));
    EXPECT_EQ(tabRow[2]->GetToolTipText(), Translated(0, 103));
    EXPECT_EQ(tabRow[3]->GetToolTipText(), Translated(0, 102));
    EXPECT_TRUE(tabRow[0]->GetToolTipText().isEmpty());
    // No element leaves nothing to set.
    ribbon->SetRibbonButtonTexts(nullptr, 0, 0);
}

TEST(Ribbon, PageListAndZoomFollowTheDocument)
{
    AppWorld world;
    StartRibbon(world);
    CMainFrame* frame = world.Frame();
    CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    auto* zoomIn = ribbon->Find<CRibbonButton>(32774);
    ASSERT_NE(zoomIn, nullptr);
    // Without a document there is nothing to zoom. The same button is checked again below once a
    // plot is open.
    EXPECT_FALSE(zoomIn->isEnabled());

    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_NE(world.app->OpenDocumentFile(plan), nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    // Opening the plot is not enough for this check, as the button shows a new state only after
    // the commands have been updated.
    frame->UpdateCommandUI();
    ASSERT_TRUE(zoomIn->isEnabled());
    // A new view shows the page as large as it may be; out first, so that in has room.
    ASSERT_TRUE(frame->RunCommand(32773));
    const double before = frame->GetActiveView()->GetZoom();
    // No recorder is set in this test, so the click runs the real command and the view's zoom
    // shows its effect.
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_GT(frame->GetActiveView()->GetZoom(), before);

    QByteArray plot;
    // The first page starts with IN, the others with PG, which moves an HP-GL/2 plot on to a new
    // page; page 2, for example, reads PG;SP1;PA0,0;PD4200,4000;PU;. One start and four advances
    // make five pages, each with a line of another length.
    for (int page = 0; page < 5; ++page)
        plot += (page ? "PG;" : "IN;") + QByteArray("SP1;PA0,0;PD") + QByteArray::number(4000 + 100 * page) +
                ",4000;PU;";
    const QString five = world.dir.Write(QStringLiteral("five.plt"), plot);
    ASSERT_NE(world.app->OpenDocumentFile(five), nullptr);
    // The view of the first plot is still there, so waiting for just any view would end too early.
    // The path tells which document is in front.
    ASSERT_TRUE(qx::test::WaitFor([&] {
        return frame->GetActiveView() && frame->GetActiveView()->GetDocument()->GetPathName() == five;
    }));
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_TRUE(
        qx::test::WaitFor([&] { return view->GetDocument() && view->GetDocument()->GetPageCount() == 5; }));

    auto* pages = ribbon->Find<QComboBox>(33080);
    ASSERT_NE(pages, nullptr);
    // The page is counted from 0 and the labels from 1: page 2 of 5 selects the entry "Page 3".
    frame->UpdatePageCombo(2, 5);
    QStringList texts;
    for (int i = 0; i < pages->count(); ++i)
        texts << pages->itemText(i);
    EXPECT_EQ(texts, QStringList({"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}));
    EXPECT_EQ(pages->currentText(), QStringLiteral("Page 3"));
    // QComboBox sends this signal only when a user picks an entry, not when the index is set in
    // code, so the test sends it itself. Index 1 is the second page, again counted from 0.
    Q_EMIT pages->activated(1);
    EXPECT_TRUE(qx::test::WaitFor([&] { return view->GetPage() == 1; }, 5000));
}

TEST(Ribbon, UndoButtonFollowsTheRingAndBringsADeletedElementBack)
{
    // Declared before the world and therefore destroyed after it, so it is still there while the
    // world closes a document whose markup was changed.
    qx::test::QuietClose quiet;
    AppWorld world;
    CMainFrame* frame = nullptr;
    CRibbonBar* ribbon = nullptr;
    CQuorvexView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnAPlot(world, frame, ribbon, view));
    // Wide enough for the zoom group to show its buttons rather than fold them into a drop-down.
    frame->resize(1900, 1000);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    // Undo is offered exactly while the ring holds something: a deletion through the selection
    // is undone by the ribbon's button and brings the element back.
    auto* undo = ribbon->Find<CRibbonButton>(57643);
    ASSERT_NE(undo, nullptr);
    CAnnotate* markup = view->GetDocument()->GetAnnotate();
    auto rectangle = std::make_unique<CAnnotateElementRectangle>(100, 100, 900, 700);
    // The element is handed over with std::move, so from here on the markup owns it and the local
    // pointer is empty. That is why it is asked for again by its index.
    ASSERT_EQ(markup->AddElement(std::move(rectangle), TRUE, TRUE), S_OK);
    CAnnotateElement* element = nullptr;
    markup->GetElementAt(0, &element);
    ASSERT_NE(element, nullptr);
    // The number is kept because the pointer must not be used once the element has been deleted.
    const int id = element->GetId();
    frame->UpdateCommandUI();
    // Adding this element put nothing into the ring, so undo becomes available through the
    // deletion alone.
    EXPECT_FALSE(undo->isEnabled());
    markup->SelectElementByIndex(0);
    ASSERT_TRUE(frame->RunCommand(ID_DELETE));
    // Starts at -1, so that a call that sets nothing cannot pass for an empty markup.
    int count = -1;
    markup->GetElementCount(&count);
    ASSERT_EQ(count, 0);
    frame->UpdateCommandUI();
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    markup->GetElementCount(&count);
    ASSERT_EQ(count, 1);
    // The element returns under its old number, not as a new one. The ring held just this one
    // step, so the button goes off again.
    EXPECT_EQ(markup->FindElementIndex(id, nullptr), S_OK);
    frame->UpdateCommandUI();
    EXPECT_FALSE(undo->isEnabled());
}

// A ribbon command leaves the keyboard with the view, whether its button sat in the ribbon or in
// the popup of a folded group: the arrow keys, sent to the window as a user's keys are, scroll.
TEST(Ribbon, ACommandClickedInTheRibbonOrAFoldedGroupGivesTheKeysBackToTheView)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    CMainFrame* frame = nullptr;
    CRibbonBar* ribbon = nullptr;
    CQuorvexView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnAPlot(world, frame, ribbon, view));
    constexpr unsigned kZoomIn = 32774;
    // The focus may be on the view or on a widget inside it. The key is sent to the window, not to
    // the view, since a key sent straight to a widget would arrive whatever had the focus. The bar
    // needs a range and has to stand at its minimum, or the right arrow would have nothing to
    // move. A failed ASSERT leaves only this function.
    const auto keysScroll = [&](const char* where) {
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == view || (focus && view->isAncestorOf(focus)))
            << where << ": " << (focus ? focus->metaObject()->className() : "no focus");
        QScrollBar* bar = static_cast<QAbstractScrollArea*>(view)->horizontalScrollBar();
        ASSERT_TRUE(qx::test::WaitFor([&] { return bar->maximum() > 0; })) << where;
        bar->setValue(bar->minimum());
        const int before = bar->value();
        QTest::keyClick(frame->windowHandle(), Qt::Key_Right);
        EXPECT_GT(bar->value(), before) << where;
    };

    // Wide: the zoom group shows its buttons, and the button clicked had taken the keyboard. The
    // start's splash would hold the activation until the mouse moves.
    if (CSplashWnd* splash = CSplashWnd::GetCurrent())
        splash->HideSplashScreen();
    frame->resize(1900, 1000);
    frame->show();
    frame->windowHandle()->requestActivate();
    ASSERT_TRUE(qx::test::WaitFor([&] { return QApplication::activeWindow() == frame; }));
    ribbon->GetTabBar()->setCurrentIndex(0);
    frame->UpdateCommandUI();
    auto* zoomIn = ribbon->Find<CRibbonButton>(kZoomIn);
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_TRUE(zoomIn->isVisible());
    // Puts the keyboard on the button first. Otherwise the view might have had it all along, and
    // the test would pass without any command giving it back.
    zoomIn->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), zoomIn);
    // Six steps in make the page wider than the view, so that there is something to scroll.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    keysScroll("ribbon button");

    // Narrow: the group folds into one button whose popup holds the zoom buttons.
    frame->resize(640, 600);
    qx::test::WaitFor([] { return false; }, 50);
    qx::frame::CRibbonPanel* folded = nullptr;
    // A folded panel still lists its elements, so the panel can be found through the zoom button's
    // number.
    for (qx::frame::CRibbonPanel* panel : ribbon->GetCategories()[0]->GetPanels())
        for (QWidget* element : panel->GetElements())
            if (element->objectName().toUInt() == kZoomIn)
                folded = panel;
    ASSERT_NE(folded, nullptr);
    ASSERT_TRUE(folded->IsCollapsed());
    SaveShot(frame, "ribbon-folded-before.png");
    QTest::mouseClick(folded->GetCollapsedButton(), Qt::LeftButton);
    ASSERT_NE(folded->GetPopup(), nullptr);
    // The popup shows the very same button object as the ribbon did, so the pointer found earlier
    // is still good and no second lookup is needed.
    ASSERT_TRUE(zoomIn->isVisible());
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The popup is closed at once by the click, but the panel may let go of it a little later, so
    // this is waited for.
    ASSERT_TRUE(qx::test::WaitFor([&] { return folded->GetPopup() == nullptr; }));
    keysScroll("folded group");
}

TEST(Ribbon, NarrowFrameKeepsEveryElementReachableAndImagesInTheirStrips)
{
    AppWorld world;
    StartRibbon(world);
    CMainFrame* frame = world.Frame();
    CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    frame->resize(640, 600);
    const auto categories = qx::frame::ribbon::Categories();
    for (int c = 0; c < 3; ++c) {
        ribbon->GetTabBar()->setCurrentIndex(c);
        // Changing the tab lays out another page, and panels fold according to the room they find.
        // The positions are read only after that has settled.
        qx::test::WaitFor([] { return false; }, 50);
        const QRect shown = ribbon->rect();
        if (c == 1)
            SaveShot(frame, "ribbon-640.png");
        int collapsed = 0;
        for (qx::frame::CRibbonPanel* panel : ribbon->GetCategories()[static_cast<size_t>(c)]->GetPanels()) {
            // An element can be reached in two ways. In a folded panel the opener has to lie
            // within the ribbon and the popup has to show the elements; in an open one each
            // element has to lie within the ribbon itself. Elements named "0" are excused from
            // being visible in a popup.
            if (panel->IsCollapsed()) {
                ++collapsed;
                QToolButton* opener = panel->GetCollapsedButton();
                ASSERT_TRUE(opener->isVisible()) << panel->GetTitle().toStdString();
                // Positions are carried over to the ribbon's coordinates first, as those of a
                // child are relative to its own parent.
                EXPECT_TRUE(shown.contains(QRect(opener->mapTo(ribbon, QPoint(0, 0)), opener->size())));
                QTest::mouseClick(opener, Qt::LeftButton);
                ASSERT_NE(panel->GetPopup(), nullptr);
                for (QWidget* element : panel->GetElements())
                    EXPECT_TRUE(element->isVisible() || element->objectName() == QStringLiteral("0"));
                // Closed before the next panel's turn, as an open popup would catch the click
                // meant for the next opener.
                panel->GetPopup()->close();
                continue;
            }
            for (QWidget* element : panel->GetElements()) {
                EXPECT_TRUE(element->isVisible()) << element->objectName().toStdString();
                EXPECT_TRUE(shown.contains(QRect(element->mapTo(ribbon, QPoint(0, 0)), element->size())))
                    << element->objectName().toStdString();
            }
        }
        // At this width the second page has to fold at least one panel; otherwise the branch for
        // folded panels might never run and the test would say nothing about it.
        if (c == 1)
            EXPECT_GT(collapsed, 0);
    }

    // A negative category marks an element outside the three pages, which has no strips to look
    // in. For the others an index runs from 0 to the count less one, and a negative index means no
    // picture of that size, so only indices from 0 up are loaded.
    for (const CRibbonBar::Element& e : ribbon->GetElements()) {
        if (e.category < 0)
            continue;
        const auto& category = categories[static_cast<size_t>(e.category)];
        EXPECT_LT(e.small, category.smallCount) << e.id;
        EXPECT_LT(e.large, category.largeCount) << e.id;
        if (e.small >= 0)
            EXPECT_FALSE(qx::frame::StripIcon(category.smallStrip, e.small).isNull()) << e.id;
        if (e.large >= 0)
            EXPECT_FALSE(qx::frame::StripIcon(category.largeStrip, e.large).isNull()) << e.id;
    }
    for (const auto& entry : qx::frame::ribbon::ApplicationMenu()) {
        EXPECT_LT(entry.small, qx::frame::ribbon::kApplicationCategory.smallCount) << entry.id;
        EXPECT_LT(entry.large, qx::frame::ribbon::kApplicationCategory.largeCount) << entry.id;
    }
    for (const auto& b : qx::frame::ribbon::TabRowButtons())
        EXPECT_LT(b.icon, qx::frame::ribbon::kPanelStripCount) << b.id;
}

TEST(Ribbon, RecentFilesAreTheFileMenusInBothLooks)
{
    // The look is settled when the application starts, so each round builds a world of its own.
    for (const int look : {1, 0}) {
        AppWorld world;
        StartRibbon(world, {}, look);
        CMainFrame* frame = world.Frame();
        for (int i = 0; i < 5; ++i) {
            const QString plan = world.dir.Write(QStringLiteral("plan%1.plt").arg(i), qx::test::PlotBytes());
            ASSERT_NE(world.app->OpenDocumentFile(plan), nullptr);
        }
        QStringList expected;
        CRecentFileList* list = world.app->GetRecentFileList();
        // The number comes from the place in the list, counted from 1, and the ampersand makes it
        // the entry's shortcut: place 0 gives "&1" and the name. Empty places are passed over but
        // still use up their number.
        for (int i = 0; i < list->GetSize(); ++i)
            if (!(*list)[i].isEmpty())
                expected << QStringLiteral("&%1 %2").arg(i + 1).arg(list->GetDisplayName(i));
        // Five files were opened, but the list may hold more, hence "at least". The check also
        // guards front() on the next line; plan4.plt was opened last and so has to lead.
        ASSERT_GE(expected.size(), 5);
        EXPECT_TRUE(expected.front().endsWith(QStringLiteral("plan4.plt"))) << expected.front().toStdString();

        QStringList shown;
        if (look == 1) {
            qx::frame::CRibbonApplicationMenu* menu = frame->GetRibbonBar()->GetApplicationMenu();
            menu->Popup(QPoint(0, 0));
            // The entries are read through their default actions, so the text compared is that of
            // the action behind the button.
            for (QToolButton* entry : menu->GetRecentFiles()->findChildren<QToolButton*>())
                shown << entry->defaultAction()->text();
            SaveShot(menu, "ribbon-recent.png");
            menu->close();
        } else {
            auto* main = frame->findChild<QToolBar*>(QString::number(qx::frame::ids::kToolbarMain));
            ASSERT_NE(main, nullptr);
            // A tool bar makes its own button for an action, so the drop-down is reached through
            // the widget that shows the open command.
            auto* open = qobject_cast<QToolButton*>(main->widgetForAction(frame->Commands().Action(57601)));
            ASSERT_TRUE(open && open->menu());
            EXPECT_EQ(open->menu()->objectName(), QStringLiteral("132"));
            // Stands in for opening the menu, which would wait for a user. Whatever fills the
            // entries when the menu is about to show has run by the time they are read.
            Q_EMIT open->menu()->aboutToShow();
            for (QAction* action : open->menu()->actions())
                shown << action->text();
        }
        EXPECT_EQ(shown, expected) << "look " << look;
    }
}
