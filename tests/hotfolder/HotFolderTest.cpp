// Hot-folder printing with a stub in place of the program: which files start a run, with which
// arguments, how many at once, and that no file is lost.
#include "app/Settings.h"
#include "hotfolder/HotFolderPopup.h"
#include "hotfolder/HotFolders.h"
#include "hotfolder/StubChild.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

using qx::hotfolder::CHotFolders;
using qx::test::StubChild;
using qx::test::TempFolder;

// How long a test waits to be sure that nothing more comes. The fixture lets files settle for a
// third of it, 500 / 3 = 166 ms, so a file that wrongly counted would have settled well within the
// wait.
constexpr int kSettleMs = 500;

// Writes a small plot of 27 bytes and returns its full path, which callers copy or move from.
QString Plot(const TempFolder& where, const QString& name)
{
    return where.Write(name, "IN;SP1;PU0,0;PD100,100;SP0;");
}

// What this process writes to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // What is still buffered belongs to the real stderr and must leave before the descriptor
        // is switched.
        std::fflush(stderr);
        // Keeps the original stderr open under another number. The switch is made on descriptor 2
        // itself, so output that bypasses the C stream is caught too.
        m_saved = ::dup(2);
        m_file = std::tmpfile();
        ::dup2(fileno(m_file), 2);
    }
    ~StderrCapture() { Restore(); }
    // Ends the capture before reading: Restore flushes the last text into the file, and only then
    // is it complete. What is written to stderr afterwards is no longer caught.
    QByteArray Text()
    {
        Restore();
        std::rewind(m_file);
        QByteArray text;
        char buffer[4096];
        // Reads blocks until fread returns 0. Appending with the count keeps null bytes in the
        // text as well.
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            text.append(buffer, static_cast<qsizetype>(n));
        return text;
    }

private:
    void Restore()
    {
        // Both Text and the destructor come here; a negative number means that stderr is already
        // back, so the second call does nothing.
        if (m_saved < 0)
            return;
        // Must come before the switch back, or buffered text would go to the real stderr instead
        // of the file.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    // The original stderr's descriptor while the capture runs, otherwise -1.
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

class HotFolder : public ::testing::Test {
protected:
    HotFolder()
    {
        // The settings are global, so each test starts without a plot configuration and with the
        // popups on, whatever ran before.
        theSettings.HotFolderPlotConfig.clear();
        theSettings.HotFolderPopup = 1;
        folders.GetQueue().SetProgram(stub.program);
        folders.GetQueue().SetMaxRuns(2);
        // Shorter than the waits below that make sure nothing more is printed.
        folders.SetSettleMs(kSettleMs / 3);
    }
    ~HotFolder() override
    {
        theSettings.HotFolderPlotConfig.clear();
        // The popups of this test go with it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("HotFolderPopup"))
                delete w;
    }
    // Counts the finished runs since the test began, not further ones: the second file of a test
    // waits for 2. Events are processed meanwhile, and a timeout gives false.
    bool WaitForRuns(int runs, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return stub.Finished() >= runs; }, ms);
    }

    // Members are destroyed in reverse order, so the folders with their queue go first and the
    // stub they start goes last.
    StubChild stub;
    TempFolder hot;
    TempFolder elsewhere;
    CHotFolders folders;
};

TEST(HotFolderPrintArguments, PrintOrPrintWithConfiguration)
{
    // A relative configuration path is made absolute against the current folder, so the expected
    // text of the last case is built from it.
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(qx::hotfolder::HotFolderPrintArguments(QStringLiteral("/hot/x.plt"), QString()),
              QStringList({"-p", "/hot/x.plt"}));
    EXPECT_EQ(
        qx::hotfolder::HotFolderPrintArguments(QStringLiteral("/hot/x.plt"), QStringLiteral("/cfg/a.ini")),
        QStringList({"-pi", "/cfg/a.ini", "/hot/x.plt"}));
    EXPECT_EQ(qx::hotfolder::HotFolderPrintArguments(QStringLiteral("/hot/x.plt"), QStringLiteral("a.ini")),
              QStringList({"-pi", cwd + "/a.ini", "/hot/x.plt"}));
}

