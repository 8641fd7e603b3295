// The "Project" page of the Shortcuts bar: the tree of the frame's project, its context menu and
// its commands, the project dialogs played as a user plays them, and the double click.
#include "AppFixture.h"

#include "app/Project.h"
#include "docview/QuorvexDoc.h"
#include "frame/FrameCommands.h"
#include "frame/ProjectTreeCtrl.h"
#include "platform/CodePage.h"
#include "support/StoredZip.h"
#include "util/controls/QXCFileDialog.h"

#include <QDockWidget>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBox>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

// The menu test at the end of the file reads the same numbers back as the object names of the
// menu's entries, so a command that gets another number has to be changed in both places.
enum : int {
    kAddFiles = 32930,
    kSaveProject = 32931,
    kLoadProject = 32932,
    kRemoveFile = 32940,
    kOpenFile = 32942,
    kAddLoadedFiles = 32943,
};

// What the last project or file dialog was opened with.
struct SeenDialog {
    QString directory;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    int shown = 0;
};

// Every file dialog answers with the files (all in one folder), or is cancelled without any.
void AnswerFileDialogs(SeenDialog& seen, const QStringList& files)
{
    // The runner keeps `seen` by reference and the files by value: `seen` must live as long as a
    // dialog can still run, while the list may be a temporary. A later call replaces the runner,
    // which is how one test plays several dialogs in turn.
    QXCFileDialog::SetModalRunner([&seen, files](QXCFileDialog& dialog) {
        ++seen.shown;
        // The dialog's state is read before it is answered, because the answer below moves it to
        // the folder of the files. Read later, the folder would be that of the chosen file and no
        // longer the one the command opened the dialog in.
        seen.directory = dialog.directory().absolutePath();
        seen.filters = dialog.nameFilters();
        seen.mode = dialog.fileMode();
        seen.accept = dialog.acceptMode();
        if (files.isEmpty())
            return int(QDialog::Rejected);
        if (files.size() == 1) {
            dialog.selectFile(files.front());
        } else {
            // Several names are typed the way the dialog shows them: quoted, in its folder.
            dialog.setDirectory(QFileInfo(files.front()).absolutePath());
            QStringList quoted;
            // For a.plt and b.plt the text becomes "a.plt" "b.plt", each name in its own quotes,
            // so that a name with a space stays one name. The folder comes from the first file
            // alone.
            for (const QString& f : files)
                quoted << u'"' + QFileInfo(f).fileName() + u'"';
            // This needs a dialog built from widgets that holds a line edit of this object name;
            // the result of the search is used as it comes.
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted.join(u' '));
        }
        return int(QDialog::Accepted);
    });
}

// The runner is static state of the dialog class and would outlive the test. A destructor clears
// it even when a failed ASSERT leaves the test early.
struct NoDialogRunner {
    ~NoDialogRunner() { QXCFileDialog::SetModalRunner(nullptr); }
};

// The classic frame with the Project page shown, and a.plt and b.plt beside it.
struct ProjectWorld {
    // Members are destroyed from the bottom up, so the runner, which may still refer to a
    // SeenDialog that is gone, is cleared before the application is torn down. Keep `reset` below
    // `world`.
    AppWorld world;
    NoDialogRunner reset;
    qx::test::QuietClose quiet;
    CMainFrame* frame = nullptr;
    CProjectTreeCtrl* tree = nullptr;
    QString a, b;

