/*
 * Drives a pane of the main window that shows a folder tree above a file list, using real widgets,
 * simulated clicks and keys, and folders made on disk. Some tests build the pane alone on a
 * temporary profile; the others write the profile, start the whole program and reach the pane
 * through the main window. Stored values have to be in the profile before the start or the pane's
 * constructor, because that is when a case takes effect. The folder appears through a timer tick
 * and a model that reads in the background, so the checks that depend on either poll with WaitFor.
 */
#include "AppFixture.h"

#include "docview/PdfPublisherSupport.h"
#include "frame/ExplorerFrameWnd.h"
#include "frame/InternetOpen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileSystemModel>
#include <QSplitter>
#include <QTest>
#include <QToolBox>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
// Serves twice: as the profile section that holds the folder and as the title of the pane's page
// in the Shortcuts box. Changing one use means splitting the constant.
const QString kExplorer = QStringLiteral("Explorer");
const QString kPath = QStringLiteral("Path (Unicode)");

// Longer than one tick of the pane's folder timer.
constexpr int kPastOneTickMs = 1300;

// The dock is found by its object name, the command id written as a decimal number. Gives null
// when the dock is missing or holds something other than a tool box.
QToolBox* Shortcuts(const AppWorld& world)
{
    auto* bar = world.Frame()->findChild<QDockWidget*>(QString::number(ids::kOutlookBar));
    return bar ? qobject_cast<QToolBox*>(bar->widget()) : nullptr;
}

// Clicks the Shortcuts bar's button of that page, as the user would.
bool ClickPage(QToolBox* box, const QString& title)
{
    // QToolBox offers no access to its page buttons, so they are searched by caption among its
    // descendants. Hidden buttons are passed over, and without a match nothing is clicked and the
    // caller gets false. The box must not be null.
    for (auto* button : box->findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    return false;
}

// Starts the program with the Explorer allowed and the given stored folder (none when empty).
CExplorerFrameWnd* StartWithExplorer(AppWorld& world, const QString& storedFolder, int includeHidden = 0)
{
    // These entries are written before Start so that the program finds them while it builds its
    // window.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("allowexplorer"), 1);
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("IncludeHidden"), includeHidden);
    // An earlier run without the Explorer hid it for the rest of this process.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("HideExplorer"), 0);
    // An empty folder leaves the stored entry as it is, so a second start in the same world picks
    // up what the first run left there. The vanished-folder test depends on this.
    if (!storedFolder.isEmpty())
        qx::Profile().WriteProfileString(kExplorer, kPath, storedFolder);
    // Null comes back both for a failed start and for a window without the pane, so callers assert
    // on the result before they use it.
    if (!world.Start({}))
        return nullptr;
    world.Frame()->resize(800, 600);
    return world.Frame()->findChild<CExplorerFrameWnd*>();
}

// The names the list shows, sorted, once the model has read the folder.
QStringList ListedNames(CExplorerListView* list, int expected)
{
    QStringList names;
    // The model fills in the background, so the rows are read anew at each poll. The names are
    // cleared first, otherwise the rows of one poll would add to those of the last.
    WaitFor([&] {
        names.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            names << list->model()->index(row, 0, root).data().toString();
        // Extra names also end the wait and reach the caller's comparison: with 2 expected and 3
        // listed, the returned list differs and the check fails. After a timeout the caller gets
        // whatever was there.
        return names.size() >= expected;
    });
    // Sorting makes the comparison independent of the order in the view. A dot sorts before
    // letters, hence .b.plt and .hid stand first in the expected lists.
    names.sort();
    return names;
}

