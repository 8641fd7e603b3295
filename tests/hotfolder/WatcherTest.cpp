// The folder watcher and its delayed handler on real folders: what a change gives, when, on which
// thread, and how watches start and stop.
#include "hotfolder/DirectoryChangeWatcher.h"
#include "hotfolder/RecordingHandler.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <thread>

namespace {

using qx::test::RecordingHandler;
using qx::test::TempFolder;

// Asks for changes of file names, not of contents, so rewriting a file that is already known is
// expected to give no report.
constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME;
// Long enough for the worker to have seen and reported anything that was going to come.
constexpr int kSettleMs = 400;

// ASSERT_TRUE leaves only this function, so after a failed open the calling test is marked as
// failed but runs on. The file closes on return, and that close is what the watcher takes as the
// arrival of a new file.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The first argument of each recorded signal, in the order they came: the path, or for renamed the
// old path. Comparing the whole list also catches extra reports.
QStringList Firsts(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& call : spy)
        list << call.at(0).toString();
    return list;
}

// Members are destroyed in reverse order, so the watcher goes first, while the handler it reports
// to and the folder it watches still exist. The true asks for reports on the user-interface
// thread, so a test has to run the event loop, as QSignalSpy::wait and QTest::qWait do, to receive
// them.
class Watcher : public ::testing::Test {
protected:
    TempFolder dir;
    RecordingHandler handler;
    CDirectoryChangeWatcher watcher{true};
};

TEST_F(Watcher, WatchDirectoryAnswersItsErrorCodes)
{
    const QString file = dir.Write(QStringLiteral("plain.plt"), "IN;");
    struct Case {
        QString folder;
        DWORD filter;
        bool handler;
        DWORD expected;
    };
    // Each row spoils one thing: no folder name, an empty filter, no handler, a folder that does
    // not exist, and a path that is a file.
    const Case cases[] = {
        {QString(), kNames, true, ERROR_INVALID_PARAMETER},
        {dir.Path(), 0, true, ERROR_INVALID_PARAMETER},
        {dir.Path(), kNames, false, ERROR_INVALID_PARAMETER},
        {dir.File(QStringLiteral("missing")), kNames, true, ERROR_BAD_PATHNAME},
        {file, kNames, true, ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(watcher.WatchDirectory(c.folder, c.filter, c.handler ? &handler : nullptr), c.expected)
            << c.folder.toStdString();
        // Asked right after each call, because the next call sets it anew.
        EXPECT_EQ(CDirectoryChangeWatcher::GetLastError(), c.expected);
    }
    // A refused watch takes up no slot and does not start the worker.
    EXPECT_EQ(watcher.GetWatchedDirectoryCount(), 0);
    EXPECT_FALSE(watcher.IsWorkerRunning());
}

TEST_F(Watcher, WatchesFillSlotsAndTheWorkerOutlivesThem)
{
    EXPECT_EQ(watcher.UnwatchAllDirectories(), FALSE);
    EXPECT_EQ(watcher.UnwatchDirectory(dir.Path()), FALSE);

    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    EXPECT_EQ(watcher.GetWatchedDirectoryCount(), 1);
    EXPECT_EQ(CDirectoryChangeWatcher::GetLastError(), 0u);
    // Watching again replaces the watch.
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    EXPECT_EQ(watcher.GetWatchedDirectoryCount(), 1);

    // Paths compare case-sensitively and a trailing '/' makes another watch.
    QDir(dir.Path()).mkdir(QStringLiteral("Hot"));
    QDir(dir.Path()).mkdir(QStringLiteral("hot"));
    // With the folder itself in slot 0, these three take slots 1, 2 and 3, which makes the count
    // 4.
    ASSERT_EQ(watcher.WatchDirectory(dir.File(QStringLiteral("Hot")), kNames, &handler), 0u);
    ASSERT_EQ(watcher.WatchDirectory(dir.File(QStringLiteral("hot")), kNames, &handler), 0u);
    ASSERT_EQ(watcher.WatchDirectory(dir.Path() + u'/', kNames, &handler), 0u);
    EXPECT_EQ(watcher.GetWatchedDirectoryCount(), 4);
    EXPECT_EQ(watcher.UnwatchDirectory(dir.File(QStringLiteral("HOT"))), FALSE);

    EXPECT_EQ(watcher.UnwatchDirectory(dir.Path()), TRUE);
    // Ending the watch in slot 0 does not move the others down: Hot keeps slot 1.
    EXPECT_EQ(watcher.GetWatchSlot(dir.File(QStringLiteral("Hot"))), 1);
    // Ends the three watches left, yet the worker keeps running with none; only
    // UnwatchAllDirectories below stops it.
    EXPECT_EQ(watcher.UnwatchAllForHandler(&handler), TRUE);
    EXPECT_EQ(watcher.GetWatchedDirectoryCount(), 0);
    EXPECT_TRUE(watcher.IsWorkerRunning());

    ASSERT_EQ(watcher.WatchDirectory(dir.File(QStringLiteral("hot")), kNames, &handler), 0u);
    // The lowest free slot is used again, so hot, earlier in slot 2, now gets slot 0.
    EXPECT_EQ(watcher.GetWatchSlot(dir.File(QStringLiteral("hot"))), 0);
    EXPECT_EQ(watcher.UnwatchAllDirectories(), TRUE);
    EXPECT_FALSE(watcher.IsWorkerRunning());
    EXPECT_EQ(watcher.UnwatchAllDirectories(), FALSE);
}

TEST_F(Watcher, AFileCountsAsAddedAtItsFirstClose)
{
    QSignalSpy added(&handler, &RecordingHandler::added);
    QSignalSpy modified(&handler, &RecordingHandler::modified);
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    const QString path = dir.File(QStringLiteral("a.plt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Ten flushed chunks with 20 ms between them keep the file open and growing for about 200
        // ms. The waits run the event loop, so a report made too early would be delivered and
        // counted before the check below.
        for (int chunk = 0; chunk < 10; ++chunk) {
            file.write(QByteArray(1000, 'x'));
            file.flush();
            QTest::qWait(20);
        }
        EXPECT_EQ(added.count(), 0) << "reported while still being written";
    }
    ASSERT_TRUE(added.wait(5000));
    EXPECT_EQ(Firsts(added), QStringList{path});
    // Writing the file again is no new arrival.
    WriteFile(path, "more");
    QTest::qWait(kSettleMs);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(modified.count(), 0);
    EXPECT_TRUE(handler.allOnUiThread);
    EXPECT_TRUE(handler.anyOnUiThread);
}

TEST_F(Watcher, ARenameInsideIsOneRename)
{
    // Written before the watch starts, so its creation gives no added report.
    const QString from = dir.Write(QStringLiteral("old.plt"), "IN;");
    QSignalSpy added(&handler, &RecordingHandler::added);
    QSignalSpy removed(&handler, &RecordingHandler::removed);
    QSignalSpy renamed(&handler, &RecordingHandler::renamed);
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    const QString to = dir.File(QStringLiteral("new.plt"));
    ASSERT_TRUE(QFile::rename(from, to));
    ASSERT_TRUE(renamed.wait(5000));
    QTest::qWait(kSettleMs);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0][0].toString(), from);
    EXPECT_EQ(renamed[0][1].toString(), to);
    EXPECT_EQ(added.count() + removed.count(), 0);

    // Moved out of the folder: removed, once the second half has had its chance.
    TempFolder elsewhere;
    // Only the first half of the move happens in the watched folder, so the watcher has to wait
    // for a second half before it can call this a removal.
    ASSERT_TRUE(QFile::rename(to, elsewhere.File(QStringLiteral("gone.plt"))));
    ASSERT_TRUE(removed.wait(5000));
    EXPECT_EQ(Firsts(removed), QStringList{to});
    EXPECT_EQ(renamed.count(), 1);
}