TEST(TrayTip, TheWholeTipCutTo127Characters)
{
    EXPECT_EQ(qx::hotfolder::TrayTip(QStringLiteral("/srv/hot")),
              QStringLiteral("Quorvex is monitoring folder:\n/srv/hot"));
    // The first line takes 30 characters with its line break and the path 205, together 235. Cut
    // to 127, 97 characters of the path remain: "/srv/" and 92 times h.
    const QString tip = qx::hotfolder::TrayTip(QStringLiteral("/srv/") + QString(200, u'h'));
    EXPECT_EQ(tip.size(), 127);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Quorvex is monitoring folder:\n/srv/hhh")));
}

TEST_F(HotFolder, OnlyFilesArrivingWholeStartARun)
{
    folders.StartHotFolder(hot.Path());
    ASSERT_TRUE(QFile::copy(Plot(elsewhere, QStringLiteral("x.plt")), hot.File(QStringLiteral("x.plt"))));
    ASSERT_TRUE(WaitForRuns(1));
    // Fatal, because the next line reads the first run.
    ASSERT_EQ(stub.Runs().size(), 1u);
    EXPECT_EQ(stub.Runs()[0], QStringList({"-p", hot.File(QStringLiteral("x.plt"))}));

    // Nothing else that happens in the folder prints.
    ASSERT_TRUE(QFile::rename(hot.File(QStringLiteral("x.plt")), hot.File(QStringLiteral("renamed.plt"))));
    ASSERT_TRUE(QDir(hot.Path()).mkdir(QStringLiteral("sub")));
    Plot(hot, QStringLiteral("sub/inner.plt"));
    ASSERT_TRUE(QFile::remove(hot.File(QStringLiteral("renamed.plt"))));
    // The rename, the new subfolder, the file inside it and the removal have all happened by now.
    // A file wrongly taken would settle within this wait, and the wait for the queue would then
    // let its run be recorded.
    QTest::qWait(kSettleMs);
    folders.GetQueue().WaitForDone();
    EXPECT_EQ(stub.Runs().size(), 1u);

    // Moved in from the same file system: one run.
    ASSERT_TRUE(
        QFile::rename(Plot(elsewhere, QStringLiteral("moved.plt")), hot.File(QStringLiteral("moved.plt"))));
    // A file moved in is not written or closed in this folder, so its arrival by the move alone
    // has to start the run.
    ASSERT_TRUE(WaitForRuns(2));

    // With a plot configuration: "-pi", the configuration, the file.
    const QString configuration = elsewhere.Write(QStringLiteral("cfg.ini"), "[Plot]\n");
    // Changed while the folder is being watched, and it must hold for the next file without a new
    // start.
    theSettings.HotFolderPlotConfig = configuration;
    // Quotes, blanks and a piece that looks like options, all in one legal file name. It must
    // reach the program as a single argument; a command line put together as text would split it.
    const QString quoted = hot.File(QStringLiteral("x\" -c PDF o.pdf \"y.plt"));
    Plot(hot, QFileInfo(quoted).fileName());
    ASSERT_TRUE(WaitForRuns(3));
    // Gives a surplus run time to appear before the exact count of three.
    QTest::qWait(kSettleMs);
    const auto runs = stub.Runs();
    ASSERT_EQ(runs.size(), 3u);
    // Compares whole argument lists and leaves their order open, as two runs may overlap.
    const auto count = [&](const QStringList& arguments) {
        return std::count(runs.begin(), runs.end(), arguments);
    };
    EXPECT_EQ(count({"-p", hot.File(QStringLiteral("moved.plt"))}), 1);
    EXPECT_EQ(count({"-pi", configuration, quoted}), 1);
}

