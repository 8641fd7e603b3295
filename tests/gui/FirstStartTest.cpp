// The window as a new user meets it: a fresh profile, the files named at the start, the first
// clicks on the bars and boxes, the dialogs that open first, and a small screen.
#include "AppFixture.h"

#include "batch/BatchConvert.h"
#include "docview/MarkupSave.h"
#include "docview/PDFPublishSheet.h"
#include "docview/PenTableDialog.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "docview/print/PageSetupSheet.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "frame/DetailMagnifier.h"
#include "frame/FrameCommands.h"
#include "frame/PageListControl.h"
#include "markup/ui/TextExtract.h"
#include "platform/DeviceContext.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
const QString kThreePages = QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");

// The condition never becomes true, so the call lasts the full time and lets pending layout, paint
// and timer events run. Use WaitFor with a real condition where there is something definite to
// wait for.
void Settle(int ms = 50)
{
    WaitFor([] { return false; }, ms);
}

// Does nothing unless QX_SCREENSHOT_DIR is set. The folder has to exist already, since saving a
// pixmap does not create it, and a failed save does not fail the test.
void SaveScreenshot(QWidget* window, const char* name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        window->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

// Starts in the classic look with thumbnails off, unless the test says otherwise.
bool StartClassic(AppWorld& world, const QStringList& arguments, QSize size = QSize(1024, 768))
{
    // Written before Start, because the look is chosen while the window is being built.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("useribbon"), 0);
    if (!world.Start(arguments))
        return false;
    // Replaces whatever size the program chose for itself, so tests that look at the first size
    // start the world directly.
    world.Frame()->resize(size);
    Settle();
    return true;
}

// Gives the button of the first tool bar that holds the command's action. widgetForAction returns
// null for a bar without that action, the cast then fails and the search moves on; null at the end
// means that no bar has it.
QToolButton* BarButton(CMainFrame* frame, int command)
{
    QAction* action = frame->Commands().Action(static_cast<unsigned>(command));
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            return button;
    return nullptr;
}

// A page of the given size in plotter units with a diagonal across it.
QByteArray PagePlot(int width, int height)
{
    // PagePlot(4000, 16000) draws 4000,0 to 4000,16000 to 0,16000 and back to 0,0, which frames
    // the page. The second PD starts from that corner and draws the diagonal to 4000,16000.
    const QByteArray w = QByteArray::number(width), h = QByteArray::number(height);
    return "IN;SP1;PU0,0;PD" + w + ",0," + w + "," + h + ",0," + h + ",0,0;PD" + w + "," + h + ";PU;SP0;";
}

// What a file dialog was opened with, and the file it then gives back (none: cancelled).
struct SeenDialog {
    // The folder is kept as an absolute path, so it can be compared directly with the paths of the
    // temporary folders.
    QString directory;
    QStringList filters;
    QString nameBox;
    QString title;
    // Counts the dialogs since the record was last reset, which lets a test tell one dialog from
    // none or two.
    int shown = 0;
};
// Replaces the modal loop of file dialogs, so that none waits for a user. The runner keeps a
// reference to seen and a copy of answer: seen must outlive the runner, and a different answer
// needs a new call.
void WatchFileDialogs(SeenDialog& seen, const QString& answer = QString())
{
    QXCFileDialog::SetModalRunner([&seen, answer](QXCFileDialog& dialog) {
        ++seen.shown;
        seen.directory = dialog.directory().absolutePath();
        seen.filters = dialog.nameFilters();
        seen.title = dialog.windowTitle();
        // The name box is read before selectFile runs, because that call would put the answer in
        // place of what the program proposed.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.nameBox = name->text();
        if (answer.isEmpty())
            return int(QDialog::Rejected);
        dialog.selectFile(answer);
        return int(QDialog::Accepted);
    });
}

} // namespace

// A fresh profile asks for the ribbon look: a new user meets the ribbon with its commands, in a
// window that fits the screen, and the stored look stays as it was.
TEST(FirstStart, FreshProfileShowsTheRibbonInAWindowThatFitsTheScreen)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    CMainFrame* frame = world.Frame();
    // The first size fits the screen, however small.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(frame->width(), room.width());
    EXPECT_LE(frame->height(), room.height());
    // Done after the first size has been checked, since this overwrites it.
    frame->resize(1024, 768);
    Settle();
    SaveScreenshot(frame, "first-start.png");
    EXPECT_EQ(theSettings.UseRibbon, 1);
    ASSERT_NE(frame->menuWidget(), nullptr);
    // The ribbon takes the place of the menu bar as the window's menu widget and is recognised by
    // its object name.
    EXPECT_EQ(frame->menuWidget()->objectName(), QStringLiteral("59398"));
    EXPECT_TRUE(frame->menuWidget()->isVisible());
    world.Stop();
    // The default is 1 as well, so a profile without the entry passes; a run that stored the
    // classic look would fail.
    EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("useribbon"), 1), 1);
}

