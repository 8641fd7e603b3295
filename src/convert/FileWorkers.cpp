#include "convert/FileWorkers.h"

#include "platform/Cores.h"
#include "platform/TempFile.h"
#include "platform/UnnamedFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::convert {

namespace {

// A worker is handed a few files at once, so that it can name their outputs together; at most
// this many, and fewer towards the end of the run, so that the last ones spread over the workers.
constexpr size_t kMostAtOnce = 16;
// Finished conversions whose messages wait for an earlier, slower one are held at most this far
// ahead of it, per worker. A worker answers for the files it was handed once all of them are
// done, so the first of them waits for the last: the bound must let every other worker hold two
// handfuls meanwhile, or the workers past the first few sit idle until the first answers.
constexpr size_t kMostAheadPerWorker = 2 * kMostAtOnce;

// What a worker is sent: the files first to first + count - 1.
struct JobHeader {
    std::uint64_t first;
    std::uint64_t count;
};

// What a conversion's status comes back as. Anything else means the worker did not come back.
constexpr std::int32_t kInputFailed = 1;
constexpr std::int32_t kOutputFailed = 2;

struct ResultHeader {
    std::uint64_t index;
    std::int32_t failed;
    std::uint32_t outSize;
    std::uint32_t errSize;
};

// One conversion's outcome: what it failed in and what it wrote to stdout and stderr.
struct Outcome {
    std::int32_t failed = 0;
    bool abnormal = false;
    QByteArray out;
    QByteArray err;
};

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Whether the descriptor has something to read (or its other end is gone) right now.
bool Readable(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

// Everything written to the descriptor since it was emptied, and empties it for the next file.
QByteArray TakeWritten(int fd)
{
    QByteArray bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Most conversions say nothing: then the file is empty and already at its start.
    if (size == 0)
        return bytes;
    if (size > 0) {
        bytes.resize(qsizetype(size));
        if (::pread(fd, bytes.data(), size_t(size), 0) != size)
            bytes.clear();
    }
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        bytes.clear();
    return bytes;
}

// What a conversion that ended with this status failed in.
std::int32_t FailedIn(const RunStatus& status)
{
    const int code = status.ExitCode();
    return code == kExitOutputFailed ? kOutputFailed : code == kExitInputFailed ? kInputFailed : 0;
}

// Converts file `index` with its stdout and stderr going to memory; its status and what it wrote.
Outcome ConvertCaptured(size_t index, const std::function<void(size_t, RunStatus&)>& convert)
{
    RunStatus status;
    convert(index, status);
    std::fflush(nullptr);
    Outcome outcome;
    outcome.failed = FailedIn(status);
    outcome.out = TakeWritten(STDOUT_FILENO);
    outcome.err = TakeWritten(STDERR_FILENO);
    return outcome;
}

// A child process that converts the files it is sent, a few at a time: it reads their numbers,
// converts them with their stdout and stderr going to memory, gives their outputs their names and
// answers with each file's status and what it wrote.
class Worker {
public:
    // Starts the worker; false when the system has no process or pipe to spare. `others` are the
    // workers already running: their pipes are no business of the new process.
    bool Start(const std::vector<Worker>& others, const std::function<void(size_t, RunStatus&)>& convert)
    {
        // Sockets rather than pipes: a worker that ended unexpectedly must not end this process
        // with SIGPIPE when it is sent its next file.
        int jobs[2], results[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, jobs) != 0)
            return false;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, results) != 0) {
            ::close(jobs[0]);
            ::close(jobs[1]);
            return false;
        }
        // Nothing buffered may be written twice, once by each process.
        std::fflush(nullptr);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // A run that is killed takes its workers with it, as it does its other children: a
            // file they were writing is left as a killed run leaves it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            for (const Worker& other : others)
                other.CloseEnds();
            ::close(jobs[1]);
            ::close(results[0]);
            Serve(jobs[0], results[1], convert);
        }
        ::close(jobs[0]);
        ::close(results[1]);
        if (m_pid < 0) {
            ::close(jobs[1]);
            ::close(results[0]);
            return false;
        }
        m_jobs = jobs[1];
        m_results = results[0];
        return true;
    }

    bool Send(size_t first, size_t count)
    {
        const JobHeader job{first, count};
        m_first = first;
        m_count = ::send(m_jobs, &job, sizeof job, MSG_NOSIGNAL) == ssize_t(sizeof job) ? count : 0;
        m_received = 0;
        return m_count > 0;
    }

    // The outcome of the next file of those it was sent (Index() before the call); abnormal when
    // the worker ended without answering, and then the others it was sent are not answered either.
    Outcome Receive()
    {
        Outcome outcome;
        ResultHeader header{};
        const size_t index = Index();
        ++m_received;
        if (!ReadAll(m_results, &header, sizeof header) || header.index != index) {
            outcome.abnormal = true;
            Stop();
            return outcome;
        }
        outcome.failed = header.failed;
        outcome.out.resize(qsizetype(header.outSize));
        outcome.err.resize(qsizetype(header.errSize));
        if (!ReadAll(m_results, outcome.out.data(), header.outSize) ||
            !ReadAll(m_results, outcome.err.data(), header.errSize)) {
            outcome.abnormal = true;
            Stop();
        }
        return outcome;
    }

    // Tells the worker there is nothing more and waits for its end.
    void Stop()
    {
        Release();
        Wait();
    }

    // Tells the worker there is nothing more; it ends on its own.
    void Release()
    {
        CloseEnds();
        m_jobs = m_results = -1;
        m_count = m_received = 0;
    }

    // Waits for the end of a worker that was released.
    void Wait()
    {
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }

    bool Running() const { return m_pid > 0; }
    bool Busy() const { return m_received < m_count; }
    // The next file it answers for, and the files it was sent and has not answered for.
    size_t Index() const { return m_first + m_received; }
    size_t Unanswered() const { return m_count - m_received; }
    int Results() const { return m_results; }