TEST_F(HotFolder, ManyFilesAtOnceRunTwoAtATimeAndNoneIsLost)
{
    // Each popup: its text and how long it stayed.
    std::map<QString, qint64> shown;
    QElapsedTimer clock;
    clock.start();
    // When each popup was shown, on the clock above. The text serves as key, since each file has
    // its own.
    std::map<QString, qint64> opened;
    // An event filter that hands on what it sees and returns false, so that the popups go on
    // behaving as usual.
    struct Watch : QObject {
        std::function<void(QObject*, QEvent*)> seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            seen(o, e);
            return false;
        }
    } watch;
    // Notes the time at Show and the difference at Close. A popup that closes without having been
    // seen to open is left out.
    watch.seen = [&](QObject* o, QEvent* e) {
        auto* popup = qobject_cast<qx::hotfolder::CHotFolderPopup*>(o);
        if (!popup)
            return;
        if (e->type() == QEvent::Show)
            opened[popup->GetText()] = clock.elapsed();
        else if (e->type() == QEvent::Close && opened.count(popup->GetText()))
            shown[popup->GetText()] = clock.elapsed() - opened[popup->GetText()];
    };
    // Set on the application, so it also sees popups that don't exist yet.
    qApp->installEventFilter(&watch);

    // inotifywait judges which files arrived whole.
    QProcess observer;
    observer.start(QStringLiteral("inotifywait"),
                   {QStringLiteral("-m"), QStringLiteral("-e"), QStringLiteral("close_write"),
                    QStringLiteral("--format"), QStringLiteral("%w%f"), hot.Path()});
    ASSERT_TRUE(observer.waitForStarted(5000)) << "inotifywait (inotify-tools) is missing";
    // inotifywait announces on stderr that its watch stands. Files written before that would be
    // missing from its list, so the folder is filled only after this.
    QByteArray said;
    while (!said.contains("Watches established") && observer.waitForReadyRead(5000))
        said += observer.readAllStandardError();

    folders.StartHotFolder(hot.Path());
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        // Two digits, f00 to f19, so that the sorted names come in the order of creation and can
        // be compared with the expected list directly.
        const QString name = QStringLiteral("f%1.plt").arg(i, 2, 10, QLatin1Char('0'));
        Plot(hot, name);
        expected << hot.File(name);
    }
    ASSERT_TRUE(WaitForRuns(20));
    folders.GetQueue().WaitForDone();
    QStringList printed;
    // The arguments are "-p" and the file, so entry 1 is the file. A run without it would give an
    // empty text and fail the comparison.
    for (const QStringList& run : stub.Runs())
        printed << run.value(1);
    printed.sort();
    EXPECT_EQ(printed, expected);
    QStringList arrived;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The output may come in several pieces, so they are collected until all twenty names
            // are there.
            arrived +=
                QString::fromLocal8Bit(observer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            return arrived.size() >= 20;
        },
        5000));
    observer.kill();
    observer.waitForFinished();
    arrived.sort();
    // The files written, those printed and those another watcher saw closed must be the same.
    // Duplicates show as well, since they would make a list longer.
    EXPECT_EQ(printed, arrived);
    // The first check finds too many runs at once, the second finds a queue that ran them one
    // after the other.
    EXPECT_LE(stub.MostAtOnce(), 2);
    EXPECT_EQ(stub.MostAtOnce(), 2) << "the runs never overlapped";

    // The popups stay longer than the short runs they announce, so the last ones close some time
    // after the queue is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 20; }, 10000));
    qApp->removeEventFilter(&watch);
    for (const auto& [text, ms] : shown) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Printing File:\nf"))) << text.toStdString();
        // A popup stays up for about three seconds. The lower bound allows 100 ms of timing error,
        // the upper one much more for a busy machine.
        EXPECT_GE(ms, 2900) << text.toStdString();
        EXPECT_LT(ms, 6000) << text.toStdString();
    }
}

TEST_F(HotFolder, AStoppedWatchsQueueStillRuns)
{
    StubChild slow(0.4);
    // A slower stub and one run at a time keep files waiting in the queue at the moment the watch
    // is stopped.
    folders.GetQueue().SetProgram(slow.program);
    folders.GetQueue().SetMaxRuns(1);
    folders.StartHotFolder(hot.Path());
    for (int i = 0; i < 4; ++i)
        Plot(hot, QStringLiteral("s%1.plt").arg(i));
    // Every file taken (a file still settling when the watch stops is not), some still waiting.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // One file started and three waiting would satisfy this: all four have left settling,
            // and at least one has yet to run when the watch stops.
            const int waiting = folders.GetQueue().GetWaiting();
            return waiting >= 1 && int(slow.Runs().size()) + waiting >= 4;
        },
        10000));
    // Stopping ends the watch but must not empty the queue; the wait after it covers the files
    // already taken.
    folders.StopHotFolder(hot.Path());
    EXPECT_FALSE(folders.GetWatcher().IsWatchingDirectory(hot.Path()));
    folders.GetQueue().WaitForDone();
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow.Finished() == 4; }, 5000))
        << slow.Finished() << " finished, " << slow.Runs().size() << " started";
}

