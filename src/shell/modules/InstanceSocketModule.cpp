// The instance module: the local sockets of the first instance's server and of the messages
// later starts send it.
#include "shell/InstanceChecker.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace qx::app;

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int kIdlePeerMs = 10000;

// Shifting makes the wire format independent of the machine's byte order: 258 (0x0102) becomes 02
// 01 00 00. The length in front of a message and the answer to it both travel this way.
QByteArray LittleEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// Takes the last byte first and shifts the others in below it, undoing LittleEndian32. b must hold
// at least four bytes.
quint32 ReadLittleEndian32(const QByteArray& b)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
}

// The kernel names the user at the other end, so nothing the peer sends counts here. A socket
// without a descriptor or a failed query counts as another user.
bool PeerIsSameUser(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::getuid();
}

// Takes one message per connection: a four-byte length, a kind byte and UTF-8 text. The answer is
// four bytes, and then the connection closes. A running event loop is needed, as connections, data
// and postponed handlers arrive through it.
class LocalInstanceServer : public QObject, public CInstanceServer {
public:
    explicit LocalInstanceServer(Handlers handlers) : m_handlers(std::move(handlers)) {}
    ~LocalInstanceServer() override;
    // Listens at the path; a socket file that nobody answers any more is replaced.
    bool Listen(const QString& socketPath);
    QString SocketPath() const override;

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    Handlers m_handlers;
    // Null until Listen creates it, which is why the destructor and SocketPath test it.
    std::unique_ptr<QLocalServer> m_server;
};

LocalInstanceServer::~LocalInstanceServer()
{
    if (m_server)
        m_server->close();
}

bool LocalInstanceServer::Listen(const QString& socketPath)
{
    m_server = std::make_unique<QLocalServer>();
    // Has to be set before listen, which creates the socket file with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // A socket file left by an instance that ended without closing it.
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        // A connection within 500 ms means a live first instance, whose socket must stay.
        // Otherwise the file has to go, since a second listen would fail on it again.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(socketPath);
        if (!m_server->listen(socketPath))
            return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &LocalInstanceServer::OnNewConnection);
    return true;
}

QString LocalInstanceServer::SocketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void LocalInstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // The socket may be deleted before the timer fires, and the guarded pointer is null then.
        // The time runs from the connection and data does not extend it.
        QPointer<QLocalSocket> guarded(socket);
        QTimer::singleShot(kIdlePeerMs, this, [guarded] {
            if (guarded)
                guarded->abort();
        });
        // Data that came before readyRead was connected may raise no further signal, so it is
        // looked at here.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

// Runs for each arrival and leaves the bytes in the socket's buffer until the whole message is
// there. The qxDone property marks a socket whose message was taken or refused, so later bytes
// cannot start a second one.
void LocalInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("qxDone").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    // Only peeked at, as the next call needs the length again if the text is incomplete. A kind
    // byte with "abc" has length 4 and is taken once 8 bytes wait.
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
        // Runs before the answer is written, because its return value is the answer.
        result = m_handlers.dde ? m_handlers.dde(text) : 0;
        break;
    case InstanceMessage::Quit:
        result = 1;
        break;
    }
    socket->write(LittleEndian32(static_cast<quint32>(result)));
    socket->flush();
    socket->disconnectFromServer();
    // Open and Quit act after the answer is on its way. Opening waits for the event loop's next
    // turn and is dropped if this server is destroyed first.
    const auto kind = static_cast<InstanceMessage>(payload[0]);
    if (kind == InstanceMessage::Open && m_handlers.open)
        QTimer::singleShot(0, this, [this, text] { m_handlers.open(text); });
    else if (kind == InstanceMessage::Quit && m_handlers.quit)
        m_handlers.quit(text.toInt());
}

} // namespace

// Blocks until the answer is in. True means that one came, whatever its value; result may be null
// and is untouched on failure.
extern "C" __attribute__((visibility("default"))) bool qxSendInstanceMessage(const QString& socketPath,
                                                                             InstanceMessage kind,
                                                                             const QString& text,
                                                                             int timeoutMs, int* result)
{
    if (socketPath.isEmpty())
        return false;
    const QByteArray payload = QByteArray(1, static_cast<char>(kind)) + text.toUtf8();
    if (payload.size() > kMaxMessageLength)
        return false;
    QLocalSocket socket;
    QElapsedTimer clock;
    clock.start();
    // One budget for the whole exchange: of 1000 ms with 300 used, the next wait gets 700. It
    // stays at 1 or more because the socket's waits take -1 as no limit.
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

extern "C" __attribute__((visibility("default"))) bool qxInstanceAnswers(const QString& socketPath,
                                                                         int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    return probe.waitForConnected(timeoutMs);
}

// The caller owns the returned server; null means that listening failed.
extern "C" __attribute__((visibility("default"))) CInstanceServer*
qxListenForInstances(const QString& socketPath, CInstanceServer::Handlers handlers)
{
    auto server = std::make_unique<LocalInstanceServer>(std::move(handlers));
    return server->Listen(socketPath) ? server.release() : nullptr;
}
