// The "Markup ToolBox" pane by clicks: its pages in both looks, the stamp buttons' texts, the
// command a click sends and the last-clicked query, F1, and the frame releasing pressed buttons
// when a markup tool ends.
#include "AppFixture.h"

#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/ToolBoxBarEx.h"
#include "markup/Annotate.h"
#include "markup/ui/Stamps.h"
#include "support/MarkupSaveAnswer.h"
#include "support/TextTable.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using qx::test::AppWorld;
using qx::test::WaitFor;
using Page = CToolBoxBarEx::Page;

namespace {

// The order matters as well as the wording: a label's position is the tool index used in the later
// tables, so "Polyline" is 0, "Draw Dimension Line" is 4 and "Add Sound File" is 6.
const QStringList kToolTips = {"Polyline",
                               "Eraser",
                               "Erase Rectangular Area",
                               "Erase Polygon Area",
                               "Draw Dimension Line",
                               "Draw Area Measurement",
                               "Add Sound File",
                               "Save Active View",
                               "Restore Saved View"};
// Expected in both looks with the same order. Only the page index differs between them, while
// "Export Markup..." stays tool 2.
const QStringList kFunctions = {"Add Markup From File...", "Find Markup Element...", "Export Markup...",
                                "Reload Markup File", "Markup Options..."};

// The pane on its own, with a command table that records the toolbox command.
struct Pane {
    // The look is set before OnCreate, so the bar is created with it. The command handler captures
    // this, so a Pane has to stay where it was constructed and must not be copied or moved.
    explicit Pane(BOOL ribbon)
    {
        owner.resize(260, 520);
        commands = new qx::frame::CFrameCommands(&owner);
        // The handler is registered before the bar exists, which works because it reads the bar
        // pointer only when a click runs it. Starting both numbers at -1 keeps an unfilled answer
        // apart from the valid index 0.
        commands->Add(CToolBoxBarEx::kCommandId, QString(), [this] {
            int page = -1, tool = -1;
            bar->GetLastClickedTool(page, tool);
            calls.emplace_back(page, tool);
        });
        bar = new CToolBoxBarEx(commands, &owner);
        bar->m_bRibbon = ribbon;
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed creation is
        // recorded here without stopping the test.
        EXPECT_EQ(bar->OnCreate(), 0);
        // No layout manages the bar, so it is given the owner's size by hand, and the owner is
        // shown so that simulated clicks meet visible widgets.
        bar->resize(owner.size());
        owner.show();
    }
    QWidget owner;
    qx::frame::CFrameCommands* commands = nullptr;
    CToolBoxBarEx* bar = nullptr;
    // One (page, tool) pair per command run, in click order: the size tells how many commands were
    // sent and back() which click came last.
    std::vector<std::pair<int, int>> calls;
};

QStringList PageTitles(const CToolBoxBarEx* bar)
{
    QStringList titles;
    for (int i = 0; i < bar->count(); ++i)
        titles << bar->itemText(i);
    return titles;
}

// The page is an index within this particular bar. Indexes shift between the looks, so callers
// take them from GetPageIndex unless they mean the first page.
QStringList ToolTips(const CToolBoxBarEx* bar, int page)
{
    QStringList tips;
    for (const QToolButton* button : bar->GetPageButtons(page))
        tips << button->toolTip();
    return tips;
}

// Opens a page by its title bar, then clicks the tool with that label, as a user does.
QToolButton* ClickTool(CToolBoxBarEx* bar, const QString& pageTitle, const QString& label)
{
    // QToolBox creates its title buttons itself and gives them this object name, so they are found
    // by name and told apart by their text.
    for (QAbstractButton* title :
         bar->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
        if (title->text() == pageTitle)
            QTest::mouseClick(title, Qt::LeftButton);
    // Catches a title that was not found or a click that did not switch pages. It is not fatal,
    // because a function that returns a value cannot use ASSERT, so the search below goes on in
    // whichever page is current.
    EXPECT_EQ(bar->itemText(bar->currentIndex()), pageTitle);
    for (QToolButton* tool : bar->GetPageButtons(bar->currentIndex())) {
        // Matching goes by tooltip because the buttons of the tools page show only icons.
        if (tool->toolTip() == label) {
            QTest::mouseClick(tool, Qt::LeftButton);
            return tool;
        }
    }
    // The failure is recorded but the test continues, so a caller that goes on to use the button
    // has to check for null first.
    ADD_FAILURE() << "no tool " << label.toStdString();
    return nullptr;
}

void SaveScreenshot(QWidget* widget, const char* name)
{
    // Pictures are taken only when the variable names a folder. The folder must already exist,
    // since saving does not create it and the result is not checked.
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty()) {
        // A condition that never holds turns the wait into a pause for the whole timeout, which
        // leaves time for painting before the grab.
        WaitFor([] { return false; }, 50);
        widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
    }
}

void StartLook(AppWorld& world, int ribbon, const QStringList& arguments = {})
{
    // Both profile values are written before Start, so the application finds the chosen look when
    // it comes up.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), ribbon);
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("editm"), 1);
    ASSERT_TRUE(world.Start(arguments));
    world.Frame()->resize(1024, 768);
    WaitFor([] { return false; }, 50);
}

} // namespace

