/*
 * Carries directory changes from the watching thread to the user's handler on another thread. Each
 * report becomes a note that is posted to a receiver object; Dispatch then runs in the receiver's
 * thread, filters the note and calls the handler. The receiver lives either in the thread that
 * created the first window carrier or in a thread of its own, and is shared and counted under a
 * lock. The stopped report differs from the rest: its sender blocks until Dispatch has dealt with
 * it.
 */
#include "hotfolder/DelayedDirectoryChangeHandler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>

namespace {

// The receivers are shared by every watch of the process; the counts say how many carriers use
// them.
struct WindowState {
    // Guards the count and the pointer together, as carriers may come and go on different threads.
    std::mutex lock;
    int count = 0;
    // Turns null by itself if the object is destroyed elsewhere, which the constructor checks for.
    QPointer<QObject> receiver;
};
WindowState& Window()
{
    // A local static is created on first use, and the language makes that safe even when two
    // threads arrive together.
    static WindowState state;
    return state;
}

// Both pointers are valid exactly while the count is above zero; the first carrier creates the
// objects and the last one deletes them.
struct ThreadState {
    std::mutex lock;
    int count = 0;
    QThread* thread = nullptr;
    QObject* receiver = nullptr;
};
ThreadState& NotificationThread()
{
    static ThreadState state;
    return state;
}

void PostTo(QObject* receiver, std::function<void()> deliver)
{
    // Queued even if the caller is already in the receiver's thread, so user code never runs
    // inside the reporting call. Without a receiver the report is dropped.
    if (receiver)
        QMetaObject::invokeMethod(receiver, std::move(deliver), Qt::QueuedConnection);
}

// A list text becomes its non-empty ';'-separated pieces.
QStringList PatternList(const QString& text)
{
    // Blanks are kept: "*.plt; *.hp" yields a second pattern that begins with a blank.
    return text.split(u';', Qt::SkipEmptyParts);
}

bool AnyMatches(const QString& name, const QStringList& patterns)
{
    for (const QString& pattern : patterns)
        if (MatchNamePattern(name, pattern))
            return true;
    return false;
}

} // namespace

// The whole name has to match, with case respected. A star stands for any run of characters,
// including none, and a question mark for exactly one.
bool MatchNamePattern(const QString& name, const QString& pattern)
{
    qsizetype n = 0, p = 0;
    const qsizetype nameLength = name.size(), patternLength = pattern.size();
    // Up to the first star there is no choice, so one mismatch, or a pattern that ends before the
    // name, settles the answer.
    while (n < nameLength && (p >= patternLength || pattern[p] != u'*')) {
        if (p >= patternLength || (pattern[p] != name[n] && pattern[p] != u'?'))
            return false;
        ++n;
        ++p;
    }
    // Where to go back to when the text after the last star stops matching.
    qsizetype starPattern = -1, starName = 0;
    // Tries the shortest run for the latest star and lengthens it on a mismatch. For "aab" and
    // "*ab", the first a matches, b fails against the second a, and the search resumes at that
    // second a, where "ab" fits. Going back to the latest star is enough; earlier ones need no
    // second try.
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == u'*') {
            // A star at the very end takes whatever is left of the name.
            if (++p == patternLength)
                return true;
            starPattern = p;
            // The star first stands for nothing, so matching goes on at n; the next attempt starts
            // one character later.
            starName = n + 1;
        } else if (p < patternLength && (pattern[p] == name[n] || pattern[p] == u'?')) {
            ++p;
            ++n;
        } else if (starPattern >= 0) {
            p = starPattern;
            // Every retry begins one character further on, which guarantees an end.
            n = starName++;
        } else {
            return false;
        }
    }
    // Stars left over can stand for nothing: "a" matches "a*", and an empty name matches "*" but
    // not "?".
    while (p < patternLength && pattern[p] == u'*')
        ++p;
    return p == patternLength;
}

// ---- carriers -----------------------------------------------------------------------------------

