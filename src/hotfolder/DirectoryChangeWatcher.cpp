/*
 * Keeps folder watches as records in slots, served by one worker thread. WatchDirectory checks its
 * input, opens a record, has the worker start it and only then stores it in a slot. To start or
 * stop a watch, the calling thread sets the record's state, posts its address and waits for its
 * event; the worker acts on that state, and between requests it reads changes and passes them to
 * the record's wrapper. After a stop the calling thread deletes the record. m_lock guards the
 * slots and stays held during a stop, so the worker may only try it, never wait for it.
 */
#include "hotfolder/DirectoryChangeWatcher.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

thread_local DWORD t_lastError = 0;

DWORD SetLastError(DWORD error)
{
    t_lastError = error;
    return error;
}

// How long the first half of a move waits for its second half before it counts as a move out.
constexpr auto kMovePairing = std::chrono::milliseconds(100);
// How often the worker retries removing a failed watch while another thread holds the slots.
constexpr int kRetryMs = 10;

using Clock = std::chrono::steady_clock;

// Hands the changes of one read to a watch's wrapper.
CInotifyChanges::Report Reporter(CDelayedDirectoryChangeHandler& wrapper)
{
    return [&wrapper](int action, const QString& path, const QString& newPath) {
        switch (action) {
        case FILE_ACTION_ADDED:
            wrapper.OnFileAdded(path);
            break;
        case FILE_ACTION_REMOVED:
            wrapper.OnFileRemoved(path);
            break;
        case FILE_ACTION_MODIFIED:
            wrapper.OnFileModified(path);
            break;
        case FILE_ACTION_RENAMED:
            wrapper.OnFileRenamed(path, newPath);
            break;
        default:
            break;
        }
    };
}

} // namespace

// One watched folder.
class CDirectoryChangeWatcher::CDirWatchInfo {
public:
    CDirWatchInfo(const QString& folder, CDirectoryChangeHandler* handler, DWORD notifyFilter, bool subtree,
                  bool appHasGUI, const QString& include, const QString& exclude, DWORD filterFlags)
        : m_pWrapper(std::make_unique<CDelayedDirectoryChangeHandler>(handler, appHasGUI, include, exclude,
                                                                      filterFlags)),
          m_pUser(handler), m_changes(folder, notifyFilter, subtree), m_strFolder(folder)
    {
        m_pWrapper->SetPartialPathOffset(folder);
        // Holds a reference for as long as the record exists; the destructor gives it back, also
        // when the start failed.
        m_pUser->AddRef();
    }
    ~CDirWatchInfo()
    {
        // The wrapper forgets the handler before Release, which deletes the handler if this was
        // the last reference.
        m_pWrapper->SetRealChangeHandler(nullptr);
        m_pUser->Release();
        m_changes.Close();
        m_pWrapper.reset();
    }
    CDirWatchInfo(const CDirWatchInfo&) = delete;
    CDirWatchInfo& operator=(const CDirWatchInfo&) = delete;

    int GetState()
    {
        std::lock_guard guard(m_lock);
        return m_nState;
    }
    void SetState(int state)
    {
        std::lock_guard guard(m_lock);
        m_nState = state;
    }

    void SetEvent()
    {
        // Notifying under the lock matters: the waiter may delete the record once it sees the
        // flag, and the lock keeps it from doing so before notify_all has returned.
        std::lock_guard guard(m_eventLock);
        m_bEvent = true;
        m_eventSignal.notify_all();
    }

    // Asks the worker to make the first read and waits for its answer; the start error.
    DWORD StartMonitor(CDirectoryChangeWatcher& watcher)
    {
        {
            // The state is set before the request is posted, because the worker picks its action
            // from the state it finds.
            std::lock_guard guard(m_lock);
            m_nState = kStartRequested;
            watcher.PostRequest(this);
        }
        std::unique_lock lock(m_eventLock);
        // A timeout only starts another wait. Returning early would let WatchDirectory delete a
        // record the worker still uses.
        while (!m_eventSignal.wait_for(lock, std::chrono::seconds(10), [this] { return m_bEvent; })) {
        }
        m_bEvent = false;
        return m_dwLastError;
    }

    void RequestStop(CDirectoryChangeWatcher& watcher)
    {
        std::lock_guard guard(m_lock);
        m_nState = kStopRequested;
        watcher.PostRequest(this);
    }

