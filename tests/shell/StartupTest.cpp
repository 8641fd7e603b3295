/*
 * Drives the program through AppWorld and checks what each run leaves behind: windows, exit codes,
 * profile values and files. Start and Stop run the application inside the test, where its frame
 * and documents can be inspected; RunProgram gives only an exit code and error output, so the
 * tests call Profile().Reopen() before reading what such a run stored. Start returns true when a
 * window stays open for a person and false when the run is already over. Input files and profile
 * values must be in place before the start that should see them.
 */
#include "gui/AppFixture.h"
#include "support/RecordingPrompt.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "model/ThumbnailSettings.h"
#include "util/ClassesRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

using qx::test::AppWorld;

TEST(Startup, OpensTheCommandLineFileInOneDocumentWindow)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // Stored before Start because the check of PageThumbnails() below expects the running program
    // to have loaded this 0 from the profile.
    qx::Profile().WriteProfileInt(QStringLiteral("Graphics"), QStringLiteral("thumbs"), 0);
    // The test later reaches the File menu through menuBar(), so it asks for the window without
    // the ribbon.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), 0);
    ASSERT_TRUE(world.Start({plan}));
    EXPECT_EQ(world.WindowTitles(), QStringList({"plan.plt"}));
    EXPECT_EQ(world.Frame()->windowTitle(), QStringLiteral("plan.plt \u2014 ") + world.app->GetAppName());
    EXPECT_TRUE(world.Frame()->isVisible());
    EXPECT_EQ(qx::model::PageThumbnails().enabled, 0);
    if (const QByteArray shot = qgetenv("QX_SCREENSHOT"); !shot.isEmpty()) {
        world.Frame()->resize(800, 600);
        // The condition never holds, so the wait runs to its limit and gives the resized window
        // time to settle before it is grabbed.
        qx::test::WaitFor([] { return false; }, 300);
        world.Frame()->grab().save(QString::fromLocal8Bit(shot));
    }
    // The same file again only brings its window to the front.
    EXPECT_NE(world.app->OpenDocumentFile(plan), nullptr);
    EXPECT_EQ(world.WindowTitles().size(), 1);
    // The File menu offers it again once its window is closed.
    world.app->OnCloseAll();
    // Polled rather than read once, so the test does not depend on the windows being gone by the
    // time OnCloseAll returns.
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    QMenu* file = world.Frame()->menuBar()->actions().front()->menu();
    // Emitting the signal runs the code that fills the menu without popping it up. The second
    // emission imitates opening the menu again: the count of 1 below fails if a refill adds a
    // second entry instead of replacing the first.
    Q_EMIT file->aboutToShow();
    Q_EMIT file->aboutToShow();
    // Looked up only after the second fill, as a pointer taken earlier could belong to an action
    // that the refill replaced.
    QAction* recent = file->findChild<QAction*>(QStringLiteral("57616"));
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->text().endsWith(QStringLiteral("plan.plt")));
    EXPECT_EQ(file->findChildren<QAction*>(QStringLiteral("57616")).size(), 1);
    recent->trigger();
    EXPECT_EQ(world.WindowTitles(), QStringList({"plan.plt"}));
    world.Stop();
    // Read after Stop, so lists written during shutdown count too. The path is kept in two
    // sections whose keys differ by a space, "File1" and "File 1", and both hold the full path,
    // not just the name shown in the title.
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              plan);
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Short List"), QStringLiteral("File 1")), plan);
}

TEST(Startup, RunsWithoutADisplayOnlyWhenNobodyIsNeeded)
{
    AppWorld world;
    world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    QByteArray errors;
    EXPECT_EQ(world.RunProgram({QStringLiteral("a.plt")}, false, &errors), 1);
    EXPECT_TRUE(errors.contains("no display"));

    // A conversion needs nobody: it runs on the offscreen platform.
    EXPECT_EQ(world.RunProgram({QStringLiteral("-c"), QStringLiteral("pdf"), QStringLiteral("a.plt"),
                                QStringLiteral("a.pdf")},
                               false),
              0);
    EXPECT_TRUE(QFileInfo(world.dir.File(QStringLiteral("a.pdf"))).size() > 0);

    // This run only leaves a request in the profile and exits with 0; the layout itself is dealt
    // with by the next start, which must also clear the request so that it works once.
    EXPECT_EQ(world.RunProgram({QStringLiteral("-resetgui")}, false), 0);
    qx::Profile().Reopen();
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("ResetGUI"), 0), 1);
    // The next start begins with the default layout, and the request is gone.
    ASSERT_TRUE(world.Start({}));
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("ResetGUI"), 0), 0);
    EXPECT_TRUE(world.WindowTitles().isEmpty());
}