void CDelayedNotifier::DeliverQueued()
{
    // Delivers waiting reports without an event loop. Qt allows this only in the receiver's own
    // thread; from any other the call does nothing.
    if (m_pReceiver && m_pReceiver->thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(m_pReceiver, QEvent::MetaCall);
}

CDelayedNotificationWindow::CDelayedNotificationWindow()
{
    WindowState& state = Window();
    std::lock_guard guard(state.lock);
    // The receiver belongs to the thread that runs this line, and that thread has to process
    // events for the reports to arrive. The second test replaces a receiver that was destroyed
    // while carriers still existed.
    if (++state.count == 1 || !state.receiver) {
        auto* receiver = new QObject;
        receiver->setObjectName(QStringLiteral("DelayedWnd"));
        state.receiver = receiver;
    }
    m_pReceiver = state.receiver;
}

CDelayedNotificationWindow::~CDelayedNotificationWindow()
{
    WindowState& state = Window();
    std::lock_guard guard(state.lock);
    // Other carriers still post to the same object.
    if (--state.count > 0)
        return;
    state.count = 0;
    if (QObject* receiver = state.receiver) {
        state.receiver = nullptr;
        // From its own thread it goes at once; from another (the worker removing a watch whose
        // folder went away) it goes after the reports already queued for it.
        if (receiver->thread() == QThread::currentThread())
            delete receiver;
        else
            receiver->deleteLater();
    }
}

void CDelayedNotificationWindow::PostNotification(std::function<void()> deliver)
{
    PostTo(m_pReceiver, std::move(deliver));
}

CDelayedNotificationThread::CDelayedNotificationThread()
{
    ThreadState& state = NotificationThread();
    std::lock_guard guard(state.lock);
    // Only the first carrier starts the thread; later ones share it, so reports of all such
    // watches are delivered one after another.
    if (state.count++ == 0) {
        state.thread = new QThread;
        state.thread->setObjectName(QStringLiteral("Change notifications"));
        state.thread->start();
        state.receiver = new QObject;
        // From here on, calls queued for the receiver run in the new thread. The move is possible
        // because the object was created in this thread and has no parent.
        state.receiver->moveToThread(state.thread);
    }
    m_pReceiver = state.receiver;
}

CDelayedNotificationThread::~CDelayedNotificationThread()
{
    ThreadState& state = NotificationThread();
    std::lock_guard guard(state.lock);
    if (--state.count > 0)
        return;
    state.count = 0;
    if (state.thread) {
        // The thread must have ended before its receiver is deleted, or a report could still be
        // running on it. The last carrier has to be destroyed from a different thread, since a
        // thread cannot wait for its own end.
        state.thread->quit();
        state.thread->wait();
        // Reports still queued go with the receiver.
        delete state.receiver;
        delete state.thread;
        state.receiver = nullptr;
        state.thread = nullptr;
    }
}

void CDelayedNotificationThread::PostNotification(std::function<void()> deliver)
{
    PostTo(m_pReceiver, std::move(deliver));
}

// ---- the wrapper --------------------------------------------------------------------------------

CDelayedDirectoryChangeHandler::CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* user, bool appHasGUI,
                                                               const QString& include, const QString& exclude,
                                                               DWORD filterFlags)
    : m_shared(std::make_shared<Shared>()), m_pUser(user), m_bAppHasGUI(appHasGUI)
{
    // What the reports need is kept in the shared block, not in this wrapper. Without a user,
    // Dispatch finds no handler and calls nobody.
    m_shared->user = user ? user->GetLife() : nullptr;
    m_shared->flags = filterFlags;
    m_shared->include = PatternList(include);
    m_shared->exclude = PatternList(exclude);
    if (appHasGUI)
        m_pNotifier = std::make_unique<CDelayedNotificationWindow>();
    else
        m_pNotifier = std::make_unique<CDelayedNotificationThread>();
}

CDelayedDirectoryChangeHandler::~CDelayedDirectoryChangeHandler()
{
    m_pNotifier.reset();
}

void CDelayedDirectoryChangeHandler::SetPartialPathOffset(const QString& folder)
{
    // Counts the separator as well: "/in/plt" has 7 characters and gives 8, so "/in/plt/a.hpg" is
    // later matched as "a.hpg". A folder that already ends in a slash needs no extra one.
    if (m_shared->flags & kFilterRelativePath)
        m_nPartialPathOffset = static_cast<int>(folder.endsWith(u'/') ? folder.size() : folder.size() + 1);
    else
        m_nPartialPathOffset = 0;
}

void CDelayedDirectoryChangeHandler::Post(CDirChangeNotification note)
{
    note.prefixLength = m_nPartialPathOffset;
    // The queued call holds its own reference to the shared block and does not touch this object,
    // so it can still run after the wrapper is gone.
    m_pNotifier->PostNotification([shared = m_shared, note = std::move(note)] { Dispatch(*shared, note); });
}

void CDelayedDirectoryChangeHandler::OnFileAdded(const QString& path)
{
    Post({kChangeAdded, path, {}, 0, 0});
}

void CDelayedDirectoryChangeHandler::OnFileRemoved(const QString& path)
{
    Post({kChangeRemoved, path, {}, 0, 0});
}

void CDelayedDirectoryChangeHandler::OnFileRenamed(const QString& oldPath, const QString& newPath)
{
    // The old path goes into the name and the new one into newName; the filter and Dispatch rely
    // on that order.
    Post({kChangeRenamed, oldPath, newPath, 0, 0});
}

void CDelayedDirectoryChangeHandler::OnFileModified(const QString& path)
{
    Post({kChangeModified, path, {}, 0, 0});
}

void CDelayedDirectoryChangeHandler::OnReadChangesError(DWORD error, const QString& folder)
{
    Post({kChangeReadError, folder, {}, error, 0});
}

void CDelayedDirectoryChangeHandler::OnWatchStarted(DWORD error, const QString& folder)
{
    if (m_shared->flags & kFilterNoStartedReport)
        return;
    Post({kChangeWatchStarted, folder, {}, error, 0});
}

