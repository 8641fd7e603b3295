// The wrapper every watch puts around its user's handler. The watcher's worker calls the wrapper;
// the wrapper turns each call into a queued report and hands it to a carrier that delivers it on
// another thread: the thread that started the watch (programs with a user interface) or a
// notification thread of its own. There the report is filtered (include and exclude wildcard
// lists, the user's filter, the filter flags) and then given to the user's handler.
#pragma once

#include "hotfolder/DirectoryChangeHandler.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Filter flags of a watcher (the application uses 8).
enum : DWORD {
    kFilterNoPatterns = 0x01,      // the include and exclude lists are not consulted
    kFilterRelativePath = 0x04,    // lists match the path below the watched folder
    kFilterNameOnly = 0x08,        // lists match the name part only; wins over 0x04
    kFilterUserFirst = 0x10,       // the user's filter is asked before the lists
    kFilterNoUserFilter = 0x20,    // the user's filter is never asked
    kFilterNoStartedReport = 0x40, // no watch-started report
    kFilterNoStoppedReport = 0x80, // no watch-stopped report, and stopping does not wait for one
};

// Wildcard match of a whole name: '?' one character, '*' any run, letters compared exactly.
bool MatchNamePattern(const QString& name, const QString& pattern);

// One queued report.
struct CDirChangeNotification {
    int kind = 0;
    QString name;    // the full path (kinds 1-4) or the watched folder (kinds 5-7)
    QString newName; // the new full path of a rename
    DWORD error = 0; // kinds 5 and 6
    int prefixLength = 0;
};

// Carries reports to the thread that delivers them.
class CDelayedNotifier {
public:
    virtual ~CDelayedNotifier() = default;
    virtual void PostNotification(std::function<void()> deliver) = 0;
    // Delivers the reports already queued, when the calling thread is the one they go to.
    void DeliverQueued();

protected:
    QObject* m_pReceiver = nullptr;
};

// Delivers on the thread that made the first carrier: one receiver for all watches of the process,
// alive from the first carrier to the last.
class CDelayedNotificationWindow : public CDelayedNotifier {
public:
    CDelayedNotificationWindow();
    ~CDelayedNotificationWindow() override;
    void PostNotification(std::function<void()> deliver) override;
};

// Delivers on one notification thread of the process, alive from the first carrier to the last.
class CDelayedNotificationThread : public CDelayedNotifier {
public:
    CDelayedNotificationThread();
    ~CDelayedNotificationThread() override;
    void PostNotification(std::function<void()> deliver) override;
};

class CDelayedDirectoryChangeHandler : public CDirectoryChangeHandler {
public:
    CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* user, bool appHasGUI, const QString& include,
                                   const QString& exclude, DWORD filterFlags);
    ~CDelayedDirectoryChangeHandler() override;

    // Called from the watcher's worker.
    void OnFileAdded(const QString& path) override;
    void OnFileRemoved(const QString& path) override;
    void OnFileRenamed(const QString& oldPath, const QString& newPath) override;
    void OnFileModified(const QString& path) override;
    void OnReadChangesError(DWORD error, const QString& folder) override;
    void OnWatchStarted(DWORD error, const QString& folder) override;
    // Returns once the user's OnWatchStopped has run, unless the flags suppress the report.
    void OnWatchStopped(const QString& folder) override;

    // Delivers the reports queued for this watch when called on the thread they go to.
    void DeliverQueued() { m_pNotifier->DeliverQueued(); }
    // The folder decides where relative paths start (flag 0x04).
    void SetPartialPathOffset(const QString& folder);
    CDirectoryChangeHandler* GetRealChangeHandler() const { return m_pUser; }
    // The watch record takes its handler back before the wrapper goes.
    void SetRealChangeHandler(CDirectoryChangeHandler* user) { m_pUser = user; }

    // What every report of this wrapper shares with the reports still queued after the wrapper
    // is gone: the user's handler (while it lives), the lists and flags, and the stopped event.
    struct Shared {
        std::shared_ptr<CDirectoryChangeHandler::Life> user;
        DWORD flags = 0;
        QStringList include;
        QStringList exclude;
        std::mutex stopLock;
        std::condition_variable stopSignal;
        bool stopped = false;
    };

    // The filter, in the order the flags ask for (tests drive it directly).
    static bool PassesFilter(const Shared& shared, const CDirChangeNotification& note);

private:
    void Post(CDirChangeNotification note);
    static void Dispatch(Shared& shared, const CDirChangeNotification& note);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<CDelayedNotifier> m_pNotifier;
    CDirectoryChangeHandler* m_pUser = nullptr;
    bool m_bAppHasGUI = false;
    int m_nPartialPathOffset = 0;
};
