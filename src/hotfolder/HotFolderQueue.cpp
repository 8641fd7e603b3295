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
    QString what;
    if (result.timedOut)
        what = QStringLiteral("did not finish within %1 ms and was stopped").arg(m_nTimeLimitMs);
    else if (!result.started)
        what = QStringLiteral("could not be started: %1").arg(result.error);
    else
        what = QStringLiteral("failed (%1)")
                   .arg(result.crashed ? result.error : QStringLiteral("exit code %1").arg(result.exitCode));
    Say(QStringLiteral("the print of %1 %2").arg(job.file, what));
    const QByteArray errors = result.standardError.trimmed();
    if (!errors.isEmpty())
        std::fprintf(stderr, "%s\n", errors.constData());
    if (m_onFailed)
        m_onFailed(job, FailureReason(errors, what));
}

namespace {

// A warning of the toolkit's own ("QStandardPaths: ...", "QFont::...", "qt.qpa...: ..."): the run
// says nothing about the print there.
bool ToolkitLine(const QByteArray& line)
{
    return (line.size() > 1 && line[0] == 'Q' && line[1] >= 'A' && line[1] <= 'Z') ||
           line.startsWith("qt.") || line.startsWith("This plugin does not support");
}

} // namespace

QString FailureReason(const QByteArray& errors, const QString& what)
{
    // The run's own last word ("could not print: ...") says what failed; the message it would
    // have shown in a window just before it ("Print: There is no printer installed.") says why.
    const QByteArray prefix = "Quorvex: ";
    const QList<QByteArray> lines = errors.split('\n');
    for (qsizetype i = lines.size(); i-- > 0;) {
        const QByteArray last = lines[i].trimmed();
        if (!last.startsWith(prefix) || last.size() == prefix.size())
            continue;
        QString reason = QString::fromLocal8Bit(last.mid(prefix.size()));
        const QByteArray before = i > 0 ? lines[i - 1].trimmed() : QByteArray();
        if (!before.isEmpty() && !before.startsWith(prefix) && !ToolkitLine(before))
            reason = QString::fromLocal8Bit(before) + u'\n' + reason;
        return reason;
    }
    return QStringLiteral("the print ") + what;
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