TEST(FirstStart, EveryFileOfTheCommandLineOpensInOrder)
{
    AppWorld world;
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString b = world.dir.Write(QStringLiteral("b.bmp"), qx::test::BmpBytes());
    const QString c = world.dir.Write(QStringLiteral("c.plt"), qx::test::PlotBytes(2000));
    // The switch stands between two names, so this also shows that it is not taken for a file and
    // does not end the list of files.
    ASSERT_TRUE(StartClassic(world, {a, b, QStringLiteral("-ro90"), c}));
    EXPECT_EQ(world.WindowTitles(), QStringList({"a.plt", "b.bmp", "c.plt"}));
    // One that cannot be opened does not keep the others away.
    world.Stop();
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("ShowUnknownFormatMessage"), 0);
    // The missing file stands in the middle, so c.plt can open only if the program went on after
    // the failure.
    ASSERT_TRUE(StartClassic(world, {a, world.dir.File(QStringLiteral("missing.plt")), c}));
    EXPECT_EQ(world.WindowTitles(), QStringList({"a.plt", "c.plt"}));
}

// A page taller than the view, turned at the start: it takes the start zoom as a turned page and
// the scroll bars reach all of it, as after turning it and zooming by the commands.
TEST(FirstStart, StartRotationFitsTheTurnedPage)
{
    AppWorld world;
    const QString tall = world.dir.Write(QStringLiteral("tall.plt"), PagePlot(4000, 16000));
    // This value together with -ro90 has to give the second start the same layout that the first
    // one reaches by RotateLeft and ZoomToWidth.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("InitZoomType"), 1);
    // Looks up the active view at each call, because the second start has a different view from
    // the first. The scroll bars' maxima show how far the page reaches beyond the viewport.
    const auto layout = [&world] {
        CQuorvexView* view = world.Frame()->GetActiveView();
        return std::tuple(view->GetRotation(), view->GetZoom(), view->horizontalScrollBar()->maximum(),
                          view->verticalScrollBar()->maximum());
    };
    ASSERT_TRUE(StartClassic(world, {tall}));
    ASSERT_NE(world.Frame()->GetActiveView(), nullptr);
    // The turn comes first: fitted to its width before turning, the page would be scaled for 4000
    // units, while the turned page is 16000 wide.
    world.Frame()->GetActiveView()->RotateLeft();
    world.Frame()->GetActiveView()->ZoomToWidth();
    Settle();
    const auto byCommands = layout();
    world.Stop();

    ASSERT_TRUE(StartClassic(world, {tall, QStringLiteral("-ro90")}));
    ASSERT_NE(world.Frame()->GetActiveView(), nullptr);
    Settle();
    // Checked separately, since the comparison below would also hold if neither start had turned
    // the page.
    EXPECT_EQ(std::get<0>(layout()), 90);
    EXPECT_EQ(layout(), byCommands);
}

TEST(FirstStart, PagesPaneFollowsThePageShownAndThePensShown)
{
    AppWorld world;
    // Turned on before the start, as the pane's three rows are expected as soon as the file is
    // open.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("pagethumb"), 1);
    ASSERT_TRUE(StartClassic(world, {kThreePages}));
    CMainFrame* frame = world.Frame();
    CPageListControl* list = frame->GetPageList();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_TRUE(list && view);
    ASSERT_EQ(list->count(), 3);
    const auto selectedRow = [&] {
        // With no row or several rows selected this gives -1, which matches no page, so the checks
        // below also demand a single selection.
        const QList<QListWidgetItem*> items = list->selectedItems();
        return items.size() == 1 ? list->row(items.front()) : -1;
    };
    EXPECT_EQ(selectedRow(), 0);
    // The steps build on each other, so their order matters. From page 0 they lead to 1, 2, 1 and
    // 0 with the modified keys, then to 2, 1 and 0 again with Home and End alone.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } const keys[] = {{Qt::Key_PageDown, Qt::NoModifier, 1},
                      {Qt::Key_End, Qt::ControlModifier, 2},
                      {Qt::Key_PageUp, Qt::NoModifier, 1},
                      {Qt::Key_Home, Qt::ControlModifier, 0},
                      // Home and End alone do the same.
                      {Qt::Key_End, Qt::NoModifier, 2},
                      {Qt::Key_PageUp, Qt::NoModifier, 1},
                      {Qt::Key_Home, Qt::NoModifier, 0}};
    for (const Key& k : keys) {
        QTest::keyClick(view, k.key, k.modifiers);
        EXPECT_EQ(view->GetCurrentPage(), k.page) << k.key;
        EXPECT_EQ(selectedRow(), k.page) << k.key;
    }

    // Hiding the only pen in the view empties the thumbnails of their drawing.
    const auto inkOf = [&](int row) {
        // Counts the dark pixels of a row's thumbnail, those with a grey value below 200. Two
        // pixels at each edge are left out, so that a thin border there does not count as drawing.
        const QImage picture = list->item(row)->icon().pixmap(list->iconSize()).toImage();
        int ink = 0;
        for (int y = 2; y < picture.height() - 2; ++y)
            for (int x = 2; x < picture.width() - 2; ++x)
                ink += qGray(picture.pixel(x, y)) < 200 ? 1 : 0;
        return ink;
    };
    // There must be ink before the pens are hidden, otherwise the zero afterwards would prove
    // nothing.
    ASSERT_GT(inkOf(0), 0);
    // The braces set the whole table to zero, which hides each pen, whichever one the plot uses.
    std::array<std::int32_t, kPenTableEntries> hidden{};
    view->SetPenVisibility(hidden.data());
    // Read without settling, so the thumbnails have to be up to date when SetPenVisibility
    // returns.
    EXPECT_EQ(inkOf(0), 0);
}

