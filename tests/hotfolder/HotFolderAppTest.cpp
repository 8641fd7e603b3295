// Hot-folder printing as the user drives it: the "Hot Folder Printing" dialog, the frame's command,
// the automatic start with the frame, and a real print run of the program beside a running
// instance.
#include "gui/AppFixture.h"
#include "hotfolder/HotFolderPrinting.h"
#include "hotfolder/HotFolders.h"
#include "support/RecordingPrompt.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qx::test::AppWorld;
using qx::test::TempFolder;

// Section of the profile into which the start-up tests write their settings before the program
// reads them.
const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

// Controls are found by their number, which is their object name. An unknown number gives null,
// and the callers here use the result unchecked.
QWidget* Control(QWidget* dialog, int id)
{
    return dialog->findChild<QWidget*>(QString::number(id));
}

// The number must belong to a line edit; for another kind of control the cast gives null.
void SetEdit(QWidget* dialog, int id, const QString& text)
{
    qobject_cast<QLineEdit*>(Control(dialog, id))->setText(text);
}

// Qt ignores click() on a disabled button, so a click that should have worked shows up only in the
// checks that follow it.
void Click(QWidget* dialog, int id)
{
    qobject_cast<QPushButton*>(Control(dialog, id))->click();
}

class HotFolderApp : public ::testing::Test {
protected:
    // A failed start is fatal here, so the test body is skipped instead of running without a
    // program.
    void SetUp() override { ASSERT_TRUE(world.Start({})); }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no program to stop.
        if (world.app)
            world.app->StopAllHotFolders();
        // The settings are global and outlive the fixture; left as they are, they would carry over
        // into the next test.
        theSettings.HotFolderPlotConfig.clear();
        theSettings.HotFolderEnabled = 0;
        theSettings.HotFolder.clear();
    }
    CQuorvexApp& App() { return *world.app; }
    // Asks the watcher itself, so the tests can compare what is really watched with what the
    // dialog and the active count say.
    bool Watching(const QString& folder)
    {
        return App().GetHotFolders().GetWatcher().IsWatchingDirectory(folder);
    }

    // The members go in reverse order, the folder before the program, so TearDown stops the
    // watches while both still exist.
    AppWorld world;
    TempFolder hot;
};

TEST_F(HotFolderApp, OpenedWhileWatchingOnlyStopAndTrayAreOffered)
{
    App().StartHotFolder(hot.Path());
    CHotFolderPrinting dialog(App(), world.Frame());
    // The folder has to be set before InitDialog, which puts it into the edit checked below. The
    // watch is already running by then, and the controls start out accordingly.
    dialog.m_strFolder = hot.Path();
    dialog.InitDialog();
    // 1150 is the folder's edit, 1444 the configuration's and 1446 starts the watch: none may be
    // changed while a folder is watched. 1445 stops it and 3 goes to the tray.
    for (int id : {1150, 1444, 1446})
        EXPECT_FALSE(Control(&dialog, id)->isEnabled()) << id;
    for (int id : {1445, 3})
        EXPECT_TRUE(Control(&dialog, id)->isEnabled()) << id;
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(&dialog, 1150))->text(), hot.Path());
    dialog.show();
    qx::test::SaveScreenshot(dialog, QStringLiteral("hot-folder-printing.png"));
}