TEST_F(Watcher, LongPathsArriveWhole)
{
    // Deep folders under a subtree watch: the reported path is far beyond 260 characters.
    QString relative;
    for (int level = 0; level < 6; ++level)
        relative += (relative.isEmpty() ? QString() : QStringLiteral("/")) + QString(50, QChar(u'a' + level));
    ASSERT_TRUE(QDir(dir.Path()).mkpath(relative));
    QSignalSpy added(&handler, &RecordingHandler::added);
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler, TRUE), 0u);
    // Six names of 50 and five slashes make 305 characters; a slash and the 204 of the file name
    // bring that to 510, before the folder's own path. Each single name stays below the 255 bytes
    // Linux allows.
    const QString path = dir.File(relative + u'/' + QString(200, u'n') + QStringLiteral(".plt"));
    WriteFile(path, "IN;");
    ASSERT_TRUE(added.wait(5000));
    EXPECT_EQ(Firsts(added), QStringList{path});
    EXPECT_GT(path.size(), 500);
}

TEST_F(Watcher, IncludeListsMatchThePathBelowTheFolderUnderFlag4)
{
    watcher.SetFilterFlags(kFilterRelativePath);
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("sub")));
    QSignalSpy added(&handler, &RecordingHandler::added);
    // The list is matched against "x.plt" and "sub/x.plt", so only the second fits.
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler, TRUE, QStringLiteral("sub/x*")), 0u);
    WriteFile(dir.File(QStringLiteral("x.plt")), "IN;");
    WriteFile(dir.File(QStringLiteral("sub/x.plt")), "IN;");
    ASSERT_TRUE(added.wait(5000));
    // Gives a wrong report for the other file time to arrive before the lists are compared.
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Firsts(added), QStringList{dir.File(QStringLiteral("sub/x.plt"))});
}