// The magnifier and the reference window first show beside the main window, wholly on the
// screen; their toolbar buttons follow them, also when they are closed by their own close box.
TEST(FirstStart, ToolWindowsFirstShowBesideTheMainWindowAndTheirButtonsFollowThem)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first main window covers the left half of the screen and leaves the right half free. The
    // second leaves 40 pixels at either side, too little for a tool window beside it, so that
    // window has to lie over it at the screen's right edge.
    struct Case {
        QRect frame;
        bool roomBeside;
    } const cases[] = {
        {QRect(screen.left(), screen.top() + 20, screen.width() / 2, screen.height() / 2), true},
        {QRect(screen.left() + 40, screen.top() + 30, screen.width() - 80, screen.height() - 60), false},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that both windows are placed as on a first use and not
        // where the case before left them.
        AppWorld world;
        const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
        ASSERT_TRUE(StartClassic(world, {plan}));
        CMainFrame* frame = world.Frame();
        frame->setGeometry(c.frame);
        Settle();
        // The frame geometry includes the title bar and borders, which is the area a tool window
        // must stay clear of.
        const QRect main = frame->frameGeometry();
        struct Window {
            int command;
            QWidget* window;
        } const windows[] = {{ids::kMagnifier, frame->GetMagnifierWindow()},
                             {ids::kReference, frame->GetReferenceWindow()}};
        for (const Window& w : windows) {
            QToolButton* button = BarButton(frame, w.command);
            ASSERT_TRUE(button && w.window) << w.command;
            QTest::mouseClick(button, Qt::LeftButton);
            // Showing the window and checking its button may take several rounds of events, hence
            // the longer wait.
            Settle(300);
            ASSERT_TRUE(w.window->isVisible()) << w.command;
            EXPECT_TRUE(button->isChecked()) << w.command;
            const QRect placed = w.window->geometry();
            EXPECT_TRUE(screen.contains(placed)) << w.command << " " << placed.x() << "," << placed.y();
            EXPECT_EQ(placed.top(), main.top()) << w.command;
            // QRect::right() is the last column inside the rectangle, so +1 is the first one
            // beyond it: a frame at 0 with a width of 960 has its right at 959, and the tool
            // window starts at 960.
            if (c.roomBeside)
                EXPECT_EQ(placed.left(), main.right() + 1) << w.command;
            else
                EXPECT_EQ(placed.right(), screen.right()) << w.command;
            if (w.command == ids::kMagnifier)
                SaveScreenshot(frame, c.roomBeside ? "magnifier-beside.png" : "magnifier-over.png");
            // Closed through the window itself and not through its button, so the button has to
            // learn of it. It also leaves the place free before the next window is opened.
            w.window->close();
            Settle(300);
            EXPECT_FALSE(w.window->isVisible()) << w.command;
            EXPECT_FALSE(button->isChecked()) << w.command;
        }
    }
}

// Both tool windows opened one after the other: the second does not hide the first.
TEST(FirstStart, BothToolWindowsShowSideBySideOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(StartClassic(world, {plan}));
    CMainFrame* frame = world.Frame();
    // Half the screen's width stays free at the right, and both tool windows have to share what is
    // there.
    frame->setGeometry(QRect(screen.left(), screen.top() + 20, screen.width() / 2, screen.height() / 2));
    Settle();
    for (const int command : {ids::kMagnifier, ids::kReference}) {
        QToolButton* button = BarButton(frame, command);
        ASSERT_NE(button, nullptr) << command;
        QTest::mouseClick(button, Qt::LeftButton);
        // The first window must be visible and in place before the second is opened, as the second
        // has to keep clear of it.
        Settle(300);
    }
    QWidget* magnifier = frame->GetMagnifierWindow();
    QWidget* reference = frame->GetReferenceWindow();
    ASSERT_TRUE(magnifier->isVisible() && reference->isVisible());
    // Compares the frames, so that a title bar of one lying over the other counts as well. On a
    // failure the positions and sizes are printed.
    EXPECT_FALSE(magnifier->frameGeometry().intersects(reference->frameGeometry()))
        << magnifier->frameGeometry().x() << "," << magnifier->frameGeometry().y() << " "
        << magnifier->frameGeometry().width() << "x" << magnifier->frameGeometry().height() << " / "
        << reference->frameGeometry().x() << "," << reference->frameGeometry().y() << " "
        << reference->frameGeometry().width() << "x" << reference->frameGeometry().height();
    EXPECT_TRUE(screen.contains(magnifier->geometry()));
    EXPECT_TRUE(screen.contains(reference->geometry()));
    SaveScreenshot(frame, "tool-windows-both.png");
}