private:
    void CloseEnds() const
    {
        if (m_jobs >= 0)
            ::close(m_jobs);
        if (m_results >= 0)
            ::close(m_results);
    }

    static bool Answer(int results, size_t index, const Outcome& outcome)
    {
        const ResultHeader header{index, outcome.failed, std::uint32_t(outcome.out.size()),
                                  std::uint32_t(outcome.err.size())};
        return WriteAll(results, &header, sizeof header) &&
               WriteAll(results, outcome.out.constData(), size_t(outcome.out.size())) &&
               WriteAll(results, outcome.err.constData(), size_t(outcome.err.size()));
    }

    [[noreturn]] static void Serve(int jobs, int results,
                                   const std::function<void(size_t, RunStatus&)>& convert)
    {
        const int out = ::memfd_create("quorvex-stdout", 0);
        const int err = ::memfd_create("quorvex-stderr", 0);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(127);
        JobHeader job{};
        std::vector<Outcome> outcomes;
        bool answering = true;
        while (answering && ReadAll(jobs, &job, sizeof job)) {
            // The outputs of the files sent together take their names together, once all are on
            // the disk; what the conversions said goes out only after that.
            qx::HoldFinishedFiles(true);
            outcomes.clear();
            for (size_t i = 0; i < job.count; ++i) {
                qx::SetFinishedFilesOwner(i);
                outcomes.push_back(ConvertCaptured(size_t(job.first + i), convert));
            }
            size_t failed = 0;
            const bool named = qx::NameHeldFiles(failed);
            qx::HoldFinishedFiles(false);
            // An output that could not be synced or named: that conversion and the later ones
            // go again one by one, to fail (or not) and say so as they would have on their own.
            for (size_t i = failed; !named && i < job.count; ++i)
                outcomes[i] = ConvertCaptured(size_t(job.first + i), convert);
            for (size_t i = 0; answering && i < job.count; ++i)
                answering = Answer(results, size_t(job.first + i), outcomes[i]);
        }
        // No exit handlers and no destructors: they belong to the parent's run (its scratch folder
        // above all), which goes on.
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_jobs = -1;
    int m_results = -1;
    size_t m_first = 0;
    size_t m_count = 0;
    size_t m_received = 0;
};

// Hands a conversion's messages and status on, as if it had run in this process.
void Report(const Outcome& outcome, RunStatus& status, const QString& output)
{
    std::fflush(nullptr);
    WriteAll(STDOUT_FILENO, outcome.out.constData(), size_t(outcome.out.size()));
    WriteAll(STDERR_FILENO, outcome.err.constData(), size_t(outcome.err.size()));
    if (outcome.abnormal) {
        Say("the conversion stopped abnormally", output);
        status.OutputFailed();
        return;
    }
    if (outcome.failed & kInputFailed)
        status.InputFailed();
    if (outcome.failed & kOutputFailed)
        status.OutputFailed();
}

} // namespace

QString OutputStem(const QString& output)
{
    static const QRegularExpression pageNumber(QStringLiteral("_[0-9]+$"));
    const qsizetype slash = output.lastIndexOf(u'/');
    const qsizetype dot = output.lastIndexOf(u'.');
    QString stem = dot > slash ? output.left(dot) : output;
    stem.remove(pageNumber);
    // Folders that fold case are common on shared drives.
    return stem.toCaseFolded();
}