TEST(Startup, AssociateRegistersTheExtensionWithTheDesktop)
{
    AppWorld world;
    EXPECT_EQ(world.RunProgram({QStringLiteral("-associate"), QStringLiteral("dwg")}, false), 0);
    // The upper-case spelling shows that the switch is matched without regard to case. No
    // extension is given here, and after both runs .dwg and .plt must be registered to the same
    // document type.
    EXPECT_EQ(world.RunProgram({QStringLiteral("-ASSOCIATE")}, false), 0);
    qx::Profile().Reopen();
    for (const char* ext : {".dwg", ".plt"}) {
        QString type;
        EXPECT_EQ(qx::util::ReadClassesRootDefault(QString::fromLatin1(ext), type), qx::util::ERROR_SUCCESS)
            << ext;
        EXPECT_EQ(type, QString::fromUtf16(qx::util::kDocumentType)) << ext;
    }
    const QString desktop = world.data.File(QStringLiteral("applications/quorvex.desktop"));
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // %F is the desktop entry code for a list of files, so one launch can receive several selected
    // drawings.
    EXPECT_TRUE(text.contains(" %F\n"));
    EXPECT_TRUE(text.contains("application/x-quorvex-dwg;"));
    EXPECT_TRUE(text.contains("application/x-quorvex-plt;"));
    // The entry's icon is installed in the user's hicolor theme, scalable and at fixed sizes.
    EXPECT_TRUE(text.contains("\nIcon=quorvex\n"));
    for (const char* icon : {"scalable/apps/quorvex.svg", "16x16/apps/quorvex.png", "32x32/apps/quorvex.png",
                             "48x48/apps/quorvex.png", "256x256/apps/quorvex.png"}) {
        // Decoding the picture proves more than finding the file: an empty or damaged icon gives a
        // null image. The SVG loads only where Qt's SVG image plugin is available.
        const QImage picture(world.data.File(QStringLiteral("icons/hicolor/") + QLatin1String(icon)));
        EXPECT_FALSE(picture.isNull()) << icon;
    }
    EXPECT_EQ(QImage(world.data.File(QStringLiteral("icons/hicolor/48x48/apps/quorvex.png"))).size(),
              QSize(48, 48));

    if (const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        !validate.isEmpty()) {
        QProcess check;
        check.start(validate, {desktop});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData();
    }
    // The program ran update-mime-database over its package when the tool is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        // Lines in globs2 start with a weight, as in weight:type:pattern. Searching for the type
        // and pattern alone keeps the test independent of that number.
        QFile globs(world.data.File(QStringLiteral("mime/globs2")));
        ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
        const QByteArray all = globs.readAll();
        EXPECT_TRUE(all.contains("application/x-quorvex-dwg:*.dwg"));
        EXPECT_TRUE(all.contains("application/x-quorvex-plt:*.plt"));
    }
    // An extension that is no plain word names no file.
    EXPECT_EQ(world.RunProgram({QStringLiteral("-associate"), QStringLiteral("../x")}, false), 1);
}