// The same in either look, over a maximised main window, and on the start after one in which
// only one of them was opened.
TEST(FirstStart, BothToolWindowsShowSideBySideInEitherLookMaximisedAndAfterARestart)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        int ribbon;
        bool maximised;
        bool restart;
    } const cases[] = {
        {"ribbon", 1, false, false},
        {"classic maximised", 0, true, false},
        {"ribbon maximised", 1, true, false},
        {"classic after a restart", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppWorld world;
        const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
        // Used for both starts of the restart case. The look is written again before each start,
        // so the second one does not depend on what the first run stored at its end.
        const auto start = [&] {
            qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("useribbon"), c.ribbon);
            ASSERT_TRUE(world.Start({plan}));
            CMainFrame* frame = world.Frame();
            if (c.maximised)
                frame->showMaximized();
            else
                frame->setGeometry(
                    QRect(screen.left(), screen.top() + 20, screen.width() / 2, screen.height() / 2));
            Settle(100);
            // Waits until the drawing has its view, so that the tool windows are opened with a
            // document in place.
            ASSERT_TRUE(WaitFor([frame] { return frame->GetActiveView() != nullptr; }));
        };
        start();
        if (c.restart) {
            // The program ends without either tool window having been opened.
            world.Stop();
            // The same world starts again, so the program finds the profile that its first run
            // left behind.
            start();
        }
        CMainFrame* frame = world.Frame();
        for (const int command : {ids::kMagnifier, ids::kReference}) {
            // Runs the command directly, which needs no tool bar button and so works the same in
            // the ribbon and the classic look.
            ASSERT_TRUE(frame->RunCommand(command)) << command;
            Settle(100);
        }
        QWidget* magnifier = frame->GetMagnifierWindow();
        QWidget* reference = frame->GetReferenceWindow();
        ASSERT_TRUE(magnifier->isVisible() && reference->isVisible());
        EXPECT_FALSE(magnifier->frameGeometry().intersects(reference->frameGeometry()))
            << magnifier->frameGeometry().x() << "," << magnifier->frameGeometry().y() << " / "
            << reference->frameGeometry().x() << "," << reference->frameGeometry().y();
        EXPECT_TRUE(screen.contains(magnifier->geometry()));
        EXPECT_TRUE(screen.contains(reference->geometry()));
    }
}

TEST(FirstStart, OpenStartsBesideTheActiveDocumentWithEveryDrawingListedFirst)
{
    AppWorld world;
    // A folder apart from the world's own, so that the later check on the directory can only be
    // met by the document's place.
    qx::test::TempFolder elsewhere;
    const QString plan = elsewhere.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    SeenDialog seen;
    // Without an answer each dialog is cancelled; the test looks just at what it was opened with.
    WatchFileDialogs(seen);
    ASSERT_TRUE(StartClassic(world, {}));
    // No document and no folder used yet: not the folder the program started in, no name.
    world.app->OnFileOpen();
    ASSERT_EQ(seen.shown, 1);
    EXPECT_NE(seen.directory, world.dir.Path());
    EXPECT_TRUE(QFileInfo(seen.directory).isDir());
    EXPECT_EQ(seen.nameBox, QString());
    ASSERT_FALSE(seen.filters.isEmpty());
    // Checks how the entry begins, so the order of its first patterns counts, while those tested
    // in the loop below may stand at any place.
    EXPECT_TRUE(seen.filters.front().startsWith(QStringLiteral("All Supported Files (*.plt *.hpg *.hpgl")));
    for (const char* pattern : {"*.pdf", "*.tif", "*.dxf", "*.cgm", "*.zip", "*.qpr", "*.rtl", "*.pcl"})
        EXPECT_TRUE(seen.filters.front().contains(QLatin1String(pattern))) << pattern;
    // filter() returns all entries that contain the text, so comparing with a list of one also
    // rules out a second entry of that kind.
    EXPECT_EQ(seen.filters.filter(QStringLiteral("All Files")), QStringList({"All Files (*)"}));
    EXPECT_EQ(seen.filters.filter(QStringLiteral("HP-GL/2")),
              QStringList({"HP-GL/2 (*.hpg *.hpgl *plt *.hp2 *.pcl *.rtl)"}));

    ASSERT_NE(world.app->OpenDocumentFile(plan), nullptr);
    world.app->OnFileOpen();
    // Opening the document is enough to move the dialog there, although the dialog before was
    // cancelled. The name box stays empty and does not propose the open file.
    EXPECT_EQ(seen.directory, elsewhere.Path());
    EXPECT_EQ(seen.nameBox, QString());
    // The runner refers to the local seen, so it is taken out before the test returns.
    QXCFileDialog::SetModalRunner(nullptr);
}

