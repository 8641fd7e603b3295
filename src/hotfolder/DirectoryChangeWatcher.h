// Watches any number of folders for changes and reports each change to a change handler. All
// watches share one worker thread, which waits in poll() on the watches' inotify instances and on
// an eventfd that carries the requests (start, stop, end) of the other threads. The worker never
// calls the user's handler itself: each watch reports through its own delayed handler, which
// carries the report to the thread that started the watch.
#pragma once

#include "hotfolder/DelayedDirectoryChangeHandler.h"
#include "hotfolder/InotifyChanges.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractEventDispatcher;

class CDirectoryChangeWatcher {
public:
    // appHasGUI: reports reach the thread that starts a watch; otherwise a notification thread.
    // Filter flags 0 are taken as 8.
    explicit CDirectoryChangeWatcher(bool appHasGUI, DWORD filterFlags = kFilterNameOnly);
    virtual ~CDirectoryChangeWatcher();
    CDirectoryChangeWatcher(const CDirectoryChangeWatcher&) = delete;
    CDirectoryChangeWatcher& operator=(const CDirectoryChangeWatcher&) = delete;

    // Starts watching a folder (a watch of the same folder is replaced). The error code, 0 on
    // success; also kept as the calling thread's last error.
    DWORD WatchDirectory(const QString& folder, DWORD notifyFilter, CDirectoryChangeHandler* handler,
                         BOOL watchSubtree = FALSE, const QString& include = QString(),
                         const QString& exclude = QString());
    // TRUE when a watch of the folder existed and has been stopped. Returns after the handler's
    // OnWatchStopped has run (unless the filter flags suppress that report).
    BOOL UnwatchDirectory(const QString& folder);
    // Stops every watch and ends the worker; FALSE when no worker ran.
    BOOL UnwatchAllDirectories();
    // Stops every watch that reports to the handler; TRUE when one was stopped.
    BOOL UnwatchAllForHandler(CDirectoryChangeHandler* handler);
    BOOL IsWatchingDirectory(const QString& folder) const;
    int GetWatchedDirectoryCount() const;
    // For watches started from now on; the previous flags.
    DWORD SetFilterFlags(DWORD flags);
    DWORD GetFilterFlags() const { return m_dwFilterFlags; }
    // The slot that holds a folder's watch, -1 when none (slots are reused, never compacted).
    int GetWatchSlot(const QString& folder) const;
    bool IsWorkerRunning() const { return m_worker.joinable(); }

    // The calling thread's error code of its last WatchDirectory.
    static DWORD GetLastError();

protected:
    // Called on the worker thread around its loop.
    virtual void OnThreadStart() {}
    virtual void OnThreadExit() {}

private:
    class CDirWatchInfo;

    enum : int { kCreated = 0, kStartRequested = 1, kStopRequested = 2, kStopped = 3, kRunning = 5 };

    void AddWatchInfo(std::unique_ptr<CDirWatchInfo> info);
    void DeleteWithDetach(std::unique_ptr<CDirWatchInfo> info);
    int FindWatchInfo(const QString& folder) const;
    int FindWatchInfo(const CDirectoryChangeHandler* handler) const;
    void StopAndDelete(int slot);

    bool StartWorker();
    void PostRequest(CDirWatchInfo* info);
    void MonitorDirectoryChanges();
    // Handles a request by the record's state at that moment, not by who posted it.
    void HandleRequest(CDirWatchInfo* info, std::vector<CDirWatchInfo*>& running);
    // One watch's read failed or its folder went: the watch is reported and removed.
    bool TryRemoveFailed(CDirWatchInfo* info, DWORD error);

    mutable std::recursive_mutex m_lock; // guards the slots
    std::vector<std::unique_ptr<CDirWatchInfo>> m_watches;
    const bool m_bAppHasGUI;
    DWORD m_dwFilterFlags;

    std::thread m_worker;
    int m_wakeFd = -1;
    std::mutex m_requestLock;
    std::deque<CDirWatchInfo*> m_requests; // null ends the worker
};
