#include "shell/InstanceChecker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::app {

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int kIdlePeerMs = 10000;

std::unique_ptr<CInstanceServer>& ServerHolder()
{
    static std::unique_ptr<CInstanceServer> server;
    return server;
}

QByteArray LittleEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

quint32 ReadLittleEndian32(const QByteArray& b)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
}

// A folder is ours when we own it and nobody else may enter it.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 0077) == 0;
}

bool PeerIsSameUser(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

QString InstanceSocketFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/quorvex-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(native) ? folder : QString();
}

bool SendInstanceMessage(const QString& socketPath, InstanceMessage kind, const QString& text, int timeoutMs,
                         int* result)
{
    if (socketPath.isEmpty())
        return false;
    const QByteArray payload = QByteArray(1, static_cast<char>(kind)) + text.toUtf8();
    if (payload.size() > kMaxMessageLength)
        return false;
    QLocalSocket socket;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(1, timeoutMs - static_cast<int>(clock.elapsed())); };
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(LittleEndian32(static_cast<quint32>(payload.size())) + payload);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return false;
    QByteArray answer;
    while (answer.size() < 4) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left()))
            return false;
        answer += socket.read(4 - answer.size());
    }
    if (result)
        *result = static_cast<int>(ReadLittleEndian32(answer));
    return true;
}

// ---- server -------------------------------------------------------------------------------

CInstanceServer::CInstanceServer(Handlers handlers) : m_handlers(std::move(handlers)) {}

CInstanceServer::~CInstanceServer()
{
    if (m_server)
        m_server->close();
}

bool CInstanceServer::Listen(const QString& socketPath)
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // A socket file left by an instance that ended without closing it.
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(socketPath);
        if (!m_server->listen(socketPath))
            return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
    return true;
}

QString CInstanceServer::SocketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void CInstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QPointer<QLocalSocket> guarded(socket);
        QTimer::singleShot(kIdlePeerMs, this, [guarded] {
            if (guarded)
                guarded->abort();
        });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("qxDone").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    const quint32 length = ReadLittleEndian32(socket->peek(4));
    if (length == 0 || length > kMaxMessageLength) {
        // Refused before a byte of it is read.
        socket->setProperty("qxDone", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(length))
        return;
    socket->setProperty("qxDone", true);
    socket->read(4);
    const QByteArray payload = socket->read(length);
    const QString text = QString::fromUtf8(payload.constData() + 1, payload.size() - 1);
    int result = 0;
    switch (static_cast<InstanceMessage>(payload[0])) {
    case InstanceMessage::Activate:
        if (m_handlers.activate)
            m_handlers.activate();
        result = 1;
        break;
    case InstanceMessage::Open:
        if (m_handlers.activate)
            m_handlers.activate();
        // Answer first: the second start must not wait while the file loads.
        result = 1;
        break;
    case InstanceMessage::Dde:
        result = m_handlers.dde ? m_handlers.dde(text) : 0;
        break;
    case InstanceMessage::Quit:
        result = 1;
        break;
    }
    socket->write(LittleEndian32(static_cast<quint32>(result)));
    socket->flush();
    socket->disconnectFromServer();
    const auto kind = static_cast<InstanceMessage>(payload[0]);
    if (kind == InstanceMessage::Open && m_handlers.open)
        QTimer::singleShot(0, this, [this, text] { m_handlers.open(text); });
    else if (kind == InstanceMessage::Quit && m_handlers.quit)
        m_handlers.quit(text.toInt());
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
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(1000) ? TRUE : FALSE;
}

BOOL CInstanceChecker::RegisterFirstInstance(CInstanceServer::Handlers handlers)
{
    if (IsAnotherInstanceRunning())
        return FALSE;
    const QString path = GetSocketPath();
    if (path.isEmpty())
        return FALSE;
    auto server = std::make_unique<CInstanceServer>(std::move(handlers));
    if (!server->Listen(path))
        return FALSE;
    ServerHolder() = std::move(server);
    ReleaseStartupLock();
    return TRUE;
}

BOOL CInstanceChecker::ActivateRunningInstance(const QString& commandLine, int timeoutMs)
{
    const QString path = GetSocketPath();
    BOOL ok = SendInstanceMessage(path, InstanceMessage::Activate, QString(), timeoutMs) ? TRUE : FALSE;
    if (ok && !commandLine.isEmpty())
        ok = SendInstanceMessage(path, InstanceMessage::Open, commandLine, timeoutMs) ? TRUE : FALSE;
    ReleaseStartupLock();
    return ok;
}

BOOL CInstanceChecker::HandOverFile(const QString& path, int timeoutMs)
{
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
    if (m_lockFd >= 0)
        return;
    const QString folder = InstanceSocketFolder();
    if (folder.isEmpty())
        return;
    const QByteArray lockPath = QFile::encodeName(folder + u'/' + m_strName + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    m_lockFd = -1;
}

CInstanceServer* CInstanceChecker::RecordedServer()
{
    return ServerHolder().get();
}

void CInstanceChecker::ForgetFirstInstance()
{
    ServerHolder().reset();
}

} // namespace qx::app