TEST(FirstStart, SaveAsStartsInTheDocumentsFolderAndTheStatusBarShowsThePageAfterwards)
{
    AppWorld world;
    qx::test::TempFolder elsewhere;
    // The document is a copy in a folder of its own, which tells the document's folder apart from
    // both the test data and the world.
    const QString copy = elsewhere.File(QStringLiteral("three.plt"));
    ASSERT_TRUE(QFile::copy(kThreePages, copy));
    SeenDialog seen;
    WatchFileDialogs(seen, elsewhere.File(QStringLiteral("three.pdf")));
    theSettings.LastExportPath.clear();
    theSettings.SaveAsOpenFolder = 0;
    ASSERT_TRUE(StartClassic(world, {copy}));
    qx::test::RecordingPrompt prompt;
    // Cleared a second time, so that a path set during the start cannot decide where the dialog
    // opens.
    theSettings.LastExportPath.clear();
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    // Leaves the first page on purpose: a status bar that fell back to the first page after saving
    // would otherwise go unnoticed.
    QTest::keyClick(view, Qt::Key_PageDown);
    ASSERT_EQ(view->GetCurrentPage(), 1);
    ASSERT_TRUE(frame->RunCommand(32780));
    EXPECT_EQ(seen.directory, elsewhere.Path());
    // A file with content at the answered path shows that the save went through and did not stop
    // at the dialog.
    EXPECT_TRUE(QFileInfo(elsewhere.File(QStringLiteral("three.pdf"))).size() > 0);
    auto* pages = frame->statusBar()->findChild<QComboBox*>(QString::number(ids::kPageCombo));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 3);
    // Pages count from 0 in the view and from 1 in the box, so page 1 above reads as Page 2 here.
    EXPECT_EQ(pages->currentText(), QStringLiteral("Page 2"));
    QXCFileDialog::SetModalRunner(nullptr);
}

TEST(FirstStart, ClassicZoomBoxShowsTheZoomAndKeepsItsList)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(StartClassic(world, {plan}));
    CMainFrame* frame = world.Frame();
    auto* zoom = frame->findChild<QComboBox*>(QString::number(ids::kToolbarZoomCombo));
    ASSERT_NE(zoom, nullptr);
    // Checked before anything is typed: the box has to show the zoom of the document just opened.
    EXPECT_TRUE(zoom->currentText().endsWith(u'%')) << zoom->currentText().toStdString();
    for (const char* typed : {"123", "150", "77"}) {
        // Selecting the text makes the typed digits replace it; without this, 150 would be
        // inserted into the text left by 123.
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QLatin1String(typed));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        Settle();
        QStringList items;
        for (int i = 0; i < zoom->count(); ++i)
            items << zoom->itemText(i);
        // Compared after each value, so a typed zoom may neither be added to the list nor push an
        // entry out.
        EXPECT_EQ(items, CMainFrame::ZoomList()) << typed;
        // Only the beginning is compared, which leaves room for decimals or a percent sign after
        // the number.
        EXPECT_TRUE(zoom->currentText().startsWith(QLatin1String(typed)))
            << zoom->currentText().toStdString();
    }
}

// A drawing open in a program that finds no printer and prints with its dialog; the dialogs'
// stand-ins and the application's printer go with it.
struct PrinterlessWorld {
    PrinterlessWorld()
    {
        // The members are built before this body runs, so noTestPrinter has already dealt with the
        // variable when it is removed here, ahead of the program's start.
        qunsetenv("QUORVEX_TEST_PRINTER");
        qx::print::AppPrinter() = {};
        theSettings.PrintWithoutDialog = 0;
        // Kept as a flag because a fatal gtest assertion cannot be used in a constructor; SetUp
        // checks it.
        started = StartClassic(world, {world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes())});
    }
    // Runs as the fixture goes, and so also after a test that left early at a failed ASSERT. A
    // runner with references to that test's locals would otherwise stay in place for the next one.
    // The world itself is destroyed after this body.
    ~PrinterlessWorld()
    {
        CQXPrintDialog::SetRunner(nullptr);
        QXCFileDialog::SetModalRunner(nullptr);
        qx::print::AppPrinter() = {};
    }
    AppWorld world;
    ScopedEnv noTestPrinter{"QUORVEX_TEST_PRINTER", QString()};
    bool started = false;
};

// Prints from that program; on a machine with a printer there is nothing to show.
class PrinterlessPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp and gtest then leaves out the test body, so World() is not
        // called while printerless is still null.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            GTEST_SKIP() << "this machine has a printer";
        printerless = std::make_unique<PrinterlessWorld>();
        // A fatal failure in SetUp also keeps the test body from running, so the tests can rely on
        // an open drawing.
        ASSERT_TRUE(printerless->started);
    }
    // Valid once SetUp has come to its end, as it dereferences the pointer filled there.
    AppWorld& World() { return printerless->world; }

    std::unique_ptr<PrinterlessWorld> printerless;
};

