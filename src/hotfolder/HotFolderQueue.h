// The print runs of a hot folder. Each added file becomes one run of the program itself with an
// argument list; the runs wait in a queue and at most a few run at once, so that a folder filled
// with hundreds of plots does not start hundreds of programs together. Every run has a time limit:
// a run that hangs is ended there and the queue goes on.
#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>

namespace qx::hotfolder {

struct HotFolderJob {
    QString file;          // the added file, as the watch reported it
    QStringList arguments; // the program's arguments for its print
};

// Why a print failed, for the user: the program's own last message on its error output when it
// gave one, else what the queue saw ("did not finish within ... ms and was stopped").
QString FailureReason(const QByteArray& errors, const QString& what);

class CHotFolderQueue {
public:
    CHotFolderQueue();
    // Shuts the queue down (see Shutdown).
    ~CHotFolderQueue();
    CHotFolderQueue(const CHotFolderQueue&) = delete;
    CHotFolderQueue& operator=(const CHotFolderQueue&) = delete;

    // The program each run starts (the program itself unless a test swaps it).
    void SetProgram(const QString& program) { m_strProgram = program; }
    const QString& GetProgram() const { return m_strProgram; }
    void SetMaxRuns(int runs);
    void SetTimeLimitMs(int ms) { m_nTimeLimitMs = ms; }
    int GetTimeLimitMs() const { return m_nTimeLimitMs; }

    // Called on a queue thread when a job's program has started, and when its print failed (did
    // not start, failed or was stopped at the time limit) with the reason for the user.
    std::function<void(const HotFolderJob&)> m_onStarted;
    std::function<void(const HotFolderJob&, const QString&)> m_onFailed;

    void Add(HotFolderJob job);
    int GetWaiting() const;
    // Waits until every queued job has run (tests and the benchmark).
    void WaitForDone();
    // The jobs that have not started yet are dropped; answers how many. The runs under way end
    // as they would.
    int DropWaiting();
    // At exit: waits until every job has run, still no more at once than the limit (hundreds of
    // files waiting must not become hundreds of programs at once). Jobs added later are dropped.
    void Shutdown();

private:
    void RunNext();

    mutable std::mutex m_lock;
    std::deque<HotFolderJob> m_jobs;
    bool m_bShutDown = false;
    QThreadPool m_pool;
    QString m_strProgram;
    int m_nTimeLimitMs;
};

} // namespace qx::hotfolder
