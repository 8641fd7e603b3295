#include "gui/AppFixture.h"

#include "shell/InstanceChecker.h"
#include "docview/QuorvexDoc.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using qx::test::AppWorld;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

QString SocketPath()
{
    return qx::app::InstanceSocketFolder() + QStringLiteral("/QuorvexPro64_CInstanceChecker_MMF");
}

// Connects with a plain socket, sends a frame header that announces `length` bytes and the first
// bytes of a hand-over, and tells whether any answer came before the server closed. 1: answered,
// 0: closed unanswered, -1: no connection.
int RawExchange(const QByteArray& path, quint32 length)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    unsigned char frame[8] = {static_cast<unsigned char>(length),
                              static_cast<unsigned char>(length >> 8),
                              static_cast<unsigned char>(length >> 16),
                              static_cast<unsigned char>(length >> 24),
                              'O',
                              '/',
                              'x',
                              'y'};
    (void)!::write(fd, frame, sizeof frame);
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char answer[4];
    const ssize_t n = ::read(fd, answer, sizeof answer);
    ::close(fd);
    return n > 0 ? 1 : 0;
}

// The first instance: this process, with single instance on.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("SI"), 1);
        qx::Profile().Flush();
        ASSERT_TRUE(world.Start({}));
        b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes());
    }
    AppWorld world;
    QString b;
};

} // namespace

TEST_F(SingleInstance, SecondStartHandsItsFileOverAndEnds)
{
    EXPECT_EQ(world.RunProgram({QStringLiteral("b.plt")}), 0);
    EXPECT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles() == QStringList({"b.plt"}); }));

    // Without a file the first instance only comes to the front.
    EXPECT_EQ(world.RunProgram({}), 0);
    qx::test::WaitFor([] { return false; }, 200);
    EXPECT_EQ(world.WindowTitles(), QStringList({"b.plt"}));

    // A conversion is never handed over: the second start does its own work.
    world.RunProgram(
        {QStringLiteral("-c"), QStringLiteral("pdf"), QStringLiteral("b.plt"), QStringLiteral("out.pdf")});
    qx::test::WaitFor([] { return false; }, 200);
    EXPECT_EQ(world.WindowTitles(), QStringList({"b.plt"}));

    // A long path arrives whole.
    QString folder = world.dir.Path();
    while (folder.size() < 600)
        folder += u'/' + QString(60, u'd');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString longPath = folder + QStringLiteral("/long.plt");
    QFile file(longPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::test::PlotBytes());
    file.close();
    EXPECT_EQ(world.RunProgram({longPath}), 0);
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().size() == 2; }));
    EXPECT_NE(world.Frame()->FindDocumentWindow(longPath), nullptr);
}

TEST_F(SingleInstance, SwitchAsksForItWhenTheSettingIsOff)
{
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("SI"), 0);
    qx::Profile().Flush();
    EXPECT_EQ(world.RunProgram({QStringLiteral("-s"), QStringLiteral("b.plt")}), 0);
    EXPECT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles() == QStringList({"b.plt"}); }));
}

TEST_F(SingleInstance, OverlongMessagesAndOtherUsersAreRefusedUnread)
{
    const QByteArray path = QFile::encodeName(SocketPath());
    std::atomic<int> result{2};
    std::thread client([&] { result = RawExchange(path, quint32(qx::app::kMaxMessageLength) + 1); });
    qx::test::WaitFor([&] { return result != 2; });
    client.join();
    EXPECT_EQ(result, 0);

    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's connection needs root to fake";
    // Let the other user reach the socket at all, so that only the peer check stands between.
    const QByteArray runtime = QFile::encodeName(world.runtime.Path());
    const QByteArray folder = QFile::encodeName(qx::app::InstanceSocketFolder());
    ::chmod(runtime.constData(), 0711);
    ::chmod(folder.constData(), 0711);
    ::chmod(path.constData(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::_exit(RawExchange(path, 3) == 0 ? 0 : 1);
    }
    int status = -1;
    qx::test::WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    ::chmod(path.constData(), 0700);
    ::chmod(folder.constData(), 0700);
    ::chmod(runtime.constData(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    qx::test::WaitFor([] { return false; }, 200);
    EXPECT_TRUE(world.WindowTitles().isEmpty());
}

TEST(SingleInstanceHandOver, FirstInstanceThatNeverAnswersLeavesTheFileToTheSecond)
{
    AppWorld world;
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("SI"), 1);
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("HandOverWait"), 300);
    qx::Profile().Flush();
    // Something that takes connections and never reads them.
    QLocalServer deaf;
    ASSERT_TRUE(deaf.listen(SocketPath()));
    const QString b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(world.Start({b}));
    EXPECT_EQ(world.WindowTitles(), QStringList({"b.plt"}));
}

// The sockets come with the instance module: a start that cannot load it says so and goes on as
// an instance of its own (here it ends because its file does not open).
TEST(SingleInstanceHandOver, WithoutTheInstanceModuleTheStartGoesOnAlone)
{
    AppWorld world;
    qx::test::TempFolder program;
    for (const char* name : {"Quorvex.StringTable", "Quorvex.TextResources"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/") + QLatin1String(name), program.File(name)));
    ASSERT_TRUE(QDir(program.Path()).mkdir(QStringLiteral("plugins")));
    // The window part is there; the instance module is not.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/plugins/qxwindow.so"),
                            program.File(QStringLiteral("plugins/qxwindow.so"))));
    ScopedEnv programDir{"QUORVEX_PROGRAM_DIR", program.Path()};
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("SI"), 1);
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("ShowUnknownFormatMessage"), 0);
    qx::Profile().Flush();
    world.dir.Write(QStringLiteral("notes.txt"), "no drawing here");
    QByteArray errors;
    EXPECT_EQ(world.RunProgram({QStringLiteral("notes.txt")}, true, &errors), 1);
    EXPECT_TRUE(errors.contains("other instances cannot be reached")) << errors.constData();
    EXPECT_TRUE(errors.contains("notes.txt could not be opened")) << errors.constData();
}