    ProjectWorld()
    {
        a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
        b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes(2000));
        frame = qx::test::StartClassicFrame(world);
        // A constructor cannot use the ASSERT macros, as they return from the function with a
        // value expression. A failed start therefore leaves `tree` null, and each test has to
        // check it before it calls one of the helpers.
        if (!frame)
            return;
        tree = frame->findChild<CProjectTreeCtrl*>(QString::number(ids::kProjectTree));
        if (auto* bar = frame->findChild<QDockWidget*>(QString::number(ids::kOutlookBar)))
            if (auto* pages = qobject_cast<QToolBox*>(bar->widget()))
                pages->setCurrentWidget(tree);
        // A condition that never holds makes this a plain wait of 50 ms. The page has just been
        // switched, and the item positions used for tips and clicks are only right once the layout
        // has settled.
        WaitFor([] { return false; }, 50);
    }
    // Asked for anew at each call, so that no test holds on to an item across a command that may
    // fill the tree again.
    QTreeWidgetItem* Root() const { return tree->topLevelItem(0); }
    // These are the texts the tree shows, not what the project holds: an empty project gives one
    // entry, the placeholder. Tests compare this with ProjectFiles() to see that the tree and the
    // project agree.
    QStringList Children() const
    {
        QStringList texts;
        for (int i = 0; i < Root()->childCount(); ++i)
            texts << Root()->child(i)->text(0);
        return texts;
    }
    // Reads the project itself, in index order and with full paths. The count starts at 0, so a
    // call that sets nothing gives an empty list.
    QStringList ProjectFiles() const
    {
        QStringList files;
        int count = 0;
        frame->GetProject().GetFileCount(count);
        for (int i = 0; i < count; ++i) {
            QString path;
            frame->GetProject().GetFile(i, path);
            files << path;
        }
        return files;
    }
    // Current and selected are separate states of a Qt item view, so both are set. Clearing first
    // leaves exactly one item selected, whatever an earlier step had chosen.
    void Select(QTreeWidgetItem* item) const
    {
        tree->clearSelection();
        tree->setCurrentItem(item);
        item->setSelected(true);
    }
    // The states are brought up to date first; without that the action would still show the state
    // from before the last selection or load.
    bool Enabled(int id) const
    {
        frame->UpdateCommandUI();
        return frame->Commands().Action(id)->isEnabled();
    }
    // A project file listing the paths, loaded into the frame.
    bool LoadList(const QStringList& paths, const QString& name = QStringLiteral("list.qpr")) const
    {
        // The list is built in a project of its own and goes through a file, so the frame gets it
        // by the same route as a user's project. If saving fails, loading is not tried. The file
        // name matters too, as the root's heading is made from it.
        CProject p;
        for (const QString& path : paths)
            p.AddFile(path);
        const QString file = world.dir.File(name);
        return SUCCEEDED(p.Save(file)) && SUCCEEDED(frame->LoadProject(file));
    }
    // The rectangle is in the coordinates of the viewport, so clicks at it have to go to
    // tree->viewport() and not to the tree. An item below a collapsed root has no valid rectangle.
    QRect ItemRect(QTreeWidgetItem* item) const { return tree->visualItemRect(item); }
};