TEST_F(Watcher, IncludeAndExcludeListsUnderTheApplicationsFlags)
{
    QSignalSpy added(&handler, &RecordingHandler::added);
    QSignalSpy renamed(&handler, &RecordingHandler::renamed);
    const QString txt = dir.Write(QStringLiteral("a.txt"), "text");
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler, FALSE, QStringLiteral("*.plt"),
                                     QStringLiteral("skip*")),
              0u);
    // Only a.plt passes: b.txt is not on the include list, A.PLT differs in case, and skip.plt is
    // included but the exclude list wins.
    for (const char* name : {"a.plt", "b.txt", "A.PLT", "skip.plt"})
        WriteFile(dir.File(QString::fromLatin1(name)), "IN;");
    ASSERT_TRUE(QFile::rename(txt, dir.File(QStringLiteral("c.plt"))));
    ASSERT_TRUE(renamed.wait(5000));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Firsts(added), QStringList{dir.File(QStringLiteral("a.plt"))});
    // The rename is reported although the old name, a.txt, is not on the include list: the new
    // name, c.plt, is.
    EXPECT_EQ(Firsts(renamed), QStringList{txt});
}

TEST_F(Watcher, StoppingReturnsAfterTheStoppedReportRan)
{
    QSignalSpy started(&handler, &RecordingHandler::started);
    ASSERT_EQ(watcher.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    ASSERT_TRUE(started.wait(5000));
    EXPECT_EQ(started[0][0].toUInt(), 0u);
    // Called on the user-interface thread, where the stopped report must also run, so the call has
    // to let it through while it waits. No event loop runs between here and the check of
    // stoppedRan.
    EXPECT_EQ(watcher.UnwatchDirectory(dir.Path()), TRUE);
    EXPECT_TRUE(handler.stoppedRan);
    EXPECT_TRUE(handler.allOnUiThread);
}

TEST_F(Watcher, Flag80NeitherReportsNorWaitsForTheStop)
{
    CDirectoryChangeWatcher quiet(true, kFilterNameOnly | kFilterNoStoppedReport);
    ASSERT_EQ(quiet.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    // Stopped from another thread while this one delivers nothing: it must not wait for us.
    BOOL result = FALSE;
    std::thread stopper([&] { result = quiet.UnwatchDirectory(dir.Path()); });
    // Blocks this thread without running its event loop. If UnwatchDirectory waited for a report
    // to be handled here, neither thread could go on and the test would hang.
    stopper.join();
    EXPECT_EQ(result, TRUE);
    QTest::qWait(100);
    EXPECT_FALSE(handler.stoppedRan);
}

TEST_F(Watcher, Flag40MakesNoStartedReport)
{
    CDirectoryChangeWatcher quiet(true, kFilterNameOnly | kFilterNoStartedReport);
    QSignalSpy started(&handler, &RecordingHandler::started);
    QSignalSpy added(&handler, &RecordingHandler::added);
    ASSERT_EQ(quiet.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    WriteFile(dir.File(QStringLiteral("a.plt")), "IN;");
    // The added report shows that the watch is working, so a started report would have been due by
    // then.
    ASSERT_TRUE(added.wait(5000));
    EXPECT_EQ(started.count(), 0);
}

TEST_F(Watcher, ADeletedFolderEndsItsWatchOnly)
{
    TempFolder other;
    const QString doomed = dir.File(QStringLiteral("doomed"));
    ASSERT_TRUE(QDir().mkdir(doomed));
    QSignalSpy errors(&handler, &RecordingHandler::readError);
    QSignalSpy added(&handler, &RecordingHandler::added);
    ASSERT_EQ(watcher.WatchDirectory(doomed, kNames, &handler), 0u);
    ASSERT_EQ(watcher.WatchDirectory(other.Path(), kNames, &handler), 0u);
    // Removes the watched folder itself, not just what is in it, so the watch has nothing left to
    // read and ends with an error.
    ASSERT_TRUE(QDir(doomed).removeRecursively());
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_EQ(errors[0][1].toString(), doomed);
    EXPECT_NE(errors[0][0].toUInt(), 0u);
    // The failed watch is already gone when its error report is seen; nobody has to call
    // UnwatchDirectory for it.
    EXPECT_EQ(watcher.IsWatchingDirectory(doomed), FALSE);
    EXPECT_EQ(watcher.IsWatchingDirectory(other.Path()), TRUE);
    // Shows that the worker survived the error and still serves the other folder.
    WriteFile(other.File(QStringLiteral("still.plt")), "IN;");
    ASSERT_TRUE(added.wait(5000));
    EXPECT_EQ(Firsts(added), QStringList{other.File(QStringLiteral("still.plt"))});
}

TEST_F(Watcher, WithoutAUserInterfaceReportsGoToANotificationThread)
{
    CDirectoryChangeWatcher headless(false);
    std::atomic<int> added{0};
    // With no receiver object given, the lambda runs directly on the thread that emits, here not
    // the test's own, hence the atomic counter.
    QObject::connect(&handler, &RecordingHandler::added, [&added] { ++added; });
    ASSERT_EQ(headless.WatchDirectory(dir.Path(), kNames, &handler), 0u);
    WriteFile(dir.File(QStringLiteral("a.plt")), "IN;");
    EXPECT_TRUE(QTest::qWaitFor([&] { return added == 1; }, 5000));
    EXPECT_FALSE(handler.anyOnUiThread);
    // Ends the watch while the counter the lambda refers to still exists. The stopped report has
    // run by the time this returns, here too.
    EXPECT_EQ(headless.UnwatchDirectory(dir.Path()), TRUE);
    EXPECT_TRUE(handler.stoppedRan);
}

} // namespace