TEST_F(HotFolder, AHangingRunIsEndedAtTheLimitAndTheQueueGoesOn)
{
    // With a single place, the second file can't start before the first has been ended.
    folders.GetQueue().SetMaxRuns(1);
    folders.GetQueue().SetTimeLimitMs(1000);
    // Has to be there before the files are added, so that the message about the stopped run falls
    // into it.
    StderrCapture errors;
    folders.GetQueue().Add(
        {QStringLiteral("/hot/hang.plt"), {QStringLiteral("-p"), QStringLiteral("/hot/hang.plt")}});
    folders.GetQueue().Add(
        {QStringLiteral("/hot/next.plt"), {QStringLiteral("-p"), QStringLiteral("/hot/next.plt")}});
    folders.GetQueue().WaitForDone();
    const QByteArray text = errors.Text();
    // Both runs started but one finished: the run that was stopped at the limit counts as started
    // only.
    EXPECT_EQ(stub.Runs().size(), 2u);
    EXPECT_EQ(stub.Finished(), 1);
    EXPECT_TRUE(text.contains("the print of /hot/hang.plt did not finish within 1000 ms and was stopped"))
        << text.constData();
}

// Every popup shown while it lives, by its text.
class PopupTexts : public QObject {
public:
    // Listens to the whole application, as the queue makes the popups itself and the test has no
    // pointer to them.
    PopupTexts() { qApp->installEventFilter(this); }
    ~PopupTexts() override { qApp->removeEventFilter(this); }
    // Takes the text at the Show event, so it must be set before the popup is shown. False lets
    // the event go on to the popup.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (auto* popup = qobject_cast<qx::hotfolder::CHotFolderPopup*>(o);
            popup && e->type() == QEvent::Show)
            texts << popup->GetText();
        return false;
    }
    // The failure popups of one file (those of runs an earlier test started may still come).
    QStringList Failed(const QString& file) const
    {
        // The line break behind the file name keeps a longer name that begins the same from
        // matching.
        return texts.filter(QStringLiteral("Printing Failed:\n") + QFileInfo(file).fileName() + u'\n');
    }
    QStringList texts;
};

TEST_F(HotFolder, AFailedPrintSaysWhyInItsPopup)
{
    // A print run that fails as the program does: its own message among the toolkit's noise, the
    // message box it would have shown before it, a bare exit code, or no end at all.
    const QString failing = elsewhere.Write(QStringLiteral("failing.sh"),
                                            "#!/bin/sh\n"
                                            "case \"$*\" in\n"
                                            "*noisy*) echo 'QStandardPaths: XDG_RUNTIME_DIR not set' >&2;"
                                            " echo \"Quorvex: cannot open: $2 (there is no such file)\" >&2;"
                                            " echo 'QStandardPaths: again' >&2; exit 1 ;;\n"
                                            "*unprinted*) echo 'QStandardPaths: XDG_RUNTIME_DIR not set' >&2;"
                                            " echo 'Print: There is no printer installed.' >&2;"
                                            " echo \"Quorvex: could not print: $2\" >&2; exit 2 ;;\n"
                                            "*silent*) exit 2 ;;\n"
                                            "*stuck*) sleep 60 ;;\n"
                                            "esac\n");
    // A script has to be executable to be started; without this every case would end as one that
    // could not be started.
    QFile::setPermissions(failing, QFile::permissions(failing) | QFile::ExeOwner);
    folders.GetQueue().SetTimeLimitMs(1000);
    // Only this test's popups on the screen.
    QCoreApplication::processEvents();
    // Popups of earlier tests may still be up, and the check of the positions at the end would
    // count them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<qx::hotfolder::CHotFolderPopup*>(w))
            w->close();
    PopupTexts popups;
    // The expected text is the beginning of the popup. For noisy.plt the two toolkit lines are
    // dropped and "Quorvex: " is taken off the remaining one. For unprinted.plt the message box's
    // line stays in front of the program's own. With nothing on stderr the exit code is given
    // instead.
    const struct {
        QString program;
        const char* file;
        QString said; // the failure popup's text; empty: none
    } cases[] = {
        {failing, "/hot/noisy.plt",
         "Printing Failed:\nnoisy.plt\ncannot open: /hot/noisy.plt (there is no such file)"},
        {failing, "/hot/unprinted.plt",
         "Printing Failed:\nunprinted.plt\nPrint: There is no printer installed.\ncould not print: /hot/unprinted.plt"},
        {failing, "/hot/silent.plt", "Printing Failed:\nsilent.plt\nthe print failed (exit code 2)"},
        {failing, "/hot/stuck.plt",
         "Printing Failed:\nstuck.plt\nthe print did not finish within 1000 ms and was stopped"},
        {failing, "/hot/fine.plt", QString()},
        {elsewhere.File(QStringLiteral("missing.sh")), "/hot/gone.plt",
         "Printing Failed:\ngone.plt\nthe print could not be started"},
    };
    for (const auto& c : cases) {
        popups.texts.clear();
        // Set for each case, because the last one names a program that does not exist.
        folders.GetQueue().SetProgram(c.program);
        folders.GetQueue().Add(
            {QString::fromLatin1(c.file), {QStringLiteral("-p"), QString::fromLatin1(c.file)}});
        folders.GetQueue().WaitForDone();
        const QString file = QString::fromLatin1(c.file);
        // A success must show no failure popup. There is no event to wait for, so a short wait
        // gives a wrong one time to appear.
        if (c.said.isEmpty()) {
            QTest::qWait(200);
            EXPECT_TRUE(popups.Failed(file).isEmpty()) << c.file;
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popups.Failed(file).isEmpty(); }, 5000)) << c.file;
        // One popup for each failed file, even when several lines were written to stderr.
        ASSERT_EQ(popups.Failed(file).size(), 1) << c.file;
        EXPECT_TRUE(popups.Failed(file).front().startsWith(c.said))
            << popups.Failed(file).front().toStdString();
    }
    // The failures stay up together, none covering another.
    std::vector<QRect> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<qx::hotfolder::CHotFolderPopup*>(w);
            popup && popup->isVisible() && popup->GetText().startsWith(QStringLiteral("Printing Failed:")))
            open.push_back(w->geometry());
    // Five of the cases fail; at least four of their popups must be up together for the comparison
    // to mean something.
    EXPECT_GE(open.size(), 4u);
    // Starts b behind a, so each pair is compared once and no popup with itself.
    for (size_t a = 0; a < open.size(); ++a)
        for (size_t b = a + 1; b < open.size(); ++b)
            EXPECT_FALSE(open[a].intersects(open[b])) << a << " and " << b;
}

