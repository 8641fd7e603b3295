// One running window per user on request: the first instance listens on a local socket that
// only its user can reach, later starts find it there, bring it to the front and hand it their
// file. The same socket takes DDE command strings from other programs of the user.
//
// Messages on the socket are framed: a 32-bit little-endian length, then that many bytes, the
// first of them the message kind and the rest UTF-8 text. Every message is answered with a
// 32-bit little-endian result. A peer of another user, or a message longer than
// kMaxMessageLength, is dropped without reading it.
//
// The sockets themselves are the instance module's (qxinstance.so in the plug-in folder, loaded
// the first time a socket is used): a run that never looks for another instance, an unattended
// one above all, does not load the network library.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>

namespace qx::app {

enum class InstanceMessage : char {
    Activate = 'A', // bring the main window to the front
    Open = 'O',     // open the file named by the text (the hand-over of a second start)
    Dde = 'D',      // run the text as a DDE command string
    Quit = 'Q',     // end the instance; the text is the exit code
};

// Large enough for a DDE command carrying XML markup with pictures in base64.
constexpr qint64 kMaxMessageLength = 16 * 1024 * 1024;

// The folder of the user's instance sockets: mode 0700, owned by the user. Empty when it cannot
// be made safe (another owner, wider rights).
QString InstanceSocketFolder();

// Sends one message to the instance listening at socketPath and waits at most timeoutMs for its
// answer. False when nobody listens, the message cannot be delivered or no answer came in time.
bool SendInstanceMessage(const QString& socketPath, InstanceMessage kind, const QString& text, int timeoutMs,
                         int* result = nullptr);

// The first instance's server. Lives as long as the process is the recorded first instance.
class CInstanceServer {
public:
    struct Handlers {
        std::function<void()> activate;
        std::function<BOOL(const QString& path)> open;
        std::function<BOOL(const QString& command)> dde;
        std::function<void(int exitCode)> quit;
    };

    virtual ~CInstanceServer() = default;
    virtual QString SocketPath() const = 0;
};

// The instance module and its exports.
constexpr char kInstanceModule[] = "qxinstance.so";
// Listens at the path (a socket file that nobody answers any more is replaced): a new server the
// caller owns, null when it cannot listen.
constexpr char kListenForInstancesExport[] = "qxListenForInstances";
using ListenForInstancesFn = CInstanceServer* (*)(const QString& socketPath,
                                                  CInstanceServer::Handlers handlers);
// SendInstanceMessage's work.
constexpr char kSendInstanceMessageExport[] = "qxSendInstanceMessage";
using SendInstanceMessageFn = bool (*)(const QString& socketPath, InstanceMessage kind, const QString& text,
                                       int timeoutMs, int* result);
// True when something accepts a connection at the path within the time.
constexpr char kInstanceAnswersExport[] = "qxInstanceAnswers";
using InstanceAnswersFn = bool (*)(const QString& socketPath, int timeoutMs);

// The checker of one start.
class CInstanceChecker {
public:
    explicit CInstanceChecker(const QString& instanceName);
    virtual ~CInstanceChecker();
    CInstanceChecker(const CInstanceChecker&) = delete;
    CInstanceChecker& operator=(const CInstanceChecker&) = delete;

    // The instance name followed by "_CInstanceChecker_MMF".
    virtual QString GetMappingName() const;
    // The socket of the first instance: GetMappingName() in InstanceSocketFolder().
    QString GetSocketPath() const;

    // TRUE when a first instance answers on the socket.
    BOOL IsAnotherInstanceRunning() const;
    // Makes this process the first instance: FALSE when another one answers or the socket
    // cannot be made. The server stays until the process ends (or ForgetFirstInstance).
    BOOL RegisterFirstInstance(CInstanceServer::Handlers handlers);
    // Brings the first instance to the front and, when commandLine is not empty, hands it over
    // as an open request. FALSE when nobody answered within timeoutMs.
    BOOL ActivateRunningInstance(const QString& commandLine, int timeoutMs);
    // Hands a path to the first instance; FALSE when it did not take it within timeoutMs.
    BOOL HandOverFile(const QString& path, int timeoutMs);
    // Asks the first instance to end with the exit code.
    BOOL QuitRunningInstance(int exitCode);
    // A lock that orders starts that run at the same moment; start-up does not take it.
    void HoldStartupLock();
    void ReleaseStartupLock();

    // Ends this process's role as the first instance (the server closes).
    static void ForgetFirstInstance();

private:
    QString m_strName;
    int m_lockFd = -1;
};

} // namespace qx::app
