#include "platform/Process.h"

#include "platform/Cores.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace qx {

namespace {

rlim_t CpuLimitSeconds(const ProcessOptions& options)
{
    if (options.cpuSeconds > 0)
        return static_cast<rlim_t>(options.cpuSeconds);
    if (options.timeoutMs <= 0)
        return 0;
    const rlim_t wallSeconds = static_cast<rlim_t>(options.timeoutMs) / 1000 + 1;
    return wallSeconds * static_cast<rlim_t>(AllowedCoreCount());
}

} // namespace

ProcessResult RunProgram(const QString& program, const QStringList& arguments, const ProcessOptions& options)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    // A group of its own, so that a timeout also ends what the program started; the limits are set
    // in the child, between fork and exec, so that they bind the program and not us.
    const qint64 fileLimit = options.fileSizeLimit;
    const qint64 memoryLimit = options.memoryLimit;
    const rlim_t cpuLimit = CpuLimitSeconds(options);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([fileLimit, memoryLimit, cpuLimit, parent] {
        ::setpgid(0, 0);
        // Its own group keeps a terminal's Ctrl-C from reaching it directly, so it must learn of
        // our end from the system: killed with us, whatever ends us. Should we have ended before
        // the request took hold, the parent is already someone else.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // We may ignore the file-size signal; the program gets the system's default, which
        // stops it at its own size limit.
        struct sigaction deflt {};
        deflt.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &deflt, nullptr);
        if (cpuLimit > 0) {
            // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
            const rlimit l{cpuLimit, cpuLimit + 1};
            ::setrlimit(RLIMIT_CPU, &l);
        }
        if (fileLimit > 0) {
            const rlimit l{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        if (memoryLimit > 0) {
            const rlimit l{static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit)};
            ::setrlimit(RLIMIT_AS, &l);
        }
    });
    QDeadlineTimer deadline(options.timeoutMs > 0 ? options.timeoutMs : 0);

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        result.error = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.started = true;
    if (options.started)
        options.started();
    const qint64 pid = process.processId();
    if (!options.standardInput.isEmpty())
        process.write(options.standardInput);
    process.closeWriteChannel();

    if (!process.waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        if (process.state() != QProcess::NotRunning) {
            result.timedOut = true;
            result.error = QStringLiteral("%1 did not finish within %2 ms and was stopped")
                               .arg(program)
                               .arg(options.timeoutMs);
            if (pid > 0)
                ::kill(-static_cast<pid_t>(pid), SIGKILL);
            process.kill();
            process.waitForFinished(5000);
        }
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (!result.timedOut) {
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = result.crashed ? -1 : process.exitCode();
        if (result.crashed)
            result.error = QStringLiteral("%1 ended abnormally").arg(program);
    }
    return result;
}

} // namespace qx
