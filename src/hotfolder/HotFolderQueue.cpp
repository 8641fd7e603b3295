#include "hotfolder/HotFolderQueue.h"

#include "platform/Process.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace qx::hotfolder {

namespace {

// A print of a large plot may take a while; one that takes longer than this is taken as hung.
constexpr int kDefaultTimeLimitMs = 10 * 60 * 1000;

void Say(const QString& text)
{
    std::fprintf(stderr, "Quorvex: %s\n", text.toLocal8Bit().constData());
}

} // namespace

CHotFolderQueue::CHotFolderQueue()
    : m_strProgram(QCoreApplication::applicationFilePath()), m_nTimeLimitMs(kDefaultTimeLimitMs)
{
    m_pool.setMaxThreadCount(2);
}

CHotFolderQueue::~CHotFolderQueue()
{
    Shutdown();
}

void CHotFolderQueue::SetMaxRuns(int runs)
{
    m_pool.setMaxThreadCount(std::max(1, runs));
}

void CHotFolderQueue::Add(HotFolderJob job)
{
    std::lock_guard guard(m_lock);
    if (m_bShutDown) {
        Say(QStringLiteral("the print of %1 was not started: the program is ending").arg(job.file));
        return;
    }
    // A file put again under the name of one still waiting (a new plot moved over it) is printed
    // once: the waiting job prints whatever the name holds when it starts.
    const auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(),
                                      [&](const HotFolderJob& queued) { return queued.file == job.file; });
    if (waiting != m_jobs.end()) {
        waiting->arguments = std::move(job.arguments);
        return;
    }
    m_jobs.push_back(std::move(job));
    // One task per job: the pool runs at most its thread count of them at once.
    m_pool.start([this] { RunNext(); });
}

int CHotFolderQueue::DropWaiting()
{
    std::lock_guard guard(m_lock);
    const int dropped = static_cast<int>(m_jobs.size());
    // The pool's tasks for them find the queue empty and end.
    m_jobs.clear();
    return dropped;
}

int CHotFolderQueue::GetWaiting() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_jobs.size());
}

void CHotFolderQueue::WaitForDone()
{
    m_pool.waitForDone();
}

void CHotFolderQueue::RunNext()
{
    HotFolderJob job;
    {
        std::lock_guard guard(m_lock);
        if (m_jobs.empty())
            return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    qx::ProcessOptions options;
    options.timeoutMs = m_nTimeLimitMs;
    options.started = [this, &job] {
        if (m_onStarted)
            m_onStarted(job);
    };
    const qx::ProcessResult result = qx::RunProgram(m_strProgram, job.arguments, options);
    if (result.Succeeded())
        return;
    if (result.timedOut)
        Say(QStringLiteral("the print of %1 did not finish within %2 ms and was stopped")
                .arg(job.file)
                .arg(m_nTimeLimitMs));
    else if (!result.started)
        Say(QStringLiteral("the print of %1 could not be started: %2").arg(job.file, result.error));
    else
        Say(QStringLiteral("the print of %1 failed (%2)")
                .arg(job.file,
                     result.crashed ? result.error : QStringLiteral("exit code %1").arg(result.exitCode)));
    const QByteArray errors = result.standardError.trimmed();
    if (!errors.isEmpty())
        std::fprintf(stderr, "%s\n", errors.constData());
}

void CHotFolderQueue::Shutdown()
{
    {
        std::lock_guard guard(m_lock);
        m_bShutDown = true;
    }
    m_pool.waitForDone();
}

} // namespace qx::hotfolder
