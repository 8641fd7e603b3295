#include "convert/FileWorkers.h"

#include "platform/Cores.h"
#include "platform/TempFile.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::convert {

namespace {

// Finished conversions whose messages wait for an earlier, slower one are held at most this far
// ahead of it.
constexpr size_t kMostAhead = 64;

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

// Everything written to the descriptor since it was emptied, and empties it for the next file.
QByteArray TakeWritten(int fd)
{
    QByteArray bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
        bytes.resize(qsizetype(size));
        if (::pread(fd, bytes.data(), size_t(size), 0) != size)
            bytes.clear();
    }
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        bytes.clear();
    return bytes;
}

// A child process that converts the files it is sent, one at a time: it reads a file's number,
// converts it with its stdout and stderr going to memory, and answers with the file's status and
// what it wrote.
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

    bool Send(size_t index)
    {
        const std::uint64_t number = index;
        m_busy = ::send(m_jobs, &number, sizeof number, MSG_NOSIGNAL) == ssize_t(sizeof number);
        m_index = index;
        return m_busy;
    }

    // The outcome of the file it was sent; abnormal when the worker ended without answering.
    Outcome Receive()
    {
        Outcome outcome;
        ResultHeader header{};
        m_busy = false;
        if (!ReadAll(m_results, &header, sizeof header) || header.index != m_index) {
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
    bool Busy() const { return m_busy; }
    size_t Index() const { return m_index; }
    int Results() const { return m_results; }

private:
    void CloseEnds() const
    {
        if (m_jobs >= 0)
            ::close(m_jobs);
        if (m_results >= 0)
            ::close(m_results);
    }

    [[noreturn]] static void Serve(int jobs, int results,
                                   const std::function<void(size_t, RunStatus&)>& convert)
    {
        const int out = ::memfd_create("quorvex-stdout", 0);
        const int err = ::memfd_create("quorvex-stderr", 0);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(127);
        std::uint64_t index = 0;
        while (ReadAll(jobs, &index, sizeof index)) {
            RunStatus status;
            convert(size_t(index), status);
            std::fflush(nullptr);
            const int code = status.ExitCode();
            const QByteArray said = TakeWritten(STDOUT_FILENO);
            const QByteArray complained = TakeWritten(STDERR_FILENO);
            const ResultHeader header{index,
                                      code == kExitOutputFailed  ? kOutputFailed
                                      : code == kExitInputFailed ? kInputFailed
                                                                 : 0,
                                      std::uint32_t(said.size()), std::uint32_t(complained.size())};
            if (!WriteAll(results, &header, sizeof header) ||
                !WriteAll(results, said.constData(), size_t(said.size())) ||
                !WriteAll(results, complained.constData(), size_t(complained.size())))
                break;
        }
        // No exit handlers and no destructors: they belong to the parent's run (its scratch folder
        // above all), which goes on.
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_jobs = -1;
    int m_results = -1;
    bool m_busy = false;
    size_t m_index = 0;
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
    std::vector<Worker> workers;
    std::map<size_t, Outcome> finished;
    size_t next = 0;    // the next file to send
    size_t emitted = 0; // the files whose messages are out
    const auto collides = [&](size_t i) {
        for (const Worker& worker : workers)
            if (worker.Busy() && stems[worker.Index()] == stems[i])
                return true;
        return false;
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
        while (next < count && next - emitted < kMostAhead && !collides(next)) {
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
                Worker started;
                if (!started.Start(workers, convert))
                    break;
                workers.push_back(started);
                idle = &workers.back();
            }
            if (!idle->Send(next)) {
                idle->Stop();
                continue;
            }
            ++next;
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
            if (next == emitted && next < count) {
                Outcome here;
                RunStatus own;
                std::fflush(nullptr);
                convert(next, own);
                here.failed = own.ExitCode() == kExitOutputFailed  ? kOutputFailed
                              : own.ExitCode() == kExitInputFailed ? kInputFailed
                                                                   : 0;
                // Its messages went straight out; only the status is to merge.
                finished.emplace(next++, here);
            }
            continue;
        }
        while (::poll(fds.data(), fds.size(), -1) < 0 && errno == EINTR) {
        }
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0) {
                const size_t index = owners[i]->Index();
                finished.emplace(index, owners[i]->Receive());
            }
    }
    // All are told first, so that they end side by side: taking down a process's memory is work.
    for (Worker& worker : workers)
        worker.Release();
    for (Worker& worker : workers)
        worker.Wait();
}

} // namespace qx::convert