// a.plt, .b.plt, .hid/, sub/ (holding c.plt) and a FIFO.
QString MakeMixedFolder(const QString& base)
{
    const QString folder = base + QStringLiteral("/mixed");
    // mkpath creates missing parents too, so this call also makes the mixed folder itself. The sub
    // folder has to exist before sub/c.plt is opened for writing below.
    QDir().mkpath(folder + QStringLiteral("/.hid"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    for (const char* name : {"a.plt", ".b.plt", "sub/c.plt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(qx::test::PlotBytes());
    }
    // mkfifo fails when the name already exists, so a base folder can be used for one call. As
    // with a file that cannot be written, the failure is reported by an empty path.
    if (::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600) != 0)
        return {};
    return folder;
}

// Installs itself as the help handler for as long as it lives and keeps the topics in the order
// they were asked for. The handler captures this, so the destructor has to remove it before the
// object goes.
struct HelpRecorder {
    HelpRecorder()
    {
        qx::docview::SetHelpHandler([this](QWidget*, const QString& topic) { topics << topic; });
    }
    ~HelpRecorder() { qx::docview::SetHelpHandler(nullptr); }
    QStringList topics;
};

} // namespace

TEST(ExplorerPane, RowsStartAtTheStoredSizesOr400By200)
{
    struct Case {
        const char* name;
        int folderW, folderH, fileW, fileH; // -2: not stored
        int treeRow, listRow;
    };
    // A negative stored width makes the whole pair count as missing: -1 by 150 gives a row of 200,
    // not 150. With 150 and 250 stored, the heights are taken as they are.
    const Case cases[] = {
        {"nothing stored", -2, -2, -2, -2, 200, 200},
        {"negative width", -1, 150, -2, -2, 200, 200},
        {"stored sizes", 300, 150, 300, 250, 150, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::test::TempProfile profile;
        const auto store = [](const char* section, int w, int h) {
            // Here -2 writes nothing, while -1 really goes into the profile, which keeps an absent
            // size and a negative one apart.
            if (w == -2)
                return;
            qx::Profile().WriteProfileInt(QString::fromLatin1(section), QStringLiteral("W"), w);
            qx::Profile().WriteProfileInt(QString::fromLatin1(section), QStringLiteral("H"), h);
        };
        store("FolderList", c.folderW, c.folderH);
        store("FileList", c.fileW, c.fileH);
        CExplorerFrameWnd pane;
        // The splitter handle takes its height from the pane. Adding it leaves exactly 400 for the
        // rows, so 200 + 200 and 150 + 250 fit without being scaled.
        pane.resize(250, 400 + pane.GetSplitter()->handleWidth());
        pane.show();
        // The splitter shares out its height when it is laid out, so its sizes mean something only
        // once the pane is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        EXPECT_EQ(pane.GetSplitter()->sizes(), QList<int>({c.treeRow, c.listRow}));
    }
}

TEST(ExplorerPane, RowSizesAreStoredWhenThePaneGoes)
{
    qx::test::TempProfile profile;
    // theSettings is shared by the whole process, so the value is set here rather than taken from
    // whatever ran before.
    theSettings.SaveOnExit = 1;
    {
        // The sizes are written when the pane is destroyed, so it lives in a block that ends
        // before the profile is read.
        CExplorerFrameWnd pane;
        pane.resize(250, 400 + pane.GetSplitter()->handleWidth());
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        // 100 + 300 fills the 400 available, so the splitter keeps these numbers instead of
        // stretching them in proportion.
        pane.GetSplitter()->setSizes({100, 300});
    }
    // The default of 0 differs from the expected heights and width, so an entry that was not
    // written fails the check.
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("FolderList"), QStringLiteral("H"), 0), 100);
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("FileList"), QStringLiteral("H"), 0), 300);
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("FileList"), QStringLiteral("W"), 0), 250);

    // A pane that was never laid out keeps the sizes it started with.
    {
        // This pane is destroyed without having been shown. It must not overwrite the entries with
        // sizes from a splitter that had no layout, so 100 and 300 are expected again.
        CExplorerFrameWnd hidden;
    }
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("FolderList"), QStringLiteral("H"), 0), 100);
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("FileList"), QStringLiteral("H"), 0), 300);
}