// Sends the help event that resting the mouse would bring, so no hover delay is involved. An empty
// result means that the item showed no tip.
QString TipAt(CProjectTreeCtrl* tree, QTreeWidgetItem* item)
{
    // A tip goes a moment after it is hidden: wait, so an old tip is not read as this item's.
    QToolTip::hideText();
    WaitFor([] { return !QToolTip::isVisible(); });
    const QPoint pos = tree->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, pos, tree->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(tree->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A click with `button` at `at` of `widget` as the window system delivers it: press and release,
// and for a double click a second press with the double-click event, plus the context-menu event
// a right button brings.
void UserClick(QWidget* widget, Qt::MouseButton button, QPoint at, bool twice = false)
{
    // The event goes to the native window, so Qt itself finds the widget under the point. That
    // takes a window that has been shown, and a position carried over from the widget to the
    // window by way of global coordinates.
    QWindow* window = widget->window()->windowHandle();
    const QPoint pos = window->mapFromGlobal(widget->mapToGlobal(at));
    if (twice)
        QTest::mouseDClick(window, button, {}, pos);
    else
        QTest::mouseClick(window, button, {}, pos);
}

} // namespace

TEST(ProjectPane, AddedFilesShowTheirNamesIndicesAndFullPathsAndSetTheCommandStates)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    ASSERT_EQ(w.tree->topLevelItemCount(), 1);
    EXPECT_EQ(w.Root()->text(0), QStringLiteral("Project Files"));
    EXPECT_EQ(w.Children(), QStringList{QStringLiteral("No files in project")});
    // The placeholder carries 0, the same number as the first file of a filled project. The item's
    // data alone therefore does not tell the two apart.
    EXPECT_EQ(w.Root()->child(0)->data(0, Qt::UserRole).toInt(), 0);

    // GetLastLoadPath() gives a reference, so this sets the folder the dialog is expected to open
    // in.
    theSettings.GetLastLoadPath() = w.world.dir.Path();
    SeenDialog seen;
    AnswerFileDialogs(seen, {w.a, w.b});
    ASSERT_TRUE(w.frame->RunCommand(kAddFiles));
    EXPECT_EQ(seen.directory, w.world.dir.Path());
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFiles);
    QString openFilter;
    theSettings.BuildOpenFilter(openFilter);
    EXPECT_EQ(seen.filters, QXCFileDialog::FilterEntries(openFilter));

    // The unnamed project's root keeps its heading, bold over the two files.
    ASSERT_EQ(w.tree->topLevelItemCount(), 1);
    EXPECT_EQ(w.Root()->text(0), QStringLiteral("Project Files"));
    EXPECT_TRUE(w.Root()->font(0).bold());
    EXPECT_TRUE(w.Root()->isExpanded());
    EXPECT_EQ(w.Children(), QStringList({"a.plt", "b.plt"}));
    EXPECT_EQ(w.ProjectFiles(), QStringList({w.a, w.b}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(w.Root()->child(i)->data(0, Qt::UserRole).toInt(), i);
        EXPECT_EQ(TipAt(w.tree, w.Root()->child(i)), i == 0 ? w.a : w.b);
    }
    EXPECT_EQ(TipAt(w.tree, w.Root()), QString());

    // Cancelling adds nothing.
    AnswerFileDialogs(seen, {});
    // True says that the command was run, not that it added anything; the count below shows the
    // effect.
    ASSERT_TRUE(w.frame->RunCommand(kAddFiles));
    EXPECT_EQ(w.ProjectFiles().size(), 2);

    // The commands on the selection need a file item; adding the open documents needs one.
    struct Case {
        QTreeWidgetItem* selected;
        bool onSelection;
    };
    for (const Case& c : {Case{w.Root(), false}, Case{w.Root()->child(1), true}}) {
        w.Select(c.selected);
        EXPECT_EQ(w.Enabled(kOpenFile), c.onSelection);
        EXPECT_EQ(w.Enabled(kRemoveFile), c.onSelection);
        EXPECT_FALSE(w.Enabled(kAddLoadedFiles));
        for (int id : {kAddFiles, kLoadProject, kSaveProject})
            EXPECT_TRUE(w.Enabled(id)) << id;
    }
    // The loop ended with child 1 selected, so the path has to be that of b.plt. With the root
    // selected the same call fails.
    QString path;
    EXPECT_EQ(w.frame->GetSelectedProjectFile(path), S_OK);
    EXPECT_EQ(path, w.b);
    w.Select(w.Root());
    EXPECT_EQ(w.frame->GetSelectedProjectFile(path), E_FAIL);
}