TEST(Startup, UnattendedRunStoresOnlyWhatItsSwitchesSet)
{
    AppWorld world;
    // The input does not exist, so nothing is converted, yet the switch -lf- must still reach the
    // profile.
    EXPECT_FALSE(world.Start({QStringLiteral("-lf-"), QStringLiteral("-c"), QStringLiteral("pdf"),
                              world.dir.File(QStringLiteral("missing.plt")),
                              world.dir.File(QStringLiteral("out.pdf"))}));
    world.Stop();
    qx::ProfileStore& store = qx::Profile();
    // The default of -1 tells a stored 0 from a value that was never written. The checks below use
    // HasValue and HasSection for the same reason: a default read back would look like a stored
    // setting.
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("Export"), QStringLiteral("Log"), -1), 0);
    EXPECT_FALSE(store.HasValue(QStringLiteral("Export"), QStringLiteral("MultiFile")));
    EXPECT_FALSE(store.HasValue(QStringLiteral("Workspace (Unicode)"), QStringLiteral("Metric")));
    EXPECT_FALSE(store.HasSection(QStringLiteral("Recent File List")));
    EXPECT_FALSE(store.HasValue(QStringLiteral("Graphics"), QStringLiteral("thumbs")));
}

TEST(Startup, AFileThatDoesNotOpenEndsTheRunAndSaysWhy)
{
    AppWorld world;
    const QString text = world.dir.Write(QStringLiteral("notes.txt"), "no drawing here");
    // Both the setting in memory and its stored value are set to 1, so the dialog is enabled
    // whichever of them the start goes by.
    theSettings.ShowUnknownFormatMessage = 1;
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"),
                                  QStringLiteral("ShowUnknownFormatMessage"), 1);
    // Tick "Don't Show This Message Again." and close the dialog with OK.
    bool shown = false;
    // Start does not return while the dialog is open, so the answer has to be queued beforehand.
    // The timer fires once events are processed, which happens in the dialog's own loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"166" && w->isVisible()) {
                shown = true;
                // The box is ticked before the button is clicked, because the click closes the
                // dialog and its state is taken over then: the setting goes from 1 to 0.
                w->findChild<QCheckBox*>(QStringLiteral("1187"))->setChecked(true);
                w->findChild<QPushButton*>(QStringLiteral("1"))->click();
            }
        }
    });
    EXPECT_FALSE(world.Start({text}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(theSettings.ShowUnknownFormatMessage, 0);
    EXPECT_EQ(world.Stop(), 1);
}

TEST(Startup, AFileRefusedByALimitIsNotAlsoCalledUnrecognised)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    // Set after Start, so that nothing loaded from the profile during the start can replace it.
    theSettings.ShowUnknownFormatMessage = 1;
    QFile fixture(QStringLiteral(QX_TEST_DATA_DIR "/cost/page-fills.wmf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString refused = world.dir.Write(QStringLiteral("fills.wmf"), fixture.readAll());
    const QString text = world.dir.Write(QStringLiteral("notes.txt"), "no drawing here");
    // Counts the format dialogs shown and closes each.
    int formatDialogs = 0;
    // A repeating timer, unlike a single shot, catches a dialog from either of the two opens below
    // and would also close an unexpected one, so a failure shows up as a wrong count instead of a
    // test that hangs.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"166" && w->isVisible()) {
                ++formatDialogs;
                w->findChild<QPushButton*>(QStringLiteral("1"))->click();
            }
        }
    });
    closer.start(10);
    qx::test::RecordingPrompt prompt;
    // The limit's own message says why; the format dialog would call the file unrecognised.
    EXPECT_EQ(world.app->OpenFromUrl(refused), nullptr);
    // The recorded texts are joined, so the limit's name may appear in whichever message carries
    // it.
    EXPECT_TRUE(prompt.texts.join(u'\n').contains(QLatin1String("WorkPerInputByte")));
    EXPECT_EQ(formatDialogs, 0);
    // A file nothing explained still gets the format dialog.
    EXPECT_EQ(world.app->OpenFromUrl(text), nullptr);
    EXPECT_EQ(formatDialogs, 1);
}