// Without any printer the user hears why and can still print into a PDF file.
TEST_F(PrinterlessPrint, PrintWithoutAPrinterSaysSoAndOffersAPdfFile)
{
    AppWorld& world = World();
    qx::test::RecordingPrompt prompt;
    const QString pdf = world.dir.File(QStringLiteral("printed.pdf"));
    SeenDialog seen;
    WatchFileDialogs(seen, pdf);
    QStringList printers;
    // Stands in for the print dialog's modal loop: it notes the printers on offer and then clicks
    // a button of the dialog, whose result goes back as if a user had closed it.
    CQXPrintDialog::SetRunner([&printers](CQXPrintDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QString::number(CQXPrintDialog::IDC_PRINTER));
        // A missing combo box leaves the list empty, so the comparison below fails and the test
        // does not crash here.
        for (int i = 0; combo && i < combo->count(); ++i)
            printers << combo->itemText(i);
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return dialog.result();
    });
    ASSERT_TRUE(world.Frame()->RunCommand(57607));
    CQXPrintDialog::SetRunner(nullptr);
    QXCFileDialog::SetModalRunner(nullptr);
    // Exactly one message is expected; a second one would trouble the user twice for the same
    // reason.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.front().contains(QStringLiteral("no printer")))
        << prompt.texts.front().toStdString();
    // The entry for a PDF file has to be the sole choice when the system reports no printer.
    EXPECT_EQ(printers, QStringList({QString::fromLatin1(CQXPrintDialog::kPdfFileEntry)}));
    EXPECT_EQ(seen.shown, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so this tells real output from an empty or foreign
    // file.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    qx::print::AppPrinter() = {};
}

// A second print into a PDF file does not silently take the first one's place: the file dialog
// asks again, proposing the last file; cancelled, the first PDF stays as it was.
TEST_F(PrinterlessPrint, PrintingAgainIntoAPdfFileAsksBeforeReplacingTheLastOne)
{
    AppWorld& world = World();
    qx::test::RecordingPrompt prompt;
    CQXPrintDialog::SetRunner([](CQXPrintDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return dialog.result();
    });
    const QString first = world.dir.File(QStringLiteral("first.pdf"));
    const QString second = world.dir.File(QStringLiteral("second.pdf"));
    SeenDialog seen;
    WatchFileDialogs(seen, first);
    ASSERT_TRUE(world.Frame()->RunCommand(57607));
    ASSERT_EQ(seen.shown, 1);
    // Kept in full, so that the later checks compare the whole file and would notice a rewrite of
    // the same size.
    const QByteArray printed = qx::test::FileContents(first);
    ASSERT_TRUE(printed.startsWith("%PDF-"));

    // Asked again, with the last file proposed; cancelled, nothing is printed over it.
    seen = {};
    // The former runner holds a copy of the first answer, so a new one is needed to cancel.
    // Resetting seen makes a count of 1 below mean one new dialog.
    WatchFileDialogs(seen);
    // The result is not asserted, since the print is cancelled; what counts is the dialog shown
    // and the file left alone.
    world.Frame()->RunCommand(57607);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.nameBox, QStringLiteral("first.pdf"));
    EXPECT_EQ(qx::test::FileContents(first), printed);

    // Another name: the print goes there and the first file is kept.
    seen = {};
    WatchFileDialogs(seen, second);
    ASSERT_TRUE(world.Frame()->RunCommand(57607));
    EXPECT_EQ(seen.shown, 1);
    EXPECT_TRUE(qx::test::FileContents(second).startsWith("%PDF-"));
    // Printing to the second name must leave the first file byte for byte as it was.
    EXPECT_EQ(qx::test::FileContents(first), printed);
    CQXPrintDialog::SetRunner(nullptr);
    QXCFileDialog::SetModalRunner(nullptr);
    qx::print::AppPrinter() = {};
}

TEST(FirstStart, OpenFromInternetTakesFileAddressesOrSaysWhyNot)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(StartClassic(world, {}));
    qx::test::RecordingPrompt prompt;
    // A file address leads to the same document as its path would, and without a message.
    EXPECT_NE(world.app->OpenFromUrl(QUrl::fromLocalFile(plan).toString()), nullptr);
    EXPECT_EQ(world.WindowTitles(), QStringList({"plan.plt"}));
    EXPECT_TRUE(prompt.texts.isEmpty());
    // Two kinds of refusal: a file address whose file is missing, and a scheme that the program
    // does not open. Each has to return null and give its own reason in a single message.
    const struct {
        QString address;
        const char* reason;
    } refused[] = {
        {QUrl::fromLocalFile(world.dir.File(QStringLiteral("gone.plt"))).toString(), "no such file"},
        {QStringLiteral("gopher://example.org/plan.plt"), "can be opened"},
    };
    for (const auto& r : refused) {
        // The prompt keeps collecting, so the texts of the address before are dropped to make the
        // count below hold for this one.
        prompt.texts.clear();
        EXPECT_EQ(world.app->OpenFromUrl(r.address), nullptr);
        ASSERT_EQ(prompt.texts.size(), 1) << r.address.toStdString();
        EXPECT_TRUE(prompt.texts.front().contains(QLatin1String(r.reason)))
            << prompt.texts.front().toStdString();
    }
}