TEST_F(HotFolder, AtExitTheWaitingFilesArePrintedNoMoreAtOnceThanTheLimit)
{
    StubChild slow(0.1);
    folders.GetQueue().SetProgram(slow.program);
    folders.GetQueue().SetMaxRuns(2);
    for (int i = 0; i < 40; ++i)
        folders.GetQueue().Add(
            {QString::number(i), {QStringLiteral("-p"), QStringLiteral("/hot/%1.plt").arg(i)}});
    // The queue must already be at work, so that the shutdown meets running and waiting files at
    // the same time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slow.Runs().empty(); }, 5000));
    // Returns after the waiting files have been printed, so the counts below are read without
    // another wait.
    folders.Shutdown();
    EXPECT_EQ(slow.Finished(), 40);
    EXPECT_EQ(slow.Runs().size(), 40u);
    // Emptying the queue at the end must not lift the limit and start the remaining files all at
    // once.
    EXPECT_LE(slow.MostAtOnce(), 2);

    // Nothing starts once the program is ending.
    folders.GetQueue().Add({QStringLiteral("late"), {QStringLiteral("-p"), QStringLiteral("/hot/late.plt")}});
    folders.GetQueue().WaitForDone();
    // Still 40: a file added after the shutdown is not taken, and waiting for the queue returns
    // without having run it.
    EXPECT_EQ(slow.Runs().size(), 40u);
}

TEST_F(HotFolder, WaitingFilesCanBeDropped)
{
    StubChild slow(0.3);
    folders.GetQueue().SetProgram(slow.program);
    folders.GetQueue().SetMaxRuns(1);
    for (int i = 0; i < 10; ++i)
        folders.GetQueue().Add(
            {QString::number(i), {QStringLiteral("-p"), QStringLiteral("/hot/%1.plt").arg(i)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slow.Runs().empty(); }, 5000));
    // Ten were added and one was seen started, which leaves nine. Another may have started before
    // the drop, so eight are enough.
    EXPECT_GE(folders.GetQueue().DropWaiting(), 8);
    folders.Shutdown();
    // The run under way at the drop, and one that may have started just before it; the dropped
    // files must not come back at the shutdown.
    EXPECT_LE(slow.Runs().size(), 2u);
    EXPECT_EQ(folders.GetQueue().GetWaiting(), 0);
}