void CDelayedDirectoryChangeHandler::OnWatchStopped(const QString& folder)
{
    // Without a report there is nothing to wait for, so the call returns at once.
    if (m_shared->flags & kFilterNoStoppedReport)
        return;
    {
        std::lock_guard guard(m_shared->stopLock);
        // Has to be cleared before posting; cleared afterwards, it could wipe out the signal of a
        // report delivered in between, and the wait would not end.
        m_shared->stopped = false;
    }
    Post({kChangeWatchStopped, folder, {}, 0, 0});
    // The watch record stays alive until its stopped report, and every report queued before it,
    // has been delivered.
    std::unique_lock lock(m_shared->stopLock);
    // The five seconds are no limit: the loop goes on until Dispatch sets the flag. The call
    // therefore has to come from a thread other than the receiver's, which would otherwise be
    // blocked from delivering the report.
    while (
        !m_shared->stopSignal.wait_for(lock, std::chrono::seconds(5), [this] { return m_shared->stopped; })) {
    }
}

bool CDelayedDirectoryChangeHandler::PassesFilter(const Shared& shared, const CDirChangeNotification& note)
{
    const DWORD f = shared.flags;
    // Kinds from kChangeReadError upwards are not tested against the patterns or the user's
    // filter.
    if (((f & kFilterNoPatterns) && (f & kFilterNoUserFilter)) ||
        note.kind >= static_cast<int>(kChangeReadError))
        return true;
    CDirectoryChangeHandler* user = shared.user ? shared.user->handler : nullptr;
    const QString* newName = note.kind == static_cast<int>(kChangeRenamed) ? &note.newName : nullptr;
    const auto userFilter = [&] {
        return !user || user->FilterNotification(static_cast<DWORD>(note.kind), note.name, newName) != FALSE;
    };
    // With this flag the user's filter sees every change; without it, only those that passed the
    // patterns.
    if ((f & kFilterUserFirst) && !(f & kFilterNoUserFilter) && !userFilter())
        return false;
    if (!(f & kFilterNoPatterns)) {
        const auto offsetOf = [&](const QString& name) -> qsizetype {
            // Takes precedence over the relative path. A name without a slash gives -1 + 1 = 0 and
            // is matched whole.
            if (f & kFilterNameOnly)
                return name.lastIndexOf(u'/') + 1;
            if (f & kFilterRelativePath)
                return std::min<qsizetype>(note.prefixLength, name.size());
            return 0;
        };
        const auto passes = [&](const QString& name) {
            const QString part = name.mid(offsetOf(name));
            // An empty include list admits everything, and exclusion wins: with "*.plt" included
            // and "tmp*" excluded, the part "tmp1.plt" is rejected.
            return (shared.include.isEmpty() || AnyMatches(part, shared.include)) &&
                   (shared.exclude.isEmpty() || !AnyMatches(part, shared.exclude));
        };
        // A rename out of the lists into them is still seen, through its new name.
        if (!passes(note.name) && !(note.kind == static_cast<int>(kChangeRenamed) && passes(note.newName)))
            return false;
    }
    // Either the user's filter has already agreed above or it is not to be asked.
    if (f & (kFilterUserFirst | kFilterNoUserFilter))
        return true;
    return userFilter();
}

void CDelayedDirectoryChangeHandler::Dispatch(Shared& shared, const CDirChangeNotification& note)
{
    {
        std::unique_lock<std::recursive_mutex> life;
        // Held from reading the handler until its method returns, so nobody else who takes this
        // lock can come in between. Being recursive, it may be taken again by the user's code on
        // this thread.
        if (shared.user)
            life = std::unique_lock(shared.user->lock);
        CDirectoryChangeHandler* user = shared.user ? shared.user->handler : nullptr;
        if (user && PassesFilter(shared, note)) {
            switch (note.kind) {
            case kChangeAdded:
                user->OnFileAdded(note.name);
                break;
            case kChangeRemoved:
                user->OnFileRemoved(note.name);
                break;
            case kChangeModified:
                user->OnFileModified(note.name);
                break;
            case kChangeRenamed:
                user->OnFileRenamed(note.name, note.newName);
                break;
            case kChangeReadError:
                user->OnReadChangesError(note.error, note.name);
                break;
            case kChangeWatchStarted:
                user->OnWatchStarted(note.error, note.name);
                break;
            case kChangeWatchStopped:
                // The worker waits for this report: whatever the user's code does, the wait ends.
                try {
                    user->OnWatchStopped(note.name);
                } catch (...) {
                }
                break;
            default:
                break;
            }
        }
    }
    // Stands outside the handler's block, so the waiting sender is released even when there is no
    // handler. The user's lock has been given up by then.
    if (note.kind == static_cast<int>(kChangeWatchStopped)) {
        std::lock_guard guard(shared.stopLock);
        // Set under the lock the sender waits with, so the signal cannot fall between its test of
        // the flag and its sleep.
        shared.stopped = true;
        shared.stopSignal.notify_all();
    }
}