void ConvertFilesInWorkers(const std::vector<QString>& outputs, RunStatus& status,
                           const std::function<void(size_t, RunStatus&)>& convert)
{
    const size_t count = outputs.size();
    const size_t most = std::min(count, static_cast<size_t>(qx::AllowedCoreCount()));
    const size_t mostAhead = most * kMostAheadPerWorker;
    if (most <= 1) {
        for (size_t i = 0; i < count; ++i)
            convert(i, status);
        return;
    }
    std::vector<QString> stems;
    stems.reserve(count);
    for (const QString& output : outputs)
        stems.push_back(OutputStem(output));
    // The workers use the run's scratch folder, which must exist before them to be shared and be
    // removed once, by this process.
    qx::PrivateTempFolder();
    // Room for every worker at once: each start copies this process, after which every page it
    // writes is copied again, and a list that moves as it grows would write fresh ones.
    std::vector<Worker> workers;
    workers.reserve(most);
    std::vector<Worker> leaving; // released, to be waited for at the end
    std::map<size_t, Outcome> finished;
    size_t next = 0;    // the next file to send
    size_t emitted = 0; // the files whose messages are out
    // Files of a worker that ended before it answered for them: each goes again, on its own, so
    // that only the one it ended on is said to have stopped abnormally.
    std::set<size_t> again;
    const auto collides = [&](size_t i) {
        for (const Worker& worker : workers)
            for (size_t k = 0; k < worker.Unanswered(); ++k)
                if (stems[worker.Index() + k] == stems[i])
                    return true;
        return false;
    };
    // How many files from `next` on go to a worker together: none of them may share an output
    // with another of them or with a file being converted.
    const auto batch = [&]() {
        const size_t wanted = std::clamp((count - next) / (2 * most), size_t{1}, kMostAtOnce);
        size_t n = 0;
        while (n < wanted && next + n < count && next + n - emitted < mostAhead && !collides(next + n) &&
               std::find(stems.begin() + qsizetype(next), stems.begin() + qsizetype(next + n),
                         stems[next + n]) == stems.begin() + qsizetype(next + n))
            ++n;
        return n;
    };
    while (emitted < count) {
        // Out in the order of the files, whichever finished first.
        for (auto it = finished.find(emitted); it != finished.end(); it = finished.find(emitted)) {
            Report(it->second, status, outputs[emitted]);
            finished.erase(it);
            ++emitted;
        }
        if (emitted == count)
            break;
        for (;;) {
            // Which worker takes the next files is settled first: while all are busy, as they
            // are for most of a run, the files they could take are not worth working out.
            Worker* idle = nullptr;
            for (Worker& worker : workers)
                if (worker.Running() && !worker.Busy()) {
                    idle = &worker;
                    break;
                }
            if (!idle) {
                std::erase_if(workers, [](const Worker& w) { return !w.Running(); });
                if (workers.size() >= most)
                    break;
            }
            const bool retry = !again.empty() && !collides(*again.begin());
            const size_t first = retry ? *again.begin() : next;
            const size_t n = retry ? 1 : batch();
            if (n == 0)
                break;
            if (!idle) {
                Worker started;
                if (!started.Start(workers, convert))
                    break;
                workers.push_back(started);
                idle = &workers.back();
            }
            if (!idle->Send(first, n)) {
                idle->Stop();
                continue;
            }
            if (retry)
                again.erase(again.begin());
            else
                next += n;
        }
        // A worker with nothing left to do is let go now: its end, which takes the system a
        // while, goes on beside the conversions still running rather than after the last.
        if (next == count && again.empty())
            for (Worker& worker : workers)
                if (worker.Running() && !worker.Busy()) {
                    worker.Release();
                    leaving.push_back(worker);
                    worker = Worker();
                }
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers)
            if (worker.Busy()) {
                fds.push_back({worker.Results(), POLLIN, 0});
                owners.push_back(&worker);
            }
        if (fds.empty()) {
            // No worker could be started or kept: the next file converts here, in its turn.
            const bool retry = !again.empty() && *again.begin() == emitted;
            if (retry || (next == emitted && next < count)) {
                Outcome here;
                RunStatus own;
                std::fflush(nullptr);
                convert(emitted, own);
                here.failed = FailedIn(own);
                // Its messages went straight out; only the status is to merge.
                finished.emplace(emitted, here);
                if (retry)
                    again.erase(again.begin());
                else
                    ++next;
            }
            continue;
        }
        while (::poll(fds.data(), fds.size(), -1) < 0 && errno == EINTR) {
        }
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0) {
                // A worker answers for all the files it was handed at once: they are taken in
                // one go rather than one per wait.
                Worker& worker = *owners[i];
                do {
                    const size_t index = worker.Index();
                    const size_t sent = worker.Unanswered();
                    Outcome outcome = worker.Receive();
                    if (outcome.abnormal && sent > 1) {
                        for (size_t k = 0; k < sent; ++k)
                            again.insert(index + k);
                        break;
                    }
                    finished.emplace(index, std::move(outcome));
                } while (worker.Busy() && Readable(worker.Results()));
            }
    }
    // All are told first, so that they end side by side: taking down a process's memory is work.
    for (Worker& worker : workers)
        worker.Release();
    for (Worker& worker : leaving)
        worker.Wait();
    for (Worker& worker : workers)
        worker.Wait();
}

} // namespace qx::convert