TEST(ProjectPane, SaveWritesTheProjectFileAndRemembersItsFolder)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    w.frame->GetProject().AddFile(w.a);
    w.frame->GetProject().AddFile(w.b);
    ASSERT_TRUE(QDir(w.world.dir.Path()).mkdir(QStringLiteral("my.dir")));
    // The comparison is by bytes, so the encoding, the line ends and the final line feed all
    // count: a heading, the number of files, then one path per line.
    const QByteArray expected =
        qx::ToUtf16Le(QStringLiteral("Quorvex Project File 2.0\nFiles : 2\n") + w.a + u'\n' + w.b + u'\n');

    // ".qpr" only when the file name, not a folder, has no dot.
    struct Case {
        const char* chosen;
        const char* written;
        // Put straight after the test folder's path, so it is either empty or starts with a slash.
        const char* folder;
    };
    const Case cases[] = {
        {"p", "p.qpr", ""},
        {"my.dir/p", "my.dir/p.qpr", "/my.dir"},
        {"p.v2", "p.v2", ""},
    };
    for (const Case& c : cases) {
        // Each save changes this path, so it is set again for each case. It names a folder other
        // than the target, which shows both that the dialog starts there and that saving replaces
        // it.
        theSettings.LastProjectPath = w.world.data.Path();
        SeenDialog seen;
        AnswerFileDialogs(seen, {w.world.dir.File(QString::fromLatin1(c.chosen))});
        ASSERT_TRUE(w.frame->RunCommand(kSaveProject));
        EXPECT_EQ(seen.accept, QFileDialog::AcceptSave);
        EXPECT_EQ(seen.directory, w.world.data.Path());
        EXPECT_EQ(seen.filters,
                  QStringList({"Quorvex Project (*.qpr)", "Batch List (*.qbl)", "All Files (*)"}));
        QFile file(w.world.dir.File(QString::fromLatin1(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.chosen;
        EXPECT_EQ(file.readAll(), expected) << c.chosen;
        EXPECT_EQ(theSettings.LastProjectPath, w.world.dir.Path() + QString::fromLatin1(c.folder));
    }
    // A name with a dot is written as chosen, and no second file with the extension added may
    // appear beside it.
    EXPECT_FALSE(QFileInfo::exists(w.world.dir.File(QStringLiteral("p.v2.qpr"))));
}

TEST(ProjectPane, LoadShowsTheProjectAndAFailedLoadKeepsWhatWasShown)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    ASSERT_TRUE(w.LoadList({w.a, w.b}, QStringLiteral("my.drawings.qpr")));
    // The heading is the file name up to its first dot: my.drawings.qpr gives "my", not
    // "my.drawings".
    EXPECT_EQ(w.Root()->text(0), QStringLiteral("my Files"));
    EXPECT_EQ(w.Children(), QStringList({"a.plt", "b.plt"}));

    // A batch list loads as a project of its paths, through the dialog.
    const QString list = w.world.dir.Write(
        QStringLiteral("set.qbl"),
        qx::ToUtf16Le(QStringLiteral("Quorvex Batch List (Unicode)\n") + w.b + u'\n' + w.a + u'\n'));
    theSettings.LastProjectPath = w.world.data.Path();
    SeenDialog seen;
    AnswerFileDialogs(seen, {list});
    ASSERT_TRUE(w.frame->RunCommand(kLoadProject));
    EXPECT_EQ(seen.directory, w.world.data.Path());
    EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);
    EXPECT_EQ(w.Root()->text(0), QStringLiteral("set Files"));
    // b.plt stands before a.plt in the list, so this also shows that the order of the file is kept
    // and nothing is sorted.
    EXPECT_EQ(w.ProjectFiles(), QStringList({w.b, w.a}));
    EXPECT_EQ(theSettings.LastProjectPath, w.world.dir.Path());

    // Files that cannot be read as a project, by every way in: nothing changes.
    const QString fifo = w.world.dir.File(QStringLiteral("pipe.qpr"));
    // Opening a pipe for reading blocks until somebody writes to it. A load that opened the file
    // without looking at its kind would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString garbage = w.world.dir.Write(QStringLiteral("garbage.qpr"), "not a project\n");
    const QString missing = w.world.dir.File(QStringLiteral("missing.qpr"));
    // Heading, tree and project are checked separately, since a load that stops halfway could
    // change one and leave the others. EXPECT lets the remaining ways in be tried after a failure,
    // and `how` tells them apart.
    const auto unchanged = [&](const char* how, const QString& path) {
        EXPECT_EQ(w.Root()->text(0), QStringLiteral("set Files")) << how << " " << path.toStdString();
        EXPECT_EQ(w.Children(), QStringList({"b.plt", "a.plt"})) << how << " " << path.toStdString();
        EXPECT_EQ(w.ProjectFiles(), QStringList({w.b, w.a})) << how << " " << path.toStdString();
    };
    for (const QString& path : {fifo, garbage, missing}) {
        EXPECT_EQ(w.frame->LoadProject(path), E_FAIL);
        unchanged("LoadProject", path);
        AnswerFileDialogs(seen, {path});
        ASSERT_TRUE(w.frame->RunCommand(kLoadProject));
        unchanged("Load Project...", path);
    }
    // File Open hands project files, and what it cannot read, to the project.
    for (const QString& path : {fifo, missing}) {
        AnswerFileDialogs(seen, {path});
        ASSERT_TRUE(w.frame->RunCommand(57601));
        unchanged("File Open", path);
        EXPECT_TRUE(w.frame->GetDocumentWindows().empty());
    }
}