TEST(ToolBoxPane, PagesFollowTheLookAndKeepTheirToolOrder)
{
    // Built before any pane, so the stamp texts are in place when the bars are created.
    const qx::test::TextTable texts({"100-0 \"APPROVED\"", "100-1 \"REVIEWED\"", "100-2 \"REJECTED\""});
    for (BOOL ribbon : {FALSE, TRUE}) {
        SCOPED_TRACE(ribbon);
        Pane pane(ribbon);
        CToolBoxBarEx* bar = pane.bar;
        if (!ribbon) {
            EXPECT_EQ(PageTitles(bar),
                      QStringList({"Markup Tools", "Markup Symbols", "Markup Stamps", "Markup Functions"}));
            EXPECT_EQ(ToolTips(bar, 0), kToolTips);
            // Icons only: the labels are the tooltips, no text on the buttons.
            for (const QToolButton* button : bar->GetPageButtons(0))
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            SaveScreenshot(bar, "toolbox-classic.png");
        } else {
            EXPECT_EQ(PageTitles(bar), QStringList({"Markup Symbols", "Markup Stamps", "Markup Functions"}));
            // The ribbon look has no tools page, and a missing page is reported as -1. Callers
            // must test for that before using the index.
            EXPECT_EQ(bar->GetPageIndex(Page::Tools), -1);
        }
        EXPECT_EQ(ToolTips(bar, bar->GetPageIndex(Page::Symbols)),
                  QStringList({"Manage Libraries...", "Insert Symbols..."}));
        EXPECT_EQ(ToolTips(bar, bar->GetPageIndex(Page::Functions)), kFunctions);
        // Without the tools page the later pages move up by one, so the stamps page goes from 2 to
        // 1.
        EXPECT_EQ(bar->GetPageIndex(Page::Stamps), ribbon ? 1 : 2);
        for (int page = 0; page < bar->count(); ++page)
            for (const QToolButton* button : bar->GetPageButtons(page))
                EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
    }
}

TEST(ToolBoxPane, StampButtonsShowTheFirstThreeStampTexts)
{
    // The second table skips 100-2 and has 100-3 instead. The third button must then stay in place
    // with an empty text and not take "DRAFT", because the buttons belong to fixed ids and not to
    // the first three lines found.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"100-0 \"APPROVED\"", "100-1 \"REVIEWED\"", "100-2 \"REJECTED\""},
         {"APPROVED", "REVIEWED", "REJECTED", "More Stamps..."}},
        {{"100-0 \"APPROVED\"", "100-1 \"REVIEWED\"", "100-3 \"DRAFT\""},
         {"APPROVED", "REVIEWED", "", "More Stamps..."}},
    };
    for (const auto& [lines, labels] : cases) {
        const qx::test::TextTable texts(lines);
        Pane pane(FALSE);
        QStringList shown;
        for (const QToolButton* button : pane.bar->GetPageButtons(pane.bar->GetPageIndex(Page::Stamps)))
            shown << button->text();
        EXPECT_EQ(shown, labels);
        if (labels[2].isEmpty()) {
            pane.bar->setCurrentIndex(pane.bar->GetPageIndex(Page::Stamps));
            SaveScreenshot(pane.bar, "toolbox-stamps.png");
        }
    }
}