TEST(Startup, ConversionsAndReportsMakeNoWidget)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    const QString list = world.dir.Write(QStringLiteral("plans.lst"), (plan + u'\n' + plan + u'\n').toUtf8());
    struct Case {
        const char* name;
        QStringList arguments;
        QString output;
    };
    const Case cases[] = {
        {"-c", {"-c", "pdf", plan, world.dir.File("plan.pdf")}, world.dir.File("plan.pdf")},
        {"-cm", {"-cm", "tif", list, world.dir.File("plans.tif")}, world.dir.File("plans.tif")},
        {"-analyze", {"-analyze", plan}, world.dir.File("plan.log")},
        {"-logonly", {"-logonly", plan}, world.dir.File("plan.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -analyze and -logonly both write plan.log. Without the removal, the second case could
        // pass on the file left by the first.
        QFile::remove(c.output);
        // Widgets released with deleteLater() by the previous run are destroyed now. Otherwise
        // they could vanish during the next run and upset the comparison of the counts taken
        // before and after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qsizetype widgets = QApplication::allWidgets().size();
        EXPECT_FALSE(world.Start(c.arguments));
        EXPECT_EQ(world.app->GetExitCode(), 0);
        EXPECT_GT(QFileInfo(c.output).size(), 0);
        EXPECT_EQ(world.Frame(), nullptr);
        EXPECT_EQ(QApplication::allWidgets().size(), widgets);
        world.Stop();
    }
}

TEST(Startup, UnattendedRunBuildsNoPanesAndWhatFillsThemCopes)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // Printing is the run without a person that still has a frame: its view prints.
    EXPECT_FALSE(world.Start({QStringLiteral("-pt"), plan, world.dir.File(QStringLiteral("to.pdf"))}));
    CMainFrame* frame = world.Frame();
    ASSERT_NE(frame, nullptr);
    // Called before and after the long series of calls below, to show that none of them creates a
    // pane on demand.
    const auto nothingBuilt = [frame] {
        EXPECT_TRUE(frame->findChildren<QDockWidget*>().isEmpty());
        EXPECT_TRUE(frame->findChildren<QStatusBar*>().isEmpty());
        EXPECT_EQ(frame->GetMarkupListBar(), nullptr);
        EXPECT_EQ(frame->GetToolBoxBar(), nullptr);
        EXPECT_EQ(frame->GetPageList(), nullptr);
        EXPECT_EQ(frame->GetProjectTree(), nullptr);
    };
    nothingBuilt();

    // Everything a document asks of the panes and the status bar finds none and does nothing.
    CQuorvexDoc* doc = world.app->OpenDocumentFile(plan);
    ASSERT_NE(doc, nullptr);
    CQuorvexView* view = doc->GetFirstView();
    ASSERT_NE(view, nullptr);
    frame->FillMarkupList(view, doc->GetAnnotate());
    frame->RebuildMarkupList(view, doc->GetAnnotate());
    frame->SelectMarkupListElement(0);
    int element = -1;
    EXPECT_FALSE(frame->GetSelectedMarkupElement(&element));
    QFile list(world.dir.File(QStringLiteral("list.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    frame->ExportMarkupList(list);
    list.close();
    EXPECT_EQ(list.size(), 0);
    frame->SetPagesPaneDocument(view, doc);
    frame->FillPagesPane(view, doc);
    frame->UpdatePageThumbnail(0);
    frame->FollowPageInPagesPane();
    CProject project;
    // Refreshing a tree that does not exist counts as success, as there is nothing to do, whereas
    // asking for its selected file must fail because there is no file to give back.
    EXPECT_EQ(frame->RefreshProjectTree(&project), S_OK);
    QString selected;
    EXPECT_TRUE(FAILED(frame->GetSelectedProjectFile(selected)));
    for (int type : {11, 12, 18})
        frame->ReleaseToolboxButton(type);
    frame->SetStatusMessage(QStringLiteral("message"));
    frame->ShowCoordinates(1.0, 2.0);
    frame->UpdatePageCombo(0, 1);
    frame->UpdateScaleCombo(1, 1);
    frame->SetZoomText(QStringLiteral("100%"));
    // With no slider the position reads as 0, even though a zoom text was set just before.
    EXPECT_EQ(frame->GetZoomSliderPos(), 0);
    frame->BeginProgress(0, 0);
    EXPECT_TRUE(frame->SetProgress(50));
    frame->EndProgress();
    frame->UpdateCommandUI();
    view->RedrawDrawing();
    nothingBuilt();
}