TEST_F(HotFolder, AFileWrittenInTwoStepsIsPrintedOnceWhole)
{
    // Much longer than the fixture's 166 ms, so that the pause of 500 ms between the two writes
    // falls within the settling.
    folders.SetSettleMs(1500);
    folders.StartHotFolder(hot.Path());
    const QByteArray first = "IN;SP1;PU0,0;PD100,100;";
    const QByteArray second = "PD200,0;PU;SP0;";
    {
        // The file is closed at the end of this block, which gives the first close event while the
        // plot is still incomplete.
        QFile file(hot.File(QStringLiteral("two.plt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(first), first.size());
    }
    // The writer comes back after its first close, as a copy in two steps does.
    QTest::qWait(500);
    EXPECT_EQ(stub.Runs().size(), 0u) << "printed at its first close";
    {
        QFile file(hot.File(QStringLiteral("two.plt")));
        // Appending and closing again makes the file whole; this second close must neither start a
        // run of its own nor let the half file through.
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(second), second.size());
    }
    ASSERT_TRUE(WaitForRuns(1));
    QTest::qWait(kSettleMs);
    folders.GetQueue().WaitForDone();
    ASSERT_EQ(stub.Runs().size(), 1u);
    // The size the stub found at its run: 23 + 15 = 38 bytes. A print after the first close would
    // have recorded 23.
    EXPECT_EQ(stub.Sizes(), std::vector<qint64>{first.size() + second.size()});
    EXPECT_EQ(folders.GetSettling(), 0);

    // Renamed while it settles (a spooler's work name made final): printed under its new name.
    Plot(hot, QStringLiteral("spool.tmp"));
    // Shorter than the 1500 ms of settling, so the rename meets a file that has not been handed to
    // the queue yet.
    QTest::qWait(300);
    ASSERT_TRUE(QFile::rename(hot.File(QStringLiteral("spool.tmp")), hot.File(QStringLiteral("spool.plt"))));
    ASSERT_TRUE(WaitForRuns(2));
    QTest::qWait(kSettleMs);
    folders.GetQueue().WaitForDone();
    const auto runs = stub.Runs();
    // Two runs in total, one for two.plt and one for spool.plt, so the work name spool.tmp has
    // started none.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(
        std::count(runs.begin(), runs.end(), QStringList({"-p", hot.File(QStringLiteral("spool.plt"))})), 1);
}

TEST_F(HotFolder, AFileReplacedWhileItWaitsIsPrintedOnceWithItsNewContent)
{
    StubChild slow(1.5);
    folders.GetQueue().SetProgram(slow.program);
    // With one run at a time, busy.plt holds the only place while a.plt waits behind it and can be
    // replaced there.
    folders.GetQueue().SetMaxRuns(1);
    folders.StartHotFolder(hot.Path());
    Plot(hot, QStringLiteral("busy.plt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.Runs().size() == 1; }, 10000));
    Plot(hot, QStringLiteral("a.plt"));
    // a.plt has settled and stands in the queue. Replaced earlier, it would still be settling,
    // which is a different case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders.GetQueue().GetWaiting() == 1; }, 10000));
    // A newer plot of the same name moved over it, as a spooler replaces its output.
    const QByteArray newer = "IN;SP1;PU0,0;PD100,100;PD200,0;PD300,300;SP0;";
    const QString moved = elsewhere.Write(QStringLiteral("a.plt"), newer);
    // The system's rename replaces an existing file in one step, whereas QFile::rename refuses
    // when the target exists.
    ASSERT_TRUE(::rename(QFile::encodeName(moved).constData(),
                         QFile::encodeName(hot.File("a.plt")).constData()) == 0);
    // The replaced file settles anew. Waiting first for 1 and then for 0 makes sure the
    // replacement was noticed and its settling is over before the queue is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders.GetSettling() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders.GetSettling() == 0; }, 10000));
    folders.GetQueue().WaitForDone();
    const auto runs = slow.Runs();
    EXPECT_EQ(std::count(runs.begin(), runs.end(), QStringList({"-p", hot.File(QStringLiteral("a.plt"))})),
              1);
    // busy.plt and a.plt, one run each: the waiting entry and the replacement must not both be
    // printed.
    ASSERT_EQ(runs.size(), 2u);
    const std::vector<qint64> sizes = slow.Sizes();
    // The new plot has 45 bytes and the old one 27, so the recorded size tells which content was
    // there when the run started.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), qint64(newer.size())), 1);
}

} // namespace