    // Waits for the worker to finish the stop. Meanwhile the reports queued for this watch are
    // delivered when this thread is the one they go to: the worker waits for the stopped report.
    void WaitForStop()
    {
        std::unique_lock lock(m_eventLock);
        while (!m_bEvent) {
            // Released during delivery, which runs the user's code, and because the worker needs
            // this lock in SetEvent to end the wait.
            lock.unlock();
            m_pWrapper->DeliverQueued();
            lock.lock();
            m_eventSignal.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_bEvent; });
        }
        m_bEvent = false;
    }

    void Unwatch(CDirectoryChangeWatcher& watcher)
    {
        RequestStop(watcher);
        WaitForStop();
    }

    std::unique_ptr<CDelayedDirectoryChangeHandler> m_pWrapper;
    CDirectoryChangeHandler* m_pUser;
    CInotifyChanges m_changes;
    const QString m_strFolder;
    DWORD m_dwLastError = 0;
    // Worker only: when a first half of a move stops waiting for its second.
    Clock::time_point m_moveDeadline;

private:
    std::mutex m_lock;
    int m_nState = kCreated;
    std::mutex m_eventLock;
    std::condition_variable m_eventSignal;
    bool m_bEvent = false;
};

CDirectoryChangeWatcher::CDirectoryChangeWatcher(bool appHasGUI, DWORD filterFlags)
    : m_bAppHasGUI(appHasGUI), m_dwFilterFlags(filterFlags == 0 ? kFilterNameOnly : filterFlags)
{
}

CDirectoryChangeWatcher::~CDirectoryChangeWatcher()
{
    UnwatchAllDirectories();
}

DWORD CDirectoryChangeWatcher::GetLastError()
{
    return t_lastError;
}

DWORD CDirectoryChangeWatcher::SetFilterFlags(DWORD flags)
{
    const DWORD previous = m_dwFilterFlags;
    m_dwFilterFlags = flags == 0 ? kFilterNameOnly : flags;
    return previous;
}

DWORD CDirectoryChangeWatcher::WatchDirectory(const QString& folder, DWORD notifyFilter,
                                              CDirectoryChangeHandler* handler, BOOL watchSubtree,
                                              const QString& include, const QString& exclude)
{
    if (folder.isEmpty() || notifyFilter == 0 || !handler)
        return SetLastError(ERROR_INVALID_PARAMETER);
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return SetLastError(ERROR_BAD_PATHNAME);
    if (IsWatchingDirectory(folder))
        UnwatchDirectory(folder);

    // From here on a failed step simply returns: the record is in no slot yet, and its destructor
    // releases the handler's reference.
    auto record = std::make_unique<CDirWatchInfo>(folder, handler, notifyFilter, watchSubtree != FALSE,
                                                  m_bAppHasGUI, include, exclude, m_dwFilterFlags);
    if (const DWORD error = record->m_changes.Open())
        return SetLastError(error);
    if (!m_worker.joinable() && !StartWorker()) {
        // StartWorker clears errno first, so 0 here means the failure came without a system code
        // and the thread limit error is returned instead.
        const int error = errno;
        return SetLastError(error != 0 ? ErrorFromErrno(error) : ERROR_MAX_THRDS_REACHED);
    }
    if (const DWORD error = record->StartMonitor(*this))
        return SetLastError(error);
    // Called once per started watch, to match the one DetachWatcher in DeleteWithDetach. A handler
    // with two folders stands at 2; stopping one leaves 1 and the watcher attached.
    handler->AttachWatcher(this);
    AddWatchInfo(std::move(record));
    return SetLastError(ERROR_SUCCESS);
}

BOOL CDirectoryChangeWatcher::UnwatchDirectory(const QString& folder)
{
    if (!m_worker.joinable())
        return FALSE;
    // Held through the whole stop. Being recursive, it still lets a handler whose reports this
    // thread delivers call, for example, IsWatchingDirectory.
    std::lock_guard guard(m_lock);
    const int slot = FindWatchInfo(folder);
    if (slot < 0)
        return FALSE;
    StopAndDelete(slot);
    return TRUE;
}

BOOL CDirectoryChangeWatcher::UnwatchAllForHandler(CDirectoryChangeHandler* handler)
{
    std::lock_guard guard(m_lock);
    BOOL any = FALSE;
    for (int slot = FindWatchInfo(handler); slot >= 0; slot = FindWatchInfo(handler)) {
        StopAndDelete(slot);
        any = TRUE;
    }
    return any;
}

BOOL CDirectoryChangeWatcher::UnwatchAllDirectories()
{
    if (!m_worker.joinable())
        return FALSE;
    std::lock_guard guard(m_lock);
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot)
        if (m_watches[slot])
            StopAndDelete(static_cast<int>(slot));
    m_watches.clear();
    // The null request goes in behind all the stops. The eventfd is closed only after the join,
    // because the worker polls it until then.
    PostRequest(nullptr);
    m_worker.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
    m_requests.clear();
    return TRUE;
}