TEST(ProjectPane, RemoveTakesTheFirstEqualPathAndAddingLoadedFilesSkipsPrivateCopies)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    ASSERT_TRUE(w.LoadList({w.a, w.b, w.a}));
    // The second "a.plt" is selected; the first equal path goes.
    w.Select(w.Root()->child(2));
    // Removal goes by path: from a, b, a with index 2 selected, index 0 is taken and b, a remains.
    // Removal by index would have left a, b.
    ASSERT_TRUE(w.frame->RunCommand(kRemoveFile));
    EXPECT_EQ(w.ProjectFiles(), QStringList({w.b, w.a}));
    EXPECT_EQ(w.Children(), QStringList({"b.plt", "a.plt"}));
    w.Select(w.Root()->child(1));
    ASSERT_TRUE(w.frame->RunCommand(kRemoveFile));
    EXPECT_EQ(w.ProjectFiles(), QStringList({w.b}));

    // Emptied: the placeholder stands for no file, and the commands on it do nothing.
    w.Select(w.Root()->child(0));
    ASSERT_TRUE(w.frame->RunCommand(kRemoveFile));
    EXPECT_EQ(w.Children(), QStringList{QStringLiteral("No files in project")});
    w.Select(w.Root()->child(0));
    // The placeholder counts as a file item for the command states, so both commands are offered.
    // That is why running them with no file behind the item has to be harmless.
    EXPECT_TRUE(w.Enabled(kOpenFile));
    EXPECT_TRUE(w.Enabled(kRemoveFile));
    ASSERT_TRUE(w.frame->RunCommand(kOpenFile));
    ASSERT_TRUE(w.frame->RunCommand(kRemoveFile));
    EXPECT_TRUE(w.frame->GetDocumentWindows().empty());
    EXPECT_TRUE(w.ProjectFiles().isEmpty());

    // Two documents and a ZIP entry are open: the entry's file vanishes with its window.
    ASSERT_NE(w.world.app->OpenDocumentFile(w.a), nullptr);
    ASSERT_NE(w.world.app->OpenDocumentFile(w.b), nullptr);
    const QString archive = w.world.dir.Write(QStringLiteral("set.zip"),
                                              qx::test::StoredZip({{"c.plt", qx::test::PlotBytes(3000)}}));
    ASSERT_NE(w.world.app->OpenDocumentFile(archive), nullptr);
    ASSERT_EQ(w.frame->GetDocumentWindows().size(), 3u);
    EXPECT_TRUE(w.Enabled(kAddLoadedFiles));
    ASSERT_TRUE(w.frame->RunCommand(kAddLoadedFiles));
    ASSERT_TRUE(w.frame->RunCommand(kAddLoadedFiles));
    // The second run adds both documents again, so paths already in the project are not filtered
    // out. The ZIP entry is missing from both rounds.
    EXPECT_EQ(w.ProjectFiles(), QStringList({w.a, w.b, w.a, w.b}));
    EXPECT_EQ(w.Children(), QStringList({"a.plt", "b.plt", "a.plt", "b.plt"}));
}