TEST(ExplorerPane, ShowsTheStoredFolderOnceVisibleAndFollowsTheTree)
{
    AppWorld world;
    const QString stored = world.dir.Path() + QStringLiteral("/stored");
    const QString other = world.dir.Path() + QStringLiteral("/other");
    QDir().mkpath(stored);
    QDir().mkpath(other);
    CExplorerFrameWnd* pane = StartWithExplorer(world, stored);
    ASSERT_NE(pane, nullptr);
    QToolBox* box = Shortcuts(world);
    CExplorerListView* list = pane->GetListView();
    // The pane is the first page and ticks from its start: on a slow machine the first tick can
    // come before the click, and then the page was visible when it came.
    const bool clickedBeforeTheTick = !list->IsFolderSet();
    ASSERT_TRUE(ClickPage(box, QStringLiteral("Pages")));
    // The condition never holds, so this waits the full time while timers run. At least one tick
    // falls into it with the pane's page hidden.
    WaitFor([] { return false; }, kPastOneTickMs);
    if (clickedBeforeTheTick) {
        EXPECT_FALSE(list->IsFolderSet());
        EXPECT_EQ(list->model(), nullptr);
    }

    // With the page in front again the next tick may show the folder, which is why a wait of just
    // over one tick is enough.
    ASSERT_TRUE(ClickPage(box, kExplorer));
    EXPECT_TRUE(WaitFor([&] { return list->GetCurrentFolder() == stored; }, kPastOneTickMs));
    EXPECT_EQ(list->model(), list->GetModel());

    CExplorerTreeView* tree = pane->GetTreeView();
    // No wait follows: the list has to change folder within this call, as a direct result of the
    // tree's new current index.
    tree->setCurrentIndex(tree->GetModel()->index(other));
    EXPECT_EQ(list->GetCurrentFolder(), other);
    EXPECT_EQ(list->rootIndex(), list->GetModel()->index(other));

    // Taken only when the variable is set. It moves the tree to another folder, so the code after
    // it must not assume that the list still shows the folder chosen above.
    if (const QByteArray shot = qgetenv("QX_SCREENSHOT_EXPLORER"); !shot.isEmpty()) {
        const QModelIndex plots = tree->GetModel()->index(QStringLiteral(QX_TEST_DATA_DIR "/plots"));
        tree->setCurrentIndex(plots);
        WaitFor([] { return false; }, 500);
        tree->scrollTo(plots);
        world.Frame()->grab().save(QString::fromLocal8Bit(shot));
    }

    // Read after the optional screenshot, which may have changed the folder, and before Stop,
    // after which the list is no longer touched.
    const QString shown = list->GetCurrentFolder();
    world.Stop();
    EXPECT_EQ(qx::Profile().GetProfileString(kExplorer, kPath), shown);
}

TEST(ExplorerPane, ARunThatNeverShowedTheFolderKeepsItAndAVanishedFolderListsNothing)
{
    AppWorld world;
    const QString gone = world.dir.Path() + QStringLiteral("/no such folder");
    CExplorerFrameWnd* pane = StartWithExplorer(world, gone);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(ClickPage(Shortcuts(world), QStringLiteral("Pages")));
    WaitFor([] { return false; }, kPastOneTickMs);
    world.Stop();
    // The page was left before the wait, so this run should not have replaced the stored path,
    // even though that folder does not exist.
    EXPECT_EQ(qx::Profile().GetProfileString(kExplorer, kPath), gone);

    pane = StartWithExplorer(world, QString());
    ASSERT_NE(pane, nullptr);
    CExplorerListView* list = pane->GetListView();
    // This time the pane's page stays in front, so a tick sets the folder; 3000 ms leaves room for
    // two ticks on a slow machine.
    ASSERT_TRUE(WaitFor([&] { return list->IsFolderSet(); }, 3000));
    // The missing path is still reported as the current folder, but no model is attached, so the
    // view has no rows.
    EXPECT_EQ(list->GetCurrentFolder(), gone);
    EXPECT_EQ(list->model(), nullptr);
}