BOOL CDirectoryChangeWatcher::IsWatchingDirectory(const QString& folder) const
{
    std::lock_guard guard(m_lock);
    return FindWatchInfo(folder) >= 0 ? TRUE : FALSE;
}

int CDirectoryChangeWatcher::GetWatchedDirectoryCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(
        std::count_if(m_watches.begin(), m_watches.end(), [](const auto& w) { return w != nullptr; }));
}

int CDirectoryChangeWatcher::GetWatchSlot(const QString& folder) const
{
    std::lock_guard guard(m_lock);
    return FindWatchInfo(folder);
}

int CDirectoryChangeWatcher::FindWatchInfo(const QString& folder) const
{
    // Paths compare as the file system does: letter case counts.
    if (folder.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_watches.size(); ++i)
        if (m_watches[i] && m_watches[i]->m_strFolder == folder)
            return static_cast<int>(i);
    return -1;
}

int CDirectoryChangeWatcher::FindWatchInfo(const CDirectoryChangeHandler* handler) const
{
    for (std::size_t i = 0; i < m_watches.size(); ++i)
        if (m_watches[i] && m_watches[i]->m_pUser == handler)
            return static_cast<int>(i);
    return -1;
}

void CDirectoryChangeWatcher::AddWatchInfo(std::unique_ptr<CDirWatchInfo> info)
{
    std::lock_guard guard(m_lock);
    // With slots A, empty, C a new record goes into slot 1 and C stays in slot 2, so the slot
    // numbers of running watches do not shift.
    const auto free = std::find(m_watches.begin(), m_watches.end(), nullptr);
    if (free != m_watches.end())
        *free = std::move(info);
    else
        m_watches.push_back(std::move(info));
}

void CDirectoryChangeWatcher::DeleteWithDetach(std::unique_ptr<CDirWatchInfo> info)
{
    if (!info)
        return;
    // Detaching comes before the reset, which may release the last reference. For the handler's
    // only watch the count goes from 1 to 0 and its watcher pointer is cleared, so its destructor
    // does not call back into this watcher.
    info->m_pUser->DetachWatcher(this);
    info.reset();
}

void CDirectoryChangeWatcher::StopAndDelete(int slot)
{
    // After the stop this address is only compared with the slots, since the record may be gone by
    // then.
    CDirWatchInfo* info = m_watches[static_cast<std::size_t>(slot)].get();
    info->Unwatch(*this);
    // The stop delivered reports; a handler may have changed the slots meanwhile.
    const auto it =
        std::find_if(m_watches.begin(), m_watches.end(), [info](const auto& w) { return w.get() == info; });
    if (it != m_watches.end())
        DeleteWithDetach(std::move(*it));
}

// ---- the worker ---------------------------------------------------------------------------------

bool CDirectoryChangeWatcher::StartWorker()
{
    errno = 0;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    try {
        m_worker = std::thread([this] { MonitorDirectoryChanges(); });
    } catch (const std::system_error& e) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
        // Set after the close, which may change errno itself; WatchDirectory reads it to build its
        // error code.
        errno = e.code().value();
        return false;
    }
    return true;
}