TEST(ProjectPane, DoubleClickOpensAFileItemOnlyAndRefusesWhatIsNoRegularFile)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    const QString fifo = w.world.dir.File(QStringLiteral("pipe.plt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = w.world.dir.File(QStringLiteral("folder.plt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = w.world.dir.File(QStringLiteral("missing.plt"));
    // The order fixes the rows used below: 0 is the plot, 1 the pipe, 2 the folder and 3 the
    // missing file.
    ASSERT_TRUE(w.LoadList({w.a, fifo, folder, missing}));
    QWidget* port = w.tree->viewport();

    // The root only expands and collapses.
    for (const bool expanded : {false, true}) {
        // The root starts expanded, so the first double click closes it and the second opens it
        // again. It must end open, or the children would have no place to click.
        UserClick(port, Qt::LeftButton, w.ItemRect(w.Root()).center(), true);
        WaitFor([] { return false; }, 50);
        EXPECT_EQ(w.Root()->isExpanded(), expanded);
        EXPECT_TRUE(w.frame->GetDocumentWindows().empty());
    }

    // Entries that name no regular file open nothing, and nothing waits on the pipe.
    for (int i = 1; i <= 3; ++i) {
        UserClick(port, Qt::LeftButton, w.ItemRect(w.Root()->child(i)).center(), true);
        // When nothing is expected there is no event to wait for, so a fixed time is given in
        // which a wrongly opened window could appear.
        WaitFor([] { return false; }, 100);
        EXPECT_TRUE(w.frame->GetDocumentWindows().empty()) << w.Children()[i].toStdString();
    }

    // The plot comes last: that it opens shows that such clicks do reach the tree, and so gives
    // the empty results above their meaning.
    UserClick(port, Qt::LeftButton, w.ItemRect(w.Root()->child(0)).center(), true);
    ASSERT_TRUE(WaitFor([&] { return w.frame->GetDocumentWindows().size() == 1; }));
    EXPECT_EQ(w.frame->GetDocumentWindows().front()->GetDocument()->GetPathName(), w.a);
}

TEST(ProjectPane, RightClickOnAFileShowsTheProjectMenu)
{
    ProjectWorld w;
    ASSERT_NE(w.tree, nullptr);
    ASSERT_TRUE(w.LoadList({w.a, w.b}));
    // With no document open, the entry for adding all loaded files would be disabled and read
    // "(off)" in the list below.
    ASSERT_NE(w.world.app->OpenDocumentFile(w.a), nullptr);
    QWidget* port = w.tree->viewport();
    const QPoint at = w.ItemRect(w.Root()->child(1)).center();
    UserClick(port, Qt::RightButton, at);
    QMenu* menu = nullptr;
    // The menu is a window of its own, so it is looked for among the top-level widgets by its
    // object name. Visibility is checked too, since a menu can exist without being open.
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(top);
                m && m->isVisible() && m->objectName() == QStringLiteral("209"))
                menu = m;
        return menu != nullptr;
    }));
    EXPECT_EQ(menu->title(), QStringLiteral("Project"));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->objectName() + u' ' + action->text() + (action->isEnabled() ? "" : " (off)");
    EXPECT_EQ(entries, QStringList({"32942 Open File", "32940 Remove File from Project",
                                    "32930 Add Files to Project...", "32943 Add all loaded Files to Project",
                                    "32932 Load Project...", "32931 Save Project..."}));
    qx::test::SaveScreenshot(w.frame, QStringLiteral("project-pane.png"));
    qx::test::SaveScreenshot(menu, QStringLiteral("project-menu.png"));
    // Closed only after both pictures are taken, and before the world goes, so that no popup is
    // left open while the frame is torn down.
    menu->close();
}
