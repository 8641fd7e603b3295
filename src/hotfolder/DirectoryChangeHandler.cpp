/*
 * Ties a handler's lifetime to its watches and gives the reports empty defaults. AttachWatcher and
 * DetachWatcher count the watches at the one watcher in use, a tally separate from the reference
 * count. On destruction the handler first stops its watches, then clears the pointer through which
 * queued reports find it.
 */
#include "hotfolder/DirectoryChangeHandler.h"

#include "hotfolder/DirectoryChangeWatcher.h"

CDirectoryChangeHandler::CDirectoryChangeHandler() : m_life(std::make_shared<Life>())
{
    m_life->handler = this;
}

CDirectoryChangeHandler::~CDirectoryChangeHandler()
{
    UnwatchAll();
    std::lock_guard guard(m_life->lock);
    m_life->handler = nullptr;
}

void CDirectoryChangeHandler::OnFileAdded(const QString&) {}
void CDirectoryChangeHandler::OnFileRemoved(const QString&) {}
void CDirectoryChangeHandler::OnFileRenamed(const QString&, const QString&) {}
void CDirectoryChangeHandler::OnFileModified(const QString&) {}
void CDirectoryChangeHandler::OnReadChangesError(DWORD, const QString&) {}
void CDirectoryChangeHandler::OnWatchStarted(DWORD, const QString&) {}
void CDirectoryChangeHandler::OnWatchStopped(const QString&) {}

BOOL CDirectoryChangeHandler::FilterNotification(DWORD, const QString&, const QString*)
{
    return TRUE;
}

LONG CDirectoryChangeHandler::AddRef()
{
    return ++m_nRefCount;
}

LONG CDirectoryChangeHandler::Release()
{
    const LONG count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

LONG CDirectoryChangeHandler::AttachWatcher(CDirectoryChangeWatcher* watcher)
{
    std::lock_guard guard(m_lock);
    // With two watches at the old watcher, UnwatchAllForHandler calls DetachWatcher twice on this
    // thread, 2 to 1 to 0, which needs m_lock to be recursive.
    if (m_pWatcher && m_pWatcher != watcher) {
        if (m_pWatcher->UnwatchAllForHandler(this)) {
            m_pWatcher = watcher;
            m_nWatchCount = 1;
            return 1;
        }
        return m_nWatchCount;
    }
    m_pWatcher = watcher;
    if (m_pWatcher)
        ++m_nWatchCount;
    return m_nWatchCount;
}

LONG CDirectoryChangeHandler::DetachWatcher(CDirectoryChangeWatcher*)
{
    std::lock_guard guard(m_lock);
    // At zero the watcher pointer is cleared, so UnwatchAll in the destructor has no watcher to
    // call.
    if (--m_nWatchCount <= 0) {
        m_pWatcher = nullptr;
        m_nWatchCount = 0;
    }
    return m_nWatchCount;
}

BOOL CDirectoryChangeHandler::UnwatchAll()
{
    std::lock_guard guard(m_lock);
    if (!m_pWatcher)
        return TRUE;
    return m_pWatcher->UnwatchAllForHandler(this);
}
