// The panes, tool windows and status elements show the document the user is looking at: after
// it is opened by any road, after a tab is clicked or closed, and after a batch run, whose
// documents come and go unseen.
#include "AppFixture.h"

#include "batch/BatchConvert.h"
#include "batch/BatchConvertCommand.h"
#include "docview/DocFixtures.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "frame/FrameCommands.h"
#include "frame/PageListControl.h"
#include "frame/RibbonBar.h"
#include "markup/Annotate.h"
#include "markup/ui/MarkupListBar.h"
#include "support/RecordingPrompt.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qx::test::AppWorld;
using qx::test::WaitFor;

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

// The frame of a fresh profile in the look asked for, shown at a size a user has.
bool StartShown(AppWorld& world, const QStringList& arguments, int ribbon = 0)
{
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("useribbon"), ribbon);
    if (!world.Start(arguments))
        return false;
    world.Frame()->resize(1024, 768);
    world.Frame()->show();
    WaitFor([] { return false; }, 50);
    return true;
}

// plan.plt with plan.qxm beside it: two red rectangles over the square of the plot.
QString WritePlanWithMarkup(AppWorld& world)
{
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    return qx::test::WriteRectangleMarkup(world.dir.File(QStringLiteral("plan.qxm")), 500, 500, 1500, 1500, 2)
               ? plan
               : QString();
}

QTableWidget* MarkupRows(CMainFrame* frame)
{
    return frame->GetMarkupListBar() ? frame->GetMarkupListBar()->GetListCtrl() : nullptr;
}

int RowCount(CMainFrame* frame)
{
    const QTableWidget* list = MarkupRows(frame);
    return list ? list->rowCount() : -1;
}

// The cell of a row under the column titled so.
QString Cell(CMainFrame* frame, int row, const QString& title)
{
    const QTableWidget* list = MarkupRows(frame);
    for (int c = 0; list && c < list->columnCount(); ++c)
        if (list->horizontalHeaderItem(c)->text() == title)
            return list->item(row, c) ? list->item(row, c)->text() : QString();
    return QStringLiteral("(no column %1)").arg(title);
}

CChildFrame* WindowOf(CMainFrame* frame, const QString& path)
{
    return frame->FindDocumentWindow(QFileInfo(path).absoluteFilePath());
}