void CDirectoryChangeWatcher::PostRequest(CDirWatchInfo* info)
{
    {
        std::lock_guard guard(m_requestLock);
        m_requests.push_back(info);
    }
    // The request is queued before this write, so the woken worker finds it. Two posts before it
    // wakes add up to 2 in the eventfd and cause one wake, which is why the worker empties the
    // whole queue.
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CDirectoryChangeWatcher::HandleRequest(CDirWatchInfo* info, std::vector<CDirWatchInfo*>& running)
{
    switch (info->GetState()) {
    case kStartRequested: {
        const DWORD error = info->m_changes.Start();
        info->m_dwLastError = error;
        if (error == ERROR_SUCCESS) {
            info->SetState(kRunning);
            running.push_back(info);
        }
        // Queued ahead of the watch's change reports, which come only from later reads on this
        // same thread. It must also precede SetEvent, since after a failed start the waiting
        // thread deletes the record.
        info->m_pWrapper->OnWatchStarted(error, info->m_strFolder);
        info->SetEvent();
        break;
    }
    case kStopRequested:
        std::erase(running, info);
        // A watch whose read failed was already closed by the loop, so its stop gets the event but
        // no stopped report.
        if (info->m_changes.IsOpen()) {
            // What changed before the stop is still reported, ahead of the stopped report.
            info->m_changes.ReadChanges(Reporter(*info->m_pWrapper));
            info->m_changes.FlushPendingMove(Reporter(*info->m_pWrapper));
            info->m_changes.Close();
            info->SetState(kStopped);
            info->m_pWrapper->OnWatchStopped(info->m_strFolder);
        }
        // The worker's last use of the record: the waiting thread may delete it as soon as the
        // event is set.
        info->SetEvent();
        break;
    case kStopped:
        info->m_changes.Close();
        info->SetEvent();
        break;
    default:
        break;
    }
}

bool CDirectoryChangeWatcher::TryRemoveFailed(CDirWatchInfo* info, DWORD error)
{
    // A thread stopping another watch holds the slots while it waits for this worker; the removal
    // waits for a later turn instead of for that thread.
    std::unique_lock lock(m_lock, std::try_to_lock);
    // False keeps the watch in the worker's failed list for another try on a later turn.
    if (!lock.owns_lock())
        return false;
    const auto it =
        std::find_if(m_watches.begin(), m_watches.end(), [info](const auto& w) { return w.get() == info; });
    if (it == m_watches.end())
        return true;
    std::unique_ptr<CDirWatchInfo> owned = std::move(*it);
    owned->m_dwLastError = error;
    owned->m_pWrapper->OnReadChangesError(error, owned->m_strFolder);
    DeleteWithDetach(std::move(owned));
    return true;
}

void CDirectoryChangeWatcher::MonitorDirectoryChanges()
{
    OnThreadStart();
    std::vector<CDirWatchInfo*> running;
    std::vector<std::pair<CDirWatchInfo*, DWORD>> failed;
    std::vector<pollfd> fds;
    std::vector<CDirWatchInfo*> polled;
    bool quit = false;
    // Each turn waits, then handles requests, reads, overdue moves and failed watches in that
    // order. Requests go before reads so that a stopped watch has left running by the time the
    // reads begin.
    while (!quit) {
        // fds[0] is the eventfd and fds[i + 1] belongs to polled[i]. Both lists are rebuilt each
        // turn because running changes.
        fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
        polled.clear();
        auto timeout = -1;
        const auto now = Clock::now();
        for (CDirWatchInfo* info : running) {
            fds.push_back(pollfd{info->m_changes.Handle(), POLLIN, 0});
            polled.push_back(info);
            if (info->m_changes.HasPendingMove()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(info->m_moveDeadline - now);
                // The cast drops fractions, so 1 is added to keep poll from waking just before the
                // deadline: 40.6 ms left becomes 40, then 41. A deadline already past gives 0,
                // then 1. The shortest wait of all watches wins, and -1 waits without limit.
                const int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0) + 1);
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        if (!failed.empty())
            timeout = timeout < 0 ? kRetryMs : std::min(timeout, kRetryMs);
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;

        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading sets the eventfd back to 0; left unread, it would make every later poll
            // return at once.
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        for (;;) {
            CDirWatchInfo* request = nullptr;
            {
                std::lock_guard guard(m_requestLock);
                if (m_requests.empty())
                    break;
                request = m_requests.front();
                m_requests.pop_front();
            }
            if (!request) {
                quit = true;
                break;
            }
            // A stop of a failed watch: the stopping thread deletes it.
            std::erase_if(failed, [request](const auto& f) { return f.first == request; });
            HandleRequest(request, running);
        }
        if (quit)
            break;

        for (std::size_t i = 0; i < polled.size(); ++i) {
            CDirWatchInfo* info = polled[i];
            // A request handled in this turn may have stopped this watch, and its record may
            // already be deleted. The pointer is therefore only compared with running, and not
            // followed unless it is found there.
            if (!(fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) ||
                std::find(running.begin(), running.end(), info) == running.end())
                continue;
            const DWORD error = info->m_changes.ReadChanges(Reporter(*info->m_pWrapper));
            // Each read that leaves a half move pending sets the deadline anew, 100 ms from that
            // read.
            if (info->m_changes.HasPendingMove())
                info->m_moveDeadline = Clock::now() + kMovePairing;
            if (error != ERROR_SUCCESS) {
                // The watch leaves running, so its handle is no longer polled, but the record
                // stays in its slot until TryRemoveFailed gets the lock.
                std::erase(running, info);
                info->m_changes.Close();
                failed.emplace_back(info, error);
            }
        }
        // Checked after the reads, so a second half that was ready in this turn is read before its
        // first half is given up.
        const auto later = Clock::now();
        for (CDirWatchInfo* info : running) {
            if (info->m_changes.HasPendingMove() && later >= info->m_moveDeadline)
                info->m_changes.FlushPendingMove(Reporter(*info->m_pWrapper));
        }
        std::erase_if(failed, [this](const auto& f) { return TryRemoveFailed(f.first, f.second); });
    }
    OnThreadExit();
}
