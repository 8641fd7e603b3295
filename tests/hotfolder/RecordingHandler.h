// A change handler that turns every report into a signal, and notes whether each one arrived on
// the user-interface thread.
#pragma once

#include "hotfolder/DirectoryChangeHandler.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>

namespace qx::test {

// Each override first calls Note() and then emits its signal from the thread the watcher called it
// on, so a test can follow the reports with a QSignalSpy or a connected lambda. The flags change
// at most once from their starting value and are atomic, because a report may come on another
// thread than the one that reads them.
class RecordingHandler : public QObject, public CDirectoryChangeHandler {
    Q_OBJECT
public:
    void OnFileAdded(const QString& path) override { Note(), Q_EMIT added(path); }
    void OnFileRemoved(const QString& path) override { Note(), Q_EMIT removed(path); }
    void OnFileRenamed(const QString& oldPath, const QString& newPath) override
    {
        Note(), Q_EMIT renamed(oldPath, newPath);
    }
    void OnFileModified(const QString& path) override { Note(), Q_EMIT modified(path); }
    void OnReadChangesError(DWORD error, const QString& folder) override
    {
        Note(), Q_EMIT readError(error, folder);
    }
    void OnWatchStarted(DWORD error, const QString& folder) override
    {
        Note(), Q_EMIT started(error, folder);
    }
    void OnWatchStopped(const QString& folder) override
    {
        Note();
        // Set before the signal, so a slot called directly by stopped already finds it true.
        stoppedRan = true;
        Q_EMIT stopped(folder);
    }

    // Every report so far arrived on the user-interface thread.
    std::atomic<bool> allOnUiThread{true};
    // Needed beside allOnUiThread, which is also true when nothing was reported: both true means
    // at least one report came, and none elsewhere.
    std::atomic<bool> anyOnUiThread{false};
    std::atomic<bool> stoppedRan{false};

Q_SIGNALS:
    void added(const QString& path);
    void removed(const QString& path);
    void renamed(const QString& oldPath, const QString& newPath);
    void modified(const QString& path);
    void readError(unsigned error, const QString& folder);
    void started(unsigned error, const QString& folder);
    void stopped(const QString& folder);

private:
    void Note()
    {
        // Needs a living QCoreApplication, since instance() is null without one.
        const bool ui = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (!ui)
            allOnUiThread = false;
        else
            anyOnUiThread = true;
    }
};

} // namespace qx::test