TEST(ToolBoxPane, AClickSendsTheCommandAndTheQueryAnswersTheLastClick)
{
    struct Case {
        BOOL ribbon;
        std::vector<std::pair<QString, QString>> clicks;
        int page;
        int tool;
    };
    // The page and tool are those of the last click in the row. "More Stamps..." follows three
    // stamp buttons, so it is tool 3, on page 2 in the classic look and page 1 in the ribbon look.
    const Case cases[] = {
        {FALSE, {{"Markup Tools", "Draw Dimension Line"}}, 0, 4},
        {FALSE, {{"Markup Stamps", "More Stamps..."}}, 2, 3},
        {TRUE, {{"Markup Stamps", "More Stamps..."}}, 1, 3},
        {TRUE, {{"Markup Symbols", "Insert Symbols..."}}, 0, 1},
        {FALSE, {{"Markup Tools", "Polyline"}, {"Markup Stamps", "More Stamps..."}}, 2, 3},
        {FALSE, {{"Markup Stamps", "More Stamps..."}, {"Markup Functions", "Export Markup..."}}, 3, 2},
    };
    // One stamp text is enough here: buttons without a text keep their places, so "More Stamps..."
    // is still tool 3.
    const qx::test::TextTable texts({"100-0 \"APPROVED\""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks.back().second.toStdString());
        Pane pane(c.ribbon);
        int page = -1, tool = -1;
        // Before the first click the query has nothing to report and must return false.
        EXPECT_FALSE(pane.bar->GetLastClickedTool(page, tool));
        for (const auto& [title, label] : c.clicks)
            ClickTool(pane.bar, title, label);
        // One command per click, each seeing its own click.
        ASSERT_EQ(pane.calls.size(), c.clicks.size());
        EXPECT_EQ(pane.calls.back(), std::make_pair(c.page, c.tool));
        EXPECT_TRUE(pane.bar->GetLastClickedTool(page, tool));
        EXPECT_EQ(std::make_pair(page, tool), std::make_pair(c.page, c.tool));
    }
}

TEST(ToolBoxPane, F1AsksForTheToolboxTopic)
{
    QStringList topics;
    // The handler stays installed beyond this call and refers to the local list, so it is removed
    // again before the list goes away.
    qx::docview::SetHelpHandler([&topics](QWidget*, const QString& topic) { topics << topic; });
    {
        Pane pane(FALSE);
        pane.owner.activateWindow();
        // The key is sent to a focused tool button and not to the bar, so the test covers F1 as
        // pressed while working in a page. Comparing the whole list also rules out a second
        // request.
        QToolButton* tool = pane.bar->GetPageButtons(0).front();
        tool->setFocus();
        QTest::keyClick(tool, Qt::Key_F1);
    }
    qx::docview::SetHelpHandler(nullptr);
    EXPECT_EQ(topics, QStringList({"markuptoolbox.htm"}));
}

