/*
 * Lets a starting program find an instance the same user already runs, hand work to it, or become
 * the one that others find. Instances meet at a socket path built from a private per-user folder
 * and the instance name; the functions that talk over it come from a module loaded on demand.
 * HoldStartupLock has to precede the check and the registration, or two simultaneous starts could
 * both find nobody. A successful registration and any activation attempt release the lock again.
 */
#include "shell/InstanceChecker.h"

#include "platform/LazyModule.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::app {

namespace {

// The server sits in a function-local static, so it outlives the checker that registered it and
// lasts until ForgetFirstInstance or program exit.
std::unique_ptr<CInstanceServer>& ServerHolder()
{
    static std::unique_ptr<CInstanceServer> server;
    return server;
}

// An export of the instance module; a module that cannot be loaded is said once on stderr, and
// the program goes on as an instance of its own.
void* InstanceExport(const char* name)
{
    QString error;
    void* function = qx::LazyModuleExport(kInstanceModule, name, &error);
    static bool said = false;
    if (!function && !said) {
        said = true;
        std::fprintf(stderr, "Quorvex: other instances cannot be reached: %s\n",
                     error.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return function;
}

// The cast is unchecked, so Function must match the export's real signature. A null export stays
// null, and callers test for it.
template <typename Function> Function InstanceFunction(const char* name)
{
    return reinterpret_cast<Function>(InstanceExport(name));
}

// A folder is ours when we own it and nobody else may enter it.
bool IsPrivateFolder(const QByteArray& path)
{
    // lstat looks at the path itself, so a symbolic link to a folder is refused.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::getuid())
        return false;
    // Mask 0077 picks the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 0050
    // and is refused.
    return (st.st_mode & 0077) == 0;
}

} // namespace

QString InstanceSocketFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/quorvex-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    // An existing folder is normal from the second start on. Since mkdir then sets no mode, owner
    // and permissions are checked below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(native) ? folder : QString();
}

bool SendInstanceMessage(const QString& socketPath, InstanceMessage kind, const QString& text, int timeoutMs,
                         int* result)
{
    if (socketPath.isEmpty())
        return false;
    const auto send = InstanceFunction<SendInstanceMessageFn>(kSendInstanceMessageExport);
    return send && send(socketPath, kind, text, timeoutMs, result);
}

// ---- checker ------------------------------------------------------------------------------

CInstanceChecker::CInstanceChecker(const QString& instanceName) : m_strName(instanceName) {}

CInstanceChecker::~CInstanceChecker()
{
    ReleaseStartupLock();
}

QString CInstanceChecker::GetMappingName() const
{
    return m_strName + QStringLiteral("_CInstanceChecker_MMF");
}

QString CInstanceChecker::GetSocketPath() const
{
    const QString folder = InstanceSocketFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + GetMappingName();
}

BOOL CInstanceChecker::IsAnotherInstanceRunning() const
{
    const QString path = GetSocketPath();
    if (path.isEmpty())
        return FALSE;
    const auto answers = InstanceFunction<InstanceAnswersFn>(kInstanceAnswersExport);
    return answers && answers(path, 1000) ? TRUE : FALSE;
}

// On failure the startup lock stays held until ReleaseStartupLock or the destructor runs.
BOOL CInstanceChecker::RegisterFirstInstance(CInstanceServer::Handlers handlers)
{
    if (IsAnotherInstanceRunning())
        return FALSE;
    const QString path = GetSocketPath();
    if (path.isEmpty())
        return FALSE;
    const auto listen = InstanceFunction<ListenForInstancesFn>(kListenForInstancesExport);
    std::unique_ptr<CInstanceServer> server(listen ? listen(path, std::move(handlers)) : nullptr);
    if (!server)
        return FALSE;
    // The server is stored before the lock is released, so a start waiting on that lock finds an
    // instance already listening.
    ServerHolder() = std::move(server);
    ReleaseStartupLock();
    return TRUE;
}

BOOL CInstanceChecker::ActivateRunningInstance(const QString& commandLine, int timeoutMs)
{
    const QString path = GetSocketPath();
    // Activation goes first, and the command line follows only if that succeeded; TRUE therefore
    // means that every message due was sent.
    BOOL ok = SendInstanceMessage(path, InstanceMessage::Activate, QString(), timeoutMs) ? TRUE : FALSE;
    if (ok && !commandLine.isEmpty())
        ok = SendInstanceMessage(path, InstanceMessage::Open, commandLine, timeoutMs) ? TRUE : FALSE;
    ReleaseStartupLock();
    return ok;
}

BOOL CInstanceChecker::HandOverFile(const QString& path, int timeoutMs)
{
    // Starting at 0 makes a missing result count as a refusal: TRUE needs both a sent message and
    // a nonzero result.
    int result = 0;
    return SendInstanceMessage(GetSocketPath(), InstanceMessage::Open, path, timeoutMs, &result) && result
               ? TRUE
               : FALSE;
}

BOOL CInstanceChecker::QuitRunningInstance(int exitCode)
{
    return SendInstanceMessage(GetSocketPath(), InstanceMessage::Quit, QString::number(exitCode), 5000)
               ? TRUE
               : FALSE;
}

void CInstanceChecker::HoldStartupLock()
{
    // A second open of the file would get its own flock and wait for the first one, blocking this
    // process on itself.
    if (m_lockFd >= 0)
        return;
    const QString folder = InstanceSocketFolder();
    if (folder.isEmpty())
        return;
    const QByteArray lockPath = QFile::encodeName(folder + u'/' + m_strName + QStringLiteral(".lock"));
    // O_CLOEXEC keeps the descriptor out of started programs, where an inherited copy could hold
    // the lock after this process ends.
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // flock waits here until another start lets go. If it fails, the descriptor is closed and the
    // start continues unlocked.
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void CInstanceChecker::ReleaseStartupLock()
{
    if (m_lockFd < 0)
        return;
    ::flock(m_lockFd, LOCK_UN);
    ::close(m_lockFd);
    // Back at -1, further calls do nothing, so the destructor may follow an earlier release.
    m_lockFd = -1;
}

void CInstanceChecker::ForgetFirstInstance()
{
    ServerHolder().reset();
}

} // namespace qx::app