TEST_F(HotFolderApp, AFolderThatCannotBeWatchedIsNotShownAsMonitored)
{
    // Started from a folder where files arrive, so that watching it instead would show.
    struct BackWhereStarted {
        // Taken when the object is made and put back by its destructor, so the current folder is
        // also restored when a fatal check leaves the test early.
        const QString started = QDir::currentPath();
        ~BackWhereStarted() { QDir::setCurrent(started); }
    } back;
    TempFolder started;
    ASSERT_TRUE(QDir::setCurrent(started.Path()));
    qx::test::RecordingPrompt prompt;
    CHotFolderPrinting dialog(App(), world.Frame());
    dialog.InitDialog();
    // No text, blanks only, and a path that does not exist. The first two could be taken for the
    // current folder, which is why that one is checked as well.
    for (const QString& folder : {QString(), QStringLiteral("  "), hot.File(QStringLiteral("missing"))}) {
        SCOPED_TRACE(folder.toStdString());
        // Emptied for each folder, so that the comparison finds exactly one message for each
        // click.
        prompt.texts.clear();
        SetEdit(&dialog, 1150, folder);
        Click(&dialog, 1446);
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please Select a Valid Folder")});
        EXPECT_EQ(App().IsHotFolderActive(), 0);
        EXPECT_FALSE(Watching(started.Path()));
        // The controls stay as they are when nothing is watched, so another folder can be entered
        // and tried at once.
        for (int id : {1150, 1444, 1446})
            EXPECT_TRUE(Control(&dialog, id)->isEnabled()) << id;
        for (int id : {1445, 3})
            EXPECT_FALSE(Control(&dialog, id)->isEnabled()) << id;
        EXPECT_EQ(dialog.focusWidget(), Control(&dialog, 1150));
    }
    prompt.texts.clear();
    // The same dialog then takes a valid folder, so the three refusals have left nothing behind
    // that blocks a start or adds to the active count.
    SetEdit(&dialog, 1150, hot.Path());
    Click(&dialog, 1446);
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_TRUE(Watching(hot.Path()));
    EXPECT_EQ(App().IsHotFolderActive(), 1);
}