TEST(ToolBoxFrame, ReleasesTheButtonsOfAnEndedToolInBothLooks)
{
    struct Case {
        int type;
        Page page;
        std::vector<int> released; // empty: none; -1: every button of the page
    };
    // With the tools in kToolTips order, type 16 releases "Draw Dimension Line", 18 "Polyline" and
    // 11 "Add Sound File". Type 12 releases the whole stamps page and type 6 nothing. Only the
    // first entry of a list is read, so a row names one button, all or none.
    const Case cases[] = {
        {16, Page::Tools, {4}},   {18, Page::Tools, {0}}, {11, Page::Tools, {6}},
        {12, Page::Stamps, {-1}}, {6, Page::Stamps, {}},
    };
    for (int ribbon : {0, 1}) {
        AppWorld world;
        StartLook(world, ribbon);
        CToolBoxBarEx* bar = world.Frame()->GetToolBoxBar();
        ASSERT_NE(bar, nullptr);

        // F1 in the pane opens the pane's topic, not the frame's general one.
        QStringList topics;
        qx::docview::SetHelpHandler([&topics](QWidget*, const QString& topic) { topics << topic; });
        world.Frame()->activateWindow();
        QToolButton* first = bar->GetPageButtons(0).front();
        first->setFocus();
        QTest::keyClick(first, Qt::Key_F1);
        qx::docview::SetHelpHandler(nullptr);
        EXPECT_EQ(topics, QStringList({"markuptoolbox.htm"}));

        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "look " << ribbon << " type " << c.type);
            const int page = bar->GetPageIndex(c.page);
            // In the ribbon look the three rows for the tools page are skipped, and the two stamp
            // rows still run.
            if (page < 0)
                continue;
            // Every button of every page pressed.
            for (int p = 0; p < bar->count(); ++p)
                for (QToolButton* button : bar->GetPageButtons(p))
                    button->setChecked(true);
            world.Frame()->ReleaseToolboxButton(c.type);
            for (int p = 0; p < bar->count(); ++p) {
                const QList<QToolButton*> buttons = bar->GetPageButtons(p);
                for (int i = 0; i < buttons.size(); ++i) {
                    // For type 16 in the classic look only page 0, tool 4 may come up. Every other
                    // button on every page must stay pressed, so releasing too much fails as well.
                    const bool released =
                        p == page && !c.released.empty() && (c.released[0] == -1 || c.released[0] == i);
                    EXPECT_EQ(buttons[i]->isChecked(), !released) << "page " << p << " tool " << i;
                }
            }
        }
    }
}

TEST(ToolBoxFrame, AClickReachesTheFrameAndAPlacedStampReleasesItsButton)
{
    for (int ribbon : {0, 1}) {
        SCOPED_TRACE(ribbon);
        // The placed stamp is new markup: closing asks about it, and the answer keeps nothing.
        qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
        // Declared after the prepared answer and therefore destroyed before it, so the answer is
        // still in force while the application closes.
        AppWorld world;
        const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
        StartLook(world, ribbon, {plan});
        CMainFrame* frame = world.Frame();
        CToolBoxBarEx* bar = frame->GetToolBoxBar();
        ASSERT_NE(bar, nullptr);
        CQuorvexView* view = frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        // The frame's toolbox command as a user's click drives it: the first stamp starts the
        // stamp tool in the active view.
        std::vector<std::pair<int, int>> calls;
        // The stamps page is looked up because its index depends on the look. Other clicks are
        // only recorded and start no tool.
        frame->Commands().Add(CToolBoxBarEx::kCommandId, QString(), [&] {
            int page = -1, tool = -1;
            bar->GetLastClickedTool(page, tool);
            calls.emplace_back(page, tool);
            if (page == bar->GetPageIndex(Page::Stamps) && tool == 0)
                view->StartStampTool(QStringLiteral("APPROVED"), qx::markupui::kStampGreen.text,
                                     qx::markupui::kStampGreen.fill);
        });
        if (!ribbon) {
            ClickTool(bar, QStringLiteral("Markup Tools"), QStringLiteral("Draw Dimension Line"));
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls.back(), std::make_pair(0, 4));
        }

        QToolButton* stamp = ClickTool(bar, QStringLiteral("Markup Stamps"), QStringLiteral("APPROVED"));
        ASSERT_NE(stamp, nullptr);
        EXPECT_EQ(calls.back(), std::make_pair(bar->GetPageIndex(Page::Stamps), 0));
        // The button stays down while the stamp tool waits for the stamp to be placed.
        EXPECT_TRUE(stamp->isChecked());

        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(100, 100));
        // Built by hand to state that the left button is held during the move although no button
        // caused the event, which makes it a drag from (100, 100) to (250, 180).
        QMouseEvent move(QEvent::MouseMove, QPointF(250, 180), port->mapToGlobal(QPointF(250, 180)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(250, 180));
        int count = 0;
        view->GetDocument()->GetAnnotate()->GetElementCount(&count);
        EXPECT_EQ(count, 1);
        // The release may come after the mouse events have returned, so it is polled for with a
        // time limit.
        EXPECT_TRUE(WaitFor([stamp] { return !stamp->isChecked(); }, 3000));
        SaveScreenshot(frame, ribbon ? "toolbox-frame-ribbon.png" : "toolbox-frame-classic.png");
    }
}