// Clicks the tab of a document window, as the user switches documents.
void ClickTab(CMainFrame* frame, CChildFrame* window)
{
    QTabBar* tabs = frame->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const int index = static_cast<int>(frame->GetMdiArea()->subWindowList().indexOf(window));
    ASSERT_GE(index, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

} // namespace

TEST(ActiveDocument, AnOpenedDrawingListsItsMarkupFileAtOnceWhicheverWayItCameIn)
{
    // The command line, a second start handing its file over, and the Open dialog (whose door
    // the recent list and a drop on the window share): each road opens the file through the same
    // door, and the list holds the rows before anything else happens.
    enum class Road { CommandLine, HandOver, Dialog };
    for (const Road road : {Road::CommandLine, Road::HandOver, Road::Dialog}) {
        SCOPED_TRACE(static_cast<int>(road));
        AppWorld world;
        const QString plan = WritePlanWithMarkup(world);
        ASSERT_FALSE(plan.isEmpty());
        ASSERT_TRUE(StartShown(world, road == Road::CommandLine ? QStringList{plan} : QStringList{}));
        CMainFrame* frame = world.Frame();
        if (road == Road::HandOver)
            frame->OnHandOver(plan);
        else if (road == Road::Dialog) {
            ASSERT_NE(world.app->OpenDocumentFile(plan), nullptr);
        }
        ASSERT_EQ(world.WindowTitles(), QStringList{QStringLiteral("plan.plt")});
        EXPECT_EQ(RowCount(frame), 2);
        EXPECT_EQ(frame->GetMarkupListBar()->GetListView(), frame->GetActiveView());
    }
}

TEST(ActiveDocument, TabsClickedAndClosedTakeListPagesReferenceWindowAndMeasureBoxAlong)
{
    AppWorld world;
    const QString plan = WritePlanWithMarkup(world);
    const QString scan = qx::test::WriteTiffPages(world.dir.File(QStringLiteral("scan.tif")), 3);
    ASSERT_FALSE(plan.isEmpty());
    ASSERT_FALSE(scan.isEmpty());
    ASSERT_TRUE(StartShown(world, {plan, scan}));
    CMainFrame* frame = world.Frame();
    ASSERT_EQ(world.WindowTitles(), QStringList({"plan.plt", "scan.tif"}));
    ASSERT_TRUE(frame->ShowReferenceWindow());
    CReferenceWindow* reference = frame->GetReferenceWindow();
    ASSERT_NE(reference, nullptr);
    CChildFrame* planWindow = WindowOf(frame, plan);
    CChildFrame* scanWindow = WindowOf(frame, scan);
    ASSERT_TRUE(planWindow && scanWindow);
    CPageListControl* pages = frame->GetPageList();

    // What the panes show of each document.
    const auto expectShown = [&](CChildFrame* window, int rows, int thumbnails) {
        CQuorvexView* view = window->GetActiveView();
        EXPECT_EQ(frame->GetActiveView(), view);
        EXPECT_EQ(RowCount(frame), rows);
        EXPECT_EQ(frame->GetMarkupListBar()->GetListView(), view);
        EXPECT_EQ(frame->GetPagesPaneDocument(), window->GetDocument());
        EXPECT_EQ(pages->count(), thumbnails);
        EXPECT_EQ(reference->GetView(), view);
    };
    expectShown(scanWindow, 0, 3);

    // A measurement on the scan leaves its box over the scan only.
    CQuorvexView* scanView = scanWindow->GetActiveView();
    scanView->OnCommand(ID_MEASURE_LINE);
    const QPoint a(40, 40), b(140, 40);
    QTest::mousePress(scanView->viewport(), Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(scanView->viewport()->mapToGlobal(b)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scanView->viewport(), &move);
    QTest::mouseRelease(scanView->viewport(), Qt::LeftButton, {}, b);
    ASSERT_TRUE(scanView->GetInfoBubble().IsVisible());
    ASSERT_TRUE(scanView->GetInfoBubble().GetText().contains(QStringLiteral("Delta X")));

    ClickTab(frame, planWindow);
    expectShown(planWindow, 2, 1);
    EXPECT_FALSE(scanView->GetInfoBubble().IsVisible());

    ClickTab(frame, scanWindow);
    expectShown(scanWindow, 0, 3);

    // Closing the plan while the scan is shown leaves the scan as it is; closing the scan then
    // leaves nothing of it.
    ClickTab(frame, planWindow);
    ASSERT_TRUE(planWindow->close());
    ASSERT_TRUE(WaitFor([&] { return world.WindowTitles() == QStringList{QStringLiteral("scan.tif")}; }));
    expectShown(scanWindow, 0, 3);
    ASSERT_TRUE(scanWindow->close());
    ASSERT_TRUE(WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    EXPECT_EQ(RowCount(frame), 0);
    EXPECT_EQ(pages->count(), 0);
    EXPECT_EQ(frame->GetPagesPaneDocument(), nullptr);
    EXPECT_EQ(reference->GetView(), nullptr);
}

TEST(ActiveDocument, ClosingTheShownDrawingHandsTheListToTheOneLeft)
{
    // The plan was active when it closed: its rows go, and the scan's (none) come.
    AppWorld world;
    const QString plan = WritePlanWithMarkup(world);
    const QString scan = qx::test::WriteTiffPages(world.dir.File(QStringLiteral("scan.tif")), 3);
    ASSERT_TRUE(StartShown(world, {scan, plan}));
    CMainFrame* frame = world.Frame();
    ASSERT_EQ(RowCount(frame), 2);
    CChildFrame* scanWindow = WindowOf(frame, scan);
    ASSERT_TRUE(WindowOf(frame, plan)->close());
    EXPECT_EQ(RowCount(frame), 0);
    EXPECT_EQ(frame->GetMarkupListBar()->GetListView(), scanWindow->GetActiveView());
    EXPECT_EQ(frame->GetPagesPaneDocument(), scanWindow->GetDocument());
    EXPECT_EQ(frame->GetPageList()->count(), 3);
}

// The element sheet answered as a user who gives the element a link and its description.
class LinkingSheet : public qx::docview::CMarkupDialogs {
public:
    LinkingSheet() { qx::docview::SetMarkupDialogs(this); }
    ~LinkingSheet() override { qx::docview::SetMarkupDialogs(nullptr); }
    bool RunElementSheet(qx::docview::ELEMENTSHEET& sheet) override
    {
        sheet.linkMode = 1;
        sheet.hyperlink = QStringLiteral("http://example.org/door");
        sheet.description = QStringLiteral("Door");
        return true;
    }
};

TEST(ActiveDocument, UndoTakesBackTheFrontDocumentsEditAndTheListShowsWhatItTookBack)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    const QString plan = WritePlanWithMarkup(world);
    const QString other = world.dir.Write(QStringLiteral("other.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(
        qx::test::WriteRectangleMarkup(world.dir.File(QStringLiteral("other.qxm")), 500, 500, 1500, 1500, 2));
    ASSERT_TRUE(StartShown(world, {plan, other}));
    // Over the window's own dialogs, which the frame installs as it starts.
    LinkingSheet sheet;
    CMainFrame* frame = world.Frame();
    CChildFrame* planWindow = WindowOf(frame, plan);
    CChildFrame* otherWindow = WindowOf(frame, other);
    ASSERT_TRUE(planWindow && otherWindow);
    CAnnotate* planMarkup = planWindow->GetDocument()->GetAnnotate();
    CAnnotate* otherMarkup = otherWindow->GetDocument()->GetAnnotate();
    const auto count = [](CAnnotate* markup) {
        int n = -1;
        markup->GetElementCount(&n);
        return n;
    };
    const auto undoKey = [&](CChildFrame* window) {
        QTest::keyClick(window->GetActiveView()->viewport(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };

    // The plan's first rectangle gets a link through its property sheet: the list shows it.
    ClickTab(frame, planWindow);
    planMarkup->SelectElementByIndex(0);
    ASSERT_TRUE(frame->RunCommand(ID_ELEMENT_PROPERTIES));
    ASSERT_TRUE(WaitFor([&] { return Cell(frame, 0, QStringLiteral("Text")) == QStringLiteral("Door"); }));

    // A rectangle of the other drawing is deleted there.
    ClickTab(frame, otherWindow);
    otherMarkup->SelectElementByIndex(1);
    ASSERT_TRUE(frame->RunCommand(ID_DELETE));
    ASSERT_TRUE(WaitFor([&] { return RowCount(frame) == 1; }));

    // Ctrl+Z in the plan takes back the plan's link only; its row no longer names it.
    ClickTab(frame, planWindow);
    ASSERT_TRUE(WaitFor([&] { return RowCount(frame) == 2; }));
    undoKey(planWindow);
    EXPECT_TRUE(WaitFor([&] { return Cell(frame, 0, QStringLiteral("Text")).isEmpty(); }))
        << Cell(frame, 0, QStringLiteral("Text")).toStdString();
    CAnnotateElement* first = nullptr;
    ASSERT_TRUE(SUCCEEDED(planMarkup->GetElementAt(0, &first)));
    EXPECT_TRUE(QString::fromUtf16(first->GetHyperlink()).isEmpty());
    EXPECT_EQ(count(otherMarkup), 1) << "the other drawing's deletion is not the plan's to undo";

    // Nothing is left to undo in the plan; the other drawing still has its deletion.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->GetCommandState(ID_UNDO_MARKUP).enabled);
    ClickTab(frame, otherWindow);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->GetCommandState(ID_UNDO_MARKUP).enabled);
    undoKey(otherWindow);
    EXPECT_EQ(count(otherMarkup), 2);
    EXPECT_TRUE(WaitFor([&] { return RowCount(frame) == 2; }));
    EXPECT_EQ(count(planMarkup), 2);
}

TEST(ActiveDocument, BatchConvertLeavesThePanesFilledForTheOpenDocument)
{
    AppWorld world;
    const QString plan = WritePlanWithMarkup(world);
    const QString scan = qx::test::WriteTiffPages(world.dir.File(QStringLiteral("scan.tif")), 3);
    ASSERT_TRUE(StartShown(world, {scan}));
    CMainFrame* frame = world.Frame();
    ASSERT_EQ(frame->GetPageList()->count(), 3);

    qx::test::RecordingPrompt prompt;
    QDir(world.dir.Path()).mkpath(QStringLiteral("out"));
    CBatchConvert dialog(frame);
    dialog.SetFormat(CSettings::GetExportFormatFromName(QStringLiteral("PDF")));
    dialog.SetOutputFolder(world.dir.File(QStringLiteral("out")));
    dialog.SetUseOriginalFolder(false);
    dialog.OnInitDialog();
    dialog.AddFiles({plan});
    dialog.accept();
    qx::batch::RunBatchConvert(*world.app, dialog);
    ASSERT_TRUE(QFile::exists(world.dir.File(QStringLiteral("out/plan.pdf"))));
    ASSERT_EQ(world.WindowTitles(), QStringList{QStringLiteral("scan.tif")});

    CChildFrame* scanWindow = WindowOf(frame, scan);
    EXPECT_EQ(frame->GetPagesPaneDocument(), scanWindow->GetDocument());
    EXPECT_EQ(frame->GetPageList()->count(), 3);
    EXPECT_EQ(RowCount(frame), 0) << "the converted plan's markup is not listed";
    EXPECT_EQ(frame->GetMarkupListBar()->GetListView(), scanWindow->GetActiveView());
}

TEST(ActiveDocument, HighlightedPathIsListedAtOnceAndQueryNamesTheLayerAndTimeAsTheListDoes)
{
    qx::test::QuietClose quiet; // the highlight is not kept
    AppWorld world;
    // A line across the middle of a 4000-unit square.
    const QString plan =
        world.dir.Write(QStringLiteral("lines.plt"), "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU0,2000;"
                                                     "PD4000,2000;PU;SP0;");
    ASSERT_TRUE(StartShown(world, {plan}));
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(RowCount(frame), 0);
    const auto click = [&](int x, int y) {
        view->DrawingToClient(x, y, TRUE);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QCoreApplication::processEvents();
    };

    view->OnCommand(ID_HIGHLIGHT_PATH);
    click(1000, 2000);
    ASSERT_EQ(RowCount(frame), 1);
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_HIGHLIGHTPATH);

    // The query's layer and time lines read as the list's cells.
    view->OnCommand(ID_QUERY);
    click(1000, 2000);
    ASSERT_TRUE(view->GetInfoBubble().IsVisible());
    const QStringList lines = view->GetInfoBubble().GetText().split(u'\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[3].section(QStringLiteral(": "), 1), Cell(frame, 0, QStringLiteral("Layer")));
    EXPECT_EQ(Cell(frame, 0, QStringLiteral("Layer")), QStringLiteral("Layer 1"));
    const QString created = Cell(frame, 0, QStringLiteral("Created"));
    const QString time = lines[4].section(QStringLiteral(" : "), 1);
    const QString date = lines[5].section(QStringLiteral(" : "), 1);
    EXPECT_FALSE(time.isEmpty());
    EXPECT_TRUE(created.startsWith(date + QStringLiteral(" - ") + time + QStringLiteral(" by ")))
        << created.toStdString() << " / " << date.toStdString() << " " << time.toStdString();
}

TEST(ActiveDocument, RibbonPageBoxServesAMultiPageDocument)
{
    AppWorld world;
    const QString scan = qx::test::WriteTiffPages(world.dir.File(QStringLiteral("scan.tif")), 3);
    ASSERT_TRUE(StartShown(world, {scan}, 1));
    CMainFrame* frame = world.Frame();
    qx::frame::CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    frame->UpdateCommandUI();
    auto* pages = ribbon->Find<QComboBox>(33080);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isEnabled());
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentText(), QStringLiteral("Page 1"));
    // Its buttons are named as their commands.
    const std::pair<unsigned, const char*> buttons[] = {
        {ID_NEXT_PAGE, "Next Page"}, {ID_PREVIOUS_PAGE, "Previous Page"}, {ID_GOTO_PAGE, "Goto Page"}};
    for (const auto& [id, name] : buttons) {
        const QWidget* button = ribbon->FindByCommand(id);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->toolTip().startsWith(QStringLiteral("<b>%1</b>").arg(QLatin1String(name))))
            << button->toolTip().toStdString();
    }
    // A page picked in the box: the view goes there.
    pages->setCurrentIndex(1);
    Q_EMIT pages->activated(1);
    EXPECT_TRUE(WaitFor([&] { return frame->GetActiveView()->GetPage() == 1; }, 5000));
    // Paging by key moves the box along.
    ASSERT_TRUE(frame->RunCommand(ID_NEXT_PAGE));
    EXPECT_EQ(pages->currentText(), QStringLiteral("Page 3"));

    // Without a document the box has nothing to serve.
    ASSERT_TRUE(frame->MDIGetActive()->close());
    ASSERT_TRUE(WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    frame->UpdateCommandUI();
    EXPECT_FALSE(pages->isEnabled());
    EXPECT_EQ(pages->count(), 0);
}
