// The object a folder watch reports to. Users derive from it and override the reports they want;
// every report reaches them on the thread that started the watch (the user-interface thread), never
// on the watcher's worker.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class CDirectoryChangeWatcher;

// Kinds of change as the filter and the queued reports number them.
enum : DWORD {
    kChangeAdded = 1,
    kChangeRemoved = 2,
    kChangeModified = 3,
    kChangeRenamed = 4,
    kChangeReadError = 5,
    kChangeWatchStarted = 6,
    kChangeWatchStopped = 7,
};

class CDirectoryChangeHandler {
public:
    CDirectoryChangeHandler();
    virtual ~CDirectoryChangeHandler();
    CDirectoryChangeHandler(const CDirectoryChangeHandler&) = delete;
    CDirectoryChangeHandler& operator=(const CDirectoryChangeHandler&) = delete;

    virtual void OnFileAdded(const QString& path);
    virtual void OnFileRemoved(const QString& path);
    virtual void OnFileRenamed(const QString& oldPath, const QString& newPath);
    virtual void OnFileModified(const QString& path);
    virtual void OnReadChangesError(DWORD error, const QString& folder);
    virtual void OnWatchStarted(DWORD error, const QString& folder);
    virtual void OnWatchStopped(const QString& folder);
    // TRUE reports the change. newPath is null unless the kind is a rename.
    virtual BOOL FilterNotification(DWORD kind, const QString& path, const QString* newPath);

    // The creator holds the first reference; every running watch holds one more. The handler
    // deletes itself when the count drops from 1 to 0, so only a handler made with new may be
    // released to zero.
    LONG AddRef();
    LONG Release();

    // A handler serves one watcher at a time: attaching to another stops its watches there.
    LONG AttachWatcher(CDirectoryChangeWatcher* watcher);
    LONG DetachWatcher(CDirectoryChangeWatcher* watcher);
    // Stops every watch that reports to this handler.
    BOOL UnwatchAll();

    // Queued reports outlive the watch that made them (a read error is reported after its watch
    // is gone); they reach the handler only while it is alive. Delivery holds the lock, so that
    // a handler going on another thread waits for a report being delivered.
    struct Life {
        std::recursive_mutex lock;
        CDirectoryChangeHandler* handler = nullptr;
    };
    std::shared_ptr<Life> GetLife() const { return m_life; }

private:
    std::atomic<LONG> m_nRefCount{1};
    CDirectoryChangeWatcher* m_pWatcher = nullptr;
    LONG m_nWatchCount = 0;
    std::recursive_mutex m_lock;
    std::shared_ptr<Life> m_life;
};