// Monochrome draws in the background's opposite: white ink on black, black on white.
TEST(FirstStart, MonochromeInkStandsOutFromTheBackground)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(StartClassic(world, {plan}));
    CQuorvexDoc* doc = world.Frame()->GetActiveView()->GetDocument();
    ASSERT_NE(doc, nullptr);
    // The third colour is dark but not black. Its grey value is (20*11 + 20*16 + 90*5) / 32 = 30,
    // so white ink differs by 225 and counts below, while black ink would differ by just 30 and be
    // missed.
    for (const QRgb background : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(20, 20, 90)}) {
        QImage page(200, 200, QImage::Format_RGB32);
        page.fill(background);
        {
            // The device context paints on the page and is gone at the end of this block, before
            // the pixels are read.
            qx::CDeviceContext dc(page);
            const RECT clip{0, 0, 199, 199};
            const COLORREF bg = RGB(qRed(background), qGreen(background), qBlue(background));
            doc->Draw(dc, 0.04, 10, 10, 0, &clip, 0, 1, 0, 0, 1, 0, bg, nullptr, nullptr, 0);
        }
        // A pixel counts as ink when its grey value is more than 128 away from the background's,
        // whichever way. This serves light and dark backgrounds alike and leaves out faint edges.
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += std::abs(qGray(page.pixel(x, y)) - qGray(background)) > 128 ? 1 : 0;
        EXPECT_GT(ink, 100) << std::hex << background;
    }
}

TEST(FirstStart, TitleNamesTheActiveDocumentAndWindowsShowTheProgramIcon)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    const QString other = world.dir.Write(QStringLiteral("other.plt"), qx::test::PlotBytes(2000));
    ASSERT_TRUE(StartClassic(world, {plan, other}));
    CMainFrame* frame = world.Frame();
    const QString program = world.app->GetAppName();
    // The file named last is the active one after the start, so the title shows it and not the
    // first.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("other.plt \u2014 ") + program);
    // Changes the active document without opening or closing one, so the title has to follow the
    // activation itself.
    frame->GetMdiArea()->setActiveSubWindow(frame->FindDocumentWindow(plan));
    Settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("plan.plt \u2014 ") + program);
    const QIcon icon = frame->MDIGetActive()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // QIcon has no comparison of its own, so both icons are drawn at the same size and the images
    // are compared.
    EXPECT_EQ(icon.pixmap(16).toImage(), frame->windowIcon().pixmap(16).toImage());
    world.app->OnCloseAll();
    ASSERT_TRUE(WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    // The title may be updated after the last window has gone, so more events are let through
    // before it is read.
    Settle(300);
    EXPECT_EQ(frame->windowTitle(), program);
}