TEST(ExplorerPane, ListsRegularItemsAndOpensOnlyRegularFiles)
{
    struct Case {
        int includeHidden;
        QStringList names;   // in the list
        QStringList folders; // in the tree
    };
    // The FIFO appears in neither case. Showing hidden items adds .b.plt and .hid to the list, but
    // only .hid to the tree, which holds folders alone.
    const Case cases[] = {
        {0, {"a.plt", "sub"}, {"sub"}},
        {1, {".b.plt", ".hid", "a.plt", "sub"}, {".hid", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includeHidden);
        AppWorld world;
        const QString folder = MakeMixedFolder(world.dir.Path());
        ASSERT_FALSE(folder.isEmpty());
        CExplorerFrameWnd* pane = StartWithExplorer(world, folder, c.includeHidden);
        ASSERT_NE(pane, nullptr);
        CExplorerListView* list = pane->GetListView();
        ASSERT_TRUE(WaitFor([&] { return list->GetCurrentFolder() == folder; }, 3000));
        EXPECT_EQ(ListedNames(list, c.names.size()), c.names);
        // The tree lists the same folders as the list.
        CExplorerTreeView* tree = pane->GetTreeView();
        const QModelIndex inTree = tree->GetModel()->index(folder);
        QStringList folders;
        WaitFor([&] {
            // QFileSystemModel reads a folder on request. Without the fetch the row count could
            // stay at zero for a branch that was not expanded.
            if (tree->GetModel()->canFetchMore(inTree))
                tree->GetModel()->fetchMore(inTree);
            folders.clear();
            for (int row = 0; row < tree->GetModel()->rowCount(inTree); ++row)
                folders << tree->GetModel()->index(row, 0, inTree).data().toString();
            folders.sort();
            // Unlike ListedNames this waits for the exact list, so a surplus folder runs into the
            // timeout and shows up in the comparison below.
            return folders == c.folders;
        });
        EXPECT_EQ(folders, c.folders);
    }

    AppWorld world;
    const QString folder = MakeMixedFolder(world.dir.Path());
    CExplorerFrameWnd* pane = StartWithExplorer(world, folder);
    ASSERT_NE(pane, nullptr);
    CExplorerListView* list = pane->GetListView();
    ASSERT_TRUE(WaitFor([&] { return list->GetCurrentFolder() == folder; }, 3000));
    ASSERT_EQ(ListedNames(list, 2), QStringList({"a.plt", "sub"}));

    // Enter on a folder enters it.
    list->setFocus();
    list->setCurrentIndex(list->GetModel()->index(folder + QStringLiteral("/sub")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->GetCurrentFolder(), folder + QStringLiteral("/sub"));
    EXPECT_EQ(ListedNames(list, 1), QStringList({"c.plt"}));
    EXPECT_TRUE(world.WindowTitles().isEmpty());

    // A FIFO is never opened (reading it would block); a regular file opens as a document.
    list->ActivatePath(folder + QStringLiteral("/pipe"));
    EXPECT_TRUE(world.WindowTitles().isEmpty());
    list->DisplayFolder(folder);
    // Called for its wait alone: the model should have listed the folder again before a.plt is
    // made current.
    ListedNames(list, 2);
    const QModelIndex file = list->GetModel()->index(folder + QStringLiteral("/a.plt"));
    list->setCurrentIndex(file);
    // Key_Enter is the keypad's key, Key_Return above is the main one; between them both keys are
    // covered.
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_TRUE(WaitFor([&] { return !world.WindowTitles().isEmpty(); }, 3000));
    EXPECT_EQ(world.WindowTitles(), QStringList({"a.plt"}));
}

TEST(ExplorerPane, NoExplorerWhenNotAllowed)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int allow;
    };
    // Either switch is enough by itself: -ne wins over a profile that allows the pane, and a 0 in
    // the profile needs no argument.
    const Case cases[] = {
        {"-ne", {QStringLiteral("-ne")}, 1},
        {"allowexplorer 0", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppWorld world;
        qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("allowexplorer"), c.allow);
        ASSERT_TRUE(world.Start(c.arguments));
        EXPECT_EQ(world.Frame()->findChild<CExplorerFrameWnd*>(), nullptr);
        QToolBox* box = Shortcuts(world);
        // The Shortcuts box itself must still be there; it just lacks the Explorer page.
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->count(); ++i)
            EXPECT_NE(box->itemText(i), kExplorer);
    }
}

TEST(ExplorerPane, F1AsksForThePaneAndDialogTopics)
{
    // Declared outside the block so that it outlives the program started inside it and also serves
    // the dialog afterwards.
    HelpRecorder help;
    {
        AppWorld world;
        CExplorerFrameWnd* pane = StartWithExplorer(world, world.dir.Path());
        ASSERT_NE(pane, nullptr);
        world.Frame()->activateWindow();
        // Keyboard focus needs an active window, so the test waits for that before it gives focus
        // to the list and the tree.
        ASSERT_TRUE(QTest::qWaitForWindowActive(world.Frame()));
        pane->GetListView()->setFocus();
        QTest::keyClick(pane->GetListView(), Qt::Key_F1);
        pane->GetTreeView()->setFocus();
        QTest::keyClick(pane->GetTreeView(), Qt::Key_F1);
        EXPECT_EQ(help.topics, QStringList({"workbar.htm", "workbar.htm"}));
    }

    help.topics.clear();
    // The world and its profile ended with the block, so the dialog gets a temporary profile of
    // its own.
    qx::test::TempProfile profile;
    CInternetOpen dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialog.findChild<QComboBox*>(QStringLiteral("1144")), Qt::Key_F1);
    EXPECT_EQ(help.topics, QStringList({"urlopen.htm"}));
}