TEST_F(HotFolderApp, CancelPutsTheMonitoringBackAsItWas)
{
    TempFolder elsewhere;
    const QString configuration = elsewhere.Write(QStringLiteral("cfg.ini"), "[Plot]\n");
    {
        // Start, then Cancel: the watch stops again, the configuration stays stored.
        CHotFolderPrinting dialog(App(), world.Frame());
        dialog.InitDialog();
        EXPECT_FALSE(Control(&dialog, 3)->isEnabled());
        SetEdit(&dialog, 1150, hot.Path());
        SetEdit(&dialog, 1444, configuration);
        Click(&dialog, 1446);
        EXPECT_TRUE(Watching(hot.Path()));
        EXPECT_EQ(App().IsHotFolderActive(), 1);
        // Start stores the configuration at once, not when the dialog closes, which is why Cancel
        // further down does not take it back.
        EXPECT_EQ(theSettings.HotFolderPlotConfig, configuration);
        Click(&dialog, 2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(Watching(hot.Path()));
        EXPECT_EQ(App().IsHotFolderActive(), 0);
        EXPECT_EQ(theSettings.HotFolderPlotConfig, configuration);
    }
    {
        // Stop, then Cancel: the folder of the opening is watched again, whatever the edit says.
        App().StartHotFolder(hot.Path());
        CHotFolderPrinting dialog(App(), world.Frame());
        dialog.m_strFolder = hot.Path();
        dialog.InitDialog();
        Click(&dialog, 1445);
        EXPECT_FALSE(Watching(hot.Path()));
        // The edit now names a folder that was never started. Cancel must go by the state at the
        // opening and not by this text.
        SetEdit(&dialog, 1150, elsewhere.Path());
        Click(&dialog, 2);
        EXPECT_TRUE(Watching(hot.Path()));
        EXPECT_FALSE(Watching(elsewhere.Path()));
        EXPECT_EQ(App().IsHotFolderActive(), 1);
    }
    {
        // Stop, another folder started, then Cancel: the folder of the opening is watched again,
        // the other one no more, and the next opening's Stop stops every watch.
        CHotFolderPrinting dialog(App(), world.Frame());
        // The block before left this folder watched, so the dialog opens on a running watch
        // without starting one.
        dialog.m_strFolder = hot.Path();
        dialog.InitDialog();
        Click(&dialog, 1445);
        SetEdit(&dialog, 1150, elsewhere.Path());
        Click(&dialog, 1446);
        EXPECT_TRUE(Watching(elsewhere.Path()));
        Click(&dialog, 2);
        EXPECT_TRUE(Watching(hot.Path()));
        EXPECT_FALSE(Watching(elsewhere.Path()));
        // One and not two: the watch that Cancel ended must leave the count as well.
        EXPECT_EQ(App().IsHotFolderActive(), 1);

        CHotFolderPrinting next(App(), world.Frame());
        next.m_strFolder = hot.Path();
        next.InitDialog();
        // A watch or a count left over from the cancelled dialog would still show after this Stop.
        Click(&next, 1445);
        EXPECT_FALSE(Watching(hot.Path()));
        EXPECT_FALSE(Watching(elsewhere.Path()));
        EXPECT_EQ(App().IsHotFolderActive(), 0);
    }
}

TEST_F(HotFolderApp, TheFramesCommandKeepsTheDialogsChoicesAndGoesToTheTray)
{
    // The dialog runs modally: it is answered once it shows.
    QTimer::singleShot(0, [this] {
        // RunCommand below does not return while the dialog is open, so this has to be queued
        // before it and runs from the event loop.
        QWidget* dialog = nullptr;
        ASSERT_TRUE(
            qx::test::WaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Hot Folder Printing"));
        SetEdit(dialog, 1150, hot.Path());
        dialog->findChild<QCheckBox*>(QStringLiteral("1447"))->setChecked(true);
        // The start comes first because the tray button is disabled until a folder is watched. The
        // tray button then closes the dialog and lets RunCommand return.
        Click(dialog, 1446);
        Click(dialog, 3);
    });
    EXPECT_EQ(world.Frame()->RunCommand(33070), TRUE);
    EXPECT_EQ(theSettings.HotFolder, hot.Path());
    EXPECT_EQ(theSettings.HotFolderEnabled, 1);
    EXPECT_TRUE(Watching(hot.Path()));
    // No notification area on this platform: the frame is minimised, not hidden away for good.
    EXPECT_TRUE(world.Frame()->isMinimized());
    EXPECT_FALSE(world.Frame()->isHidden());
    EXPECT_EQ(world.Frame()->GetTrayIcon(), nullptr);
}

TEST(HotFolderStart, TheFrameStartsTheStoredHotFolder)
{
    AppWorld world;
    TempFolder hot;
    // The profile must hold the switch and the folder before the start, as the frame reads them
    // while it comes up.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("ehpf"), 1);
    qx::Profile().WriteProfileString(kWorkspace, QStringLiteral("hpf"), hot.Path());
    qx::Profile().Flush();
    ASSERT_TRUE(world.Start({}));
    EXPECT_TRUE(world.app->GetHotFolders().GetWatcher().IsWatchingDirectory(hot.Path()));
    EXPECT_EQ(world.app->IsHotFolderActive(), 1);
    world.Stop();
    // There is no fixture here to reset the global settings, so the test does it itself.
    theSettings.HotFolderEnabled = 0;
    theSettings.HotFolder.clear();
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files and subfolders are included, so that a lock or temporary file left beside the
    // settings would show too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // The key is the full path, so equal names in different subfolders stay apart. A file that
        // can't be opened is left out.
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

TEST(HotFolderRun, ARealPrintRunPrintsBesideASingleInstanceAndWritesNoProfile)
{
    AppWorld world;
    // Switched on before the start: this is the case in which a second process could hand its file
    // to the running instance instead of printing it.
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("SI"), 1);
    qx::Profile().Flush();
    ASSERT_TRUE(world.Start({}));
    TempFolder hot, out;
    const QString printed = out.File(QStringLiteral("printed.pdf"));
    // The print run inherits the environment of this process, so the variable must be set before
    // the queue starts it.
    ScopedEnv printer("QUORVEX_TEST_PRINTER", printed);
    qx::hotfolder::CHotFolders& folders = world.app->GetHotFolders();
    folders.GetQueue().SetProgram(QStringLiteral(QX_BIN_DIR "/quorvex"));
    world.app->StartHotFolder(hot.Path());
    // Taken after the program has started and the watch is running, so that a later difference
    // comes from the print run and not from the start.
    const QMap<QString, QByteArray> profileBefore = FilesOf(world.profile.Folder());

    hot.Write(QStringLiteral("x.plt"), qx::test::PlotBytes());
    // A size above zero shows only that writing has begun. The wait for the queue after it makes
    // sure the run has ended before the file is read.
    ASSERT_TRUE(qx::test::WaitFor([&] { return QFileInfo(printed).size() > 0; }, 120000));
    folders.GetQueue().WaitForDone();
    QFile pdf(printed);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    // The running instance was not asked to open the file, and the run left the profile alone.
    qx::test::WaitFor([] { return false; }, 300);
    // The wait above has a condition that never holds, so it gives a late request to open the file
    // 300 ms to arrive before this check.
    EXPECT_TRUE(world.WindowTitles().isEmpty());
    EXPECT_EQ(FilesOf(world.profile.Folder()), profileBefore);
    // Stopped by hand, since no fixture does it and the folder object goes before the program's.
    world.app->StopAllHotFolders();
}

} // namespace