TEST(FirstStart, TextsReadAsTheyShould)
{
    AppWorld world;
    ASSERT_TRUE(StartClassic(world, {}));
    CMainFrame* frame = world.Frame();
    // No entry of the bars' menus ends in four dots, and each names one thing once.
    QStringList texts;
    for (QAction* action : frame->findChildren<QAction*>()) {
        // The ampersand marks the shortcut letter and is not part of what a user reads, so it is
        // taken out before comparing.
        const QString text = action->text().remove(u'&');
        EXPECT_FALSE(text.endsWith(QStringLiteral("...."))) << text.toStdString();
        if (!text.isEmpty())
            texts << text;
    }
    // Ties commands to their exact captions, dots included, so a change of wording in the program
    // has to be repeated here.
    const struct {
        int command;
        const char* text;
    } commands[] = {
        {33070, "Hot Folder Printing..."},
        {ids::kOutlookBar, "Shortcuts Bar"},
        {32806, "Pen Table..."},
        {32807, "Pen Table Settings..."},
    };
    for (const auto& c : commands) {
        QAction* action = frame->Commands().Action(static_cast<unsigned>(c.command));
        ASSERT_NE(action, nullptr) << c.command;
        EXPECT_EQ(action->text().remove(u'&'), QLatin1String(c.text)) << c.command;
    }
    // Looks through the collected texts for the name written as one word; an empty result means
    // that none of them has it.
    EXPECT_EQ(texts.filter(QStringLiteral("PenTable")), QStringList());

    qx::markupui::CTextExtract extract;
    QStringList buttons;
    for (QPushButton* button : extract.findChildren<QPushButton*>())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Save..."))) << buttons.join(u'|').toStdString();

    CMarkupSave save;
    QStringList labels;
    for (QLabel* label : save.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Markup has been changed for the file named:")));

    // Built but not shown: the title and captions are there once the constructor has run.
    CPDFPublishSheet publisher;
    EXPECT_EQ(publisher.windowTitle(), QStringLiteral("Publish PDF"));
    QStringList boxes;
    for (QCheckBox* box : publisher.findChildren<QCheckBox*>())
        boxes << box->text();
    EXPECT_TRUE(boxes.contains(QStringLiteral("Open PDF in the default PDF viewer")))
        << boxes.join(u'|').toStdString();

    // The program's page setup and the printer's setup are told apart.
    CPageSetupSheet pageSetup;
    QString printSetupTitle;
    // Set up before the command, since a modal dialog holds RunCommand until it is closed.
    // Rejecting it lets the command return without changing the printer's setup.
    qx::test::WhenShown<QDialog>([&printSetupTitle](QDialog& dialog) {
        printSetupTitle = dialog.windowTitle();
        dialog.reject();
    });
    ASSERT_TRUE(frame->RunCommand(57606));
    // An empty title would also differ from the page setup's title, so this first makes sure that
    // the dialog really came up.
    EXPECT_FALSE(printSetupTitle.isEmpty());
    EXPECT_NE(printSetupTitle, pageSetup.windowTitle());

    // The width box shows the width of the pen picked, from the start.
    const int metric = theSettings.Metric;
    // A global setting, changed for the check and put back at the end of the test.
    theSettings.Metric = 1;
    CPenTable pens;
    // The pens all get the same width, so the expected text does not depend on which of the four
    // is picked at first.
    for (int i = 0; i < 4; ++i)
        pens.SetPen(i, i, 0, 0.01, 0xFFFFFFFFu);
    // Called directly, so the boxes are filled without showing the dialog.
    pens.OnInitDialog();
    // The stored width of 0.01 inch is shown in millimetres: 0.01 * 25.4 = 0.254.
    EXPECT_EQ(pens.findChild<QLineEdit*>(QStringLiteral("1150"))->text(), QStringLiteral("0.254"));
    // The check above is an EXPECT, which does not return on failure, so the old value is put back
    // in that case too.
    theSettings.Metric = metric;
}

// A conversion names the program and its version as the PDF's producer, not the maker.
TEST(FirstStart, WrittenPdfsNameTheProgramAsProducer)
{
    AppWorld world;
    world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    // Converts without the world's usual start: the names are bare, and the result is looked for
    // in the world's folder. An exit code of 0 is required before the file is read.
    ASSERT_EQ(world.RunProgram({"-c", "PDF", "a.plt", "a.pdf"}, false), 0);
    QFile pdf(world.dir.File(QStringLiteral("a.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Searched in the raw bytes, so the entry has to stand in the file as plain text with exactly
    // this name and version.
    EXPECT_TRUE(bytes.contains("/Producer (Quorvex 7.0.0)"));
    // The pattern is left open at its end, so any producer text that begins this way is caught,
    // whatever follows.
    EXPECT_FALSE(bytes.contains("Producer (Oltrane"));
}

// On a screen of 800 x 600 nothing a user reads is cut: the status bar's boxes, the zoom box with
// a long zoom, the thumbnails' captions and the batch dialog's output folder.
TEST(FirstStart, EveryTextFitsAt800x600)
{
    AppWorld world;
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("pagethumb"), 1);
    ASSERT_TRUE(StartClassic(world, {kThreePages}, QSize(800, 600)));
    CMainFrame* frame = world.Frame();
    // Brings the pages to the front of the Shortcuts box, because the thumbnails' width is checked
    // below and a hidden page may not have been laid out at this size.
    if (auto* bar = frame->findChild<QDockWidget*>(QString::number(ids::kOutlookBar)))
        if (auto* panes = qobject_cast<QToolBox*>(bar->widget()))
            panes->setCurrentWidget(frame->GetPageList());
    // A long text on purpose: four digits, a point and two decimals have to fit both in the status
    // bar and in the zoom box.
    frame->SetZoomText(QStringLiteral("1181.21%"));
    Settle(200);
    SaveScreenshot(frame, "800x600.png");

    // The size hint is the width a box asks for, so a narrower one would cut its text. Hidden
    // boxes are skipped, as their size says nothing about what a user sees.
    for (QComboBox* box : frame->statusBar()->findChildren<QComboBox*>())
        if (box->isVisible())
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
    // Measures the text in the label's own font against the area inside its frame and margins. The
    // message pane is left out of this check.
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() &&
            label->objectName() != QString::number(ids::kPaneMessage))
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
    auto* zoom = frame->findChild<QComboBox*>(QString::number(ids::kToolbarZoomCombo));
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->isVisible());
    // The 4 extra pixels allow for the space between the edit's border and its text.
    EXPECT_GE(zoom->lineEdit()->width(),
              zoom->fontMetrics().horizontalAdvance(QStringLiteral("1181.21%")) + 4);

    CPageListControl* list = frame->GetPageList();
    ASSERT_EQ(list->count(), 3);
    // The viewport is what remains beside a vertical scroll bar. If a grid cell were wider than
    // that, its caption would be cut.
    EXPECT_GE(list->viewport()->width(), list->gridSize().width());

    CBatchConvert batch(frame);
    batch.show();
    Settle(100);
    auto* folder = batch.findChild<QWidget*>(QStringLiteral("1150"));
    ASSERT_NE(folder, nullptr);
    // Puts in a path of realistic length, since the loop below skips empty edits and would not
    // test this one otherwise.
    qobject_cast<QLineEdit*>(folder)->setText(QStringLiteral("/home/user/Drawings/Converted"));
    SaveScreenshot(&batch, "batch-800x600.png");
    // The dialog as a whole has to fit the small screen too, not just the texts in it.
    EXPECT_LE(batch.width(), 800);
    EXPECT_LE(batch.height(), 600);
    for (QLineEdit* edit : batch.findChildren<QLineEdit*>()) {
        // An edit that is hidden or empty has no text that could be cut.
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        // The text's width plus 8 pixels for the frame and inner margins. The object name and the
        // text are printed to show which edit is too narrow.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
            << edit->objectName().toStdString() << " " << edit->text().toStdString();
    }
}
