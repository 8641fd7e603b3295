/*
 * Runs the application through AppWorld to check how drawings are opened: from zip archives, from
 * the command line without a window, and from http addresses. A test writes its input into the
 * world's own folder, starts the application, opens the input, and then compares window titles,
 * files and reports with what it expects. Leftovers are judged by listing the private temp folder
 * with PrivateEntries before and after. TestServer plays the remote side of the download tests
 * from a second thread. Settings that steer a run are written to the profile before Start, and
 * windows must have gone before the clean-up is checked.
 */
#include "AppFixture.h"

#include "app/UrlDownload.h"
#include "support/RecordingPrompt.h"
#include "docview/DocFixtures.h"
#include "docview/WindowRequest.h"
#include "docview/QuorvexDoc.h"
#include "platform/TempFile.h"
#include "support/MarkupSaveAnswer.h"
#include "support/OutsideTools.h"
#include "support/StoredZip.h"
#include "util/PathHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using qx::test::AppWorld;

namespace {

// Lists folders, not files, whose names begin with the prefix. Callers compare two listings
// instead of expecting an empty one, so folders that were there beforehand do not disturb a test.
QStringList PrivateEntries(const QString& prefix)
{
    return QDir(qx::PrivateTempFolder()).entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// The archive is named set.plt although it holds zip data, so it has to be recognised by its
// content and not by its extension.
TEST(OpenFiles, ArchiveOpensOneWindowPerDrawingAndCleansUp)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    const QByteArray markup = "markup bytes";
    // Three of the six entries are drawings. The others are markup whose name differs from its
    // drawing's in case, a bare folder entry and a file that is no drawing. The e.plt entry tries
    // to climb two folders up; its title below shows that just the last part of the name is kept.
    const QString archive = world.dir.Write(QStringLiteral("set.plt"),
                                            qx::test::StoredZip({{"sub/a.plt", qx::test::PlotBytes()},
                                                                 {"sub/A.QXM", markup},
                                                                 {"b.bmp", qx::test::BmpBytes()},
                                                                 {"folder/", ""},
                                                                 {"../../e.plt", qx::test::PlotBytes(100)},
                                                                 {"junk.txt", "not a drawing"}}));
    const QStringList before = PrivateEntries(QStringLiteral("qx2"));
    CQuorvexDoc* last = world.app->OpenDocumentFile(archive);
    // The document returned is that of the last drawing in the archive, while the windows stand in
    // archive order.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(world.WindowTitles(), QStringList({"a.plt", "b.bmp", "e.plt"}));
    EXPECT_EQ(last->GetTitle(), "e.plt");

    // The markup entry sits beside its drawing under the drawing's name, so the document finds it;
    // changed markup is saved beside the archive, named after the entry.
    CChildFrame* a = world.Frame()->GetDocumentWindows().front();
    // The document reports a path beside the archive although its bytes were extracted elsewhere.
    // Markup saving follows this path, so the result outlives the temporary folder.
    EXPECT_EQ(a->GetDocument()->GetPathName(), world.dir.File(QStringLiteral("a.plt")));
    EXPECT_EQ(CQuorvexDoc::GetMarkupPath(a->GetDocument()->GetPathName()),
              world.dir.File(QStringLiteral("a.qxm")));
    const QStringList added = PrivateEntries(QStringLiteral("qx2"));
    // One new folder serves the three drawings together. The assertion also guarantees that the
    // loop below finds exactly one name missing from the earlier listing.
    ASSERT_EQ(added.size(), before.size() + 1);
    QString folder;
    for (const QString& f : added)
        if (!before.contains(f))
            folder = qx::PrivateTempFolder() + u'/' + f;
    // The entry was called A.QXM; it must be found here as a.qxm, which matters on a file system
    // that distinguishes case.
    QFile extracted(folder + QStringLiteral("/a.qxm"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), markup);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/junk.txt")));
    // Nothing was written where the entry's name pointed.
    for (const QString& outside :
         {world.dir.File(QStringLiteral("e.plt")), world.dir.File(QStringLiteral("../e.plt")),
          world.dir.File(QStringLiteral("../../e.plt"))})
        EXPECT_FALSE(QFileInfo::exists(outside)) << outside.toStdString();

    // The archive, not its entries, is the recent file.
    world.app->OnCloseAll();
    // Windows may still be closing when OnCloseAll returns, so the folder is checked after the
    // last title has gone.
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The recent file list is read from the profile after the application has stopped. One entry,
    // and no File2, shows that the three drawings did not add themselves.
    world.Stop();
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              archive);
    EXPECT_FALSE(qx::Profile().HasValue(QStringLiteral("Recent File List"), QStringLiteral("File2")));
}

TEST(OpenFiles, ReportsReadTheirDrawingWithoutAWindow)
{
    // A report needs nothing of a window, so its drawing gets none; an archive's entries are read
    // one by one and the report is the last drawing's. The reports are the same either way.
    const QByteArray analysis = "Extents : 100.0250\t100.0250\r\nPages   : 1\r\nPens    : 1 \r\n";
    // Both expected reports are compared byte for byte, so the CRLF line ends, the tab and the
    // blank after the pen count are part of the expectation.
    const QByteArray pages = "[common]\r\npages=1\r\nunits=mm\r\n\r\n[page_1]\r\nWidth_input=100.0250\r\n"
                             "Height_input=100.0250\r\n\r\n";
    // The last entry has the same content as plan.plt in the other cases, which is why the archive
    // can share their expected analysis. The first entry is made with a different argument.
    const QByteArray archive =
        qx::test::StoredZip({{"a.plt", qx::test::PlotBytes(100)}, {"b.plt", qx::test::PlotBytes()}});
    // The report member is a reference to one of the arrays above, which must therefore outlive
    // the cases.
    struct Case {
        const char* mode;
        const char* input;
        QByteArray bytes;
        const QByteArray& report;
    } const cases[] = {
        {"-analyze", "plan.plt", qx::test::PlotBytes(), analysis},
        {"-logonly", "plan.plt", qx::test::PlotBytes(), pages},
        {"-analyze", "set.zip", archive, analysis},
    };
    for (const Case& c : cases) {
        const std::string run = std::string(c.mode) + ' ' + c.input;
        AppWorld world;
        const QString input = world.dir.Write(QString::fromLatin1(c.input), c.bytes);
        // Start returns false for a run that finishes without going on to a window. That is no
        // failure by itself; the exit code tells whether the work succeeded.
        EXPECT_FALSE(world.Start({QString::fromLatin1(c.mode), input})) << run;
        EXPECT_EQ(world.app->GetExitCode(), 0) << run;
        // A report reads its drawings (an archive's too) without any window.
        EXPECT_EQ(world.Frame(), nullptr) << run;
        // The report lands beside the input with the extension replaced: plan.plt gives plan.log
        // and set.zip gives set.log.
        QFile report(qx::util::ReplaceExtension(input, QStringLiteral("log")));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << run;
        EXPECT_EQ(report.readAll(), c.report) << run;
        EXPECT_EQ(world.Stop(), 0) << run;
    }
}

TEST(OpenFiles, ConversionsOpenTheirDrawingWithoutAWindowAndWriteWhatTheWindowWould)
{
    // The document of a conversion has no window, yet its XML markup is read as the window's
    // view sets the markup up: texts without an angle of their own stand upright in the rotation
    // the drawing starts in. The same conversion of a document in a window is the reference.
    const QByteArray xml = "<OLMarkupFormat><Header></Header><Elements><Element><type>Rubber Stamp</type>"
                           "<boundary x1='100' y1='100' x2='3000' y2='1200'/><text>HELLO</text>"
                           "<font height='-300' facename='Arial'/></Element></Elements></OLMarkupFormat>";
    // Makes drawings start turned by 90 degrees. It is called once an AppWorld exists and before
    // its Start, in the reference run and in the windowless runs alike, since a different start
    // rotation would change the output.
    const auto startTurned = [] {
        qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("InitRotated"),
                                      1);
        qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("InitRotation"),
                                      90);
    };
    QByteArray windowed;
    {
        AppWorld world;
        startTurned();
        const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
        const QString markup = world.dir.Write(QStringLiteral("m.olmx"), xml);
        ASSERT_TRUE(world.Start({}));
        CQuorvexDoc* doc = world.app->OpenDocumentFile(plan);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(world.Frame()->GetDocumentWindows().size(), 1u);
        const QString out = world.dir.File(QStringLiteral("windowed.svg"));
        // Both conversions write the same file, so the first result has to be read before the
        // second call replaces it.
        const auto convert = [&] {
            return doc->ConvertTo(out, CSettings::GetExportFormatFromName(QStringLiteral("SVG")), nullptr,
                                  qx::docview::SettingsStartRotation(doc->GetFileRotation()), nullptr);
        };
        ASSERT_TRUE(convert());
        const QByteArray plain = qx::test::FileContents(out);
        ASSERT_EQ(doc->GetAnnotate()->LoadXmlFile(markup), S_OK);
        ASSERT_TRUE(convert());
        windowed = qx::test::FileContents(out);
        // Proves that the markup changes the output. Without this check the comparisons below
        // could succeed with the markup ignored in both kinds of run.
        ASSERT_NE(windowed, plain);
    }
    // The first pass names one drawing and one output file. The second names a text file listing
    // the drawing, adds -f and gives a folder as output. Both must produce out/plan.svg.
    for (const bool list : {false, true}) {
        AppWorld world;
        startTurned();
        const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
        const QString markup = world.dir.Write(QStringLiteral("m.olmx"), xml);
        const QString folder = world.dir.File(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString input = list ? world.dir.Write(QStringLiteral("list.txt"), plan.toUtf8() + "\n") : plan;
        const QString output = list ? folder : folder + QStringLiteral("/plan.svg");
        QStringList arguments{"-c", "SVG", input, output, "-lxml", markup};
        if (list)
            arguments << QStringLiteral("-f");
        EXPECT_FALSE(world.Start(arguments)) << list;
        EXPECT_EQ(world.app->GetExitCode(), 0) << list;
        EXPECT_EQ(world.Frame(), nullptr) << list;
        // The windowless result has to equal the windowed one in every byte, including the
        // placement of the stamp text.
        EXPECT_EQ(qx::test::FileContents(folder + QStringLiteral("/plan.svg")), windowed) << list;
        EXPECT_EQ(world.Stop(), 0) << list;
    }
}

TEST(OpenFiles, ArchiveEntryKeepsItsMarkupAndSavesItBesideTheArchive)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    const QString packed = world.dir.File(QStringLiteral("packed.qxm"));
    // The packed markup is written under a name other than a.qxm, so that it cannot be mistaken
    // for the file saved beside the archive later.
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(packed, 0, 0, 100, 100, 2));
    const QString archive = world.dir.Write(QStringLiteral("set.zip"),
                                            qx::test::StoredZip({{"a.plt", qx::test::PlotBytes()},
                                                                 {"a.qxm", qx::test::FileContents(packed)},
                                                                 {"b.bmp", qx::test::BmpBytes()}}));
    ASSERT_NE(world.app->OpenDocumentFile(archive), nullptr);
    ASSERT_EQ(world.WindowTitles(), QStringList({"a.plt", "b.bmp"}));
    CQuorvexDoc* a = world.Frame()->GetDocumentWindows().front()->GetDocument();
    EXPECT_EQ(qx::test::MarkupElementCount(*a->GetAnnotate()), 2);

    // Changed, and saved at closing: beside the archive, under the entry's name.
    ASSERT_NE(qx::test::AddRedRectangle(*a->GetAnnotate(), 200, 200, 300, 300), nullptr);
    const QString saved = world.dir.File(QStringLiteral("a.qxm"));
    // Nothing may lie at the target yet; otherwise the file loaded at the end would not prove that
    // closing saved it.
    ASSERT_FALSE(QFileInfo::exists(saved));
    // Taken while the archive's folder exists, unlike in the first test, so the count has to fall
    // once the documents are closed.
    const QStringList before = PrivateEntries(QStringLiteral("qx2"));
    // The answer must be in place before OnCloseAll raises the question. It is asked once, for
    // a.plt, because b.bmp was not changed.
    qx::test::MarkupSaveAnswer yes(qx::test::MarkupSaveAnswer::Answer::Yes);
    world.app->OnCloseAll();
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    EXPECT_EQ(yes.asked, 1);
    EXPECT_EQ(yes.fileName, QStringLiteral("a.plt"));
    // A separate CAnnotate reads the saved file back: two packed elements plus the added rectangle
    // make three.
    CAnnotate back;
    ASSERT_EQ(back.LoadMarkupFile(saved), S_OK);
    EXPECT_EQ(qx::test::MarkupElementCount(back), 3);
    // The entries' private folder went with their last document.
    EXPECT_LT(PrivateEntries(QStringLiteral("qx2")).size(), before.size());
}

TEST(OpenFiles, DamagedArchiveOpensNothing)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    QByteArray zip = qx::test::StoredZip({{"a.plt", qx::test::PlotBytes()}});
    // A zip without a comment ends in a 22-byte end record, so cutting 30 bytes removes that
    // record and the tail of the central directory before it.
    zip.truncate(zip.size() - 30);
    EXPECT_EQ(world.app->OpenDocumentFile(world.dir.Write(QStringLiteral("cut.zip"), zip)), nullptr);
    // These four bytes are the signature of a zip local file header with nothing after it: enough
    // to look like an archive, but without any entry to read.
    EXPECT_EQ(world.app->OpenDocumentFile(world.dir.Write(QStringLiteral("pk.zip"), "PK\x03\x04")), nullptr);
    EXPECT_TRUE(world.WindowTitles().isEmpty());
}

namespace {

// A one-connection-at-a-time HTTP server on a thread of its own: serves the body, or stalls, or
// sends more than announced limits allow.
class TestServer {
public:
    // The mode alone decides the answer; the requested path is not looked at. The body is used by
    // Serve and ignored by the other modes.
    enum class Mode { Serve, Stall, Endless, Slow, Declared };
    // The address is zeroed, so bind gets port 0 and the system picks a free one, which
    // getsockname then reads back for Url. Listening starts before the thread does, so a client
    // may connect as soon as the constructor returns; the connection waits in the queue until Run
    // accepts it.
    explicit TestServer(Mode mode, QByteArray body = {}) : m_mode(mode), m_body(std::move(body))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this] { Run(); });
    }
    ~TestServer()
    {
        // The flag goes first to end the sending and waiting loops, and the shutdown wakes an
        // accept that no client has reached. Both must precede the join, which would otherwise
        // wait for a thread that does not finish.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    // The path must begin with a slash, because it follows the port number directly.
    QString Url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    // Accepts a single connection, answers it and returns, so a test needs a new TestServer for
    // each address it opens.
    void Run()
    {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        (void)!::read(client, request, sizeof request);
        if (m_mode == Mode::Serve) {
            const QByteArray head =
                "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n";
            (void)!::write(client, head.constData(), head.size());
            (void)!::write(client, m_body.constData(), m_body.size());
        } else if (m_mode == Mode::Stall) {
            // No length is announced and three bytes arrive before the silence, so the client has
            // nothing but its time limit to end the wait.
            const QByteArray head = "HTTP/1.0 200 OK\r\n\r\nIN;";
            (void)!::write(client, head.constData(), head.size());
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (m_mode == Mode::Slow) {
            // A megabyte announced, 4 KB every 20 ms: long enough to watch, ending by itself.
            const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n";
            (void)!::write(client, head.constData(), head.size());
            const QByteArray chunk(4096, ';');
            // 256 chunks of 4096 bytes make exactly the announced 1048576, spread over at least 5
            // seconds. MSG_NOSIGNAL turns a client that hangs up into a failed send, which ends
            // the loop, instead of a SIGPIPE that would end the test process.
            for (int i = 0;
                 i < 256 && !m_stop && ::send(client, chunk.constData(), chunk.size(), MSG_NOSIGNAL) > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (m_mode == Mode::Declared) {
            // More announced than the limit allows; the body never comes.
            const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: 2097152\r\n\r\nIN;";
            (void)!::write(client, head.constData(), head.size());
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            const QByteArray head = "HTTP/1.0 200 OK\r\n\r\n";
            (void)!::write(client, head.constData(), head.size());
            const QByteArray chunk(64 * 1024, ';');
            // Runs until the client hangs up or the server is destroyed. Sixteen chunks already
            // make a megabyte, the limit set by the download test.
            while (!m_stop && ::send(client, chunk.constData(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
        }
        ::close(client);
    }

    Mode m_mode;
    QByteArray m_body;
    int m_fd = -1;
    int m_port = 0;
    // Set by the thread that destroys the server and read by the one in Run, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST(OpenFiles, InternetAddressesOpenWithinTheirLimits)
{
    AppWorld world;
    // Both limits are kept small: the stalled server runs into the first, and the 2097152 bytes
    // announced by the Declared mode are twice the second.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("DownloadTimeout"),
                                  2);
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("DownloadMaxMB"), 1);
    ASSERT_TRUE(world.Start({}));
    const QStringList before = PrivateEntries(QStringLiteral("qxdl"));
    {
        // Each refusal is said to the user.
        qx::test::RecordingPrompt prompt;
        {
            // Each server lives in a block of its own, so its thread has ended before the next
            // download begins. The order of the three blocks fixes the order of the recorded
            // messages.
            TestServer stalled(TestServer::Mode::Stall);
            EXPECT_EQ(world.app->OpenFromUrl(stalled.Url("/slow.plt")), nullptr);
        }
        {
            TestServer endless(TestServer::Mode::Endless);
            EXPECT_EQ(world.app->OpenFromUrl(endless.Url("/big.plt")), nullptr);
        }
        {
            TestServer declared(TestServer::Mode::Declared);
            EXPECT_EQ(world.app->OpenFromUrl(declared.Url("/declared.plt")), nullptr);
        }
        ASSERT_EQ(prompt.texts.size(), 3);
        EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("/slow.plt: ")));
        // The endless body stops at the limit, the announced one at its announcement: neither
        // waits for the time limit.
        EXPECT_TRUE(
            prompt.texts[1].contains(QStringLiteral("/big.plt: the file is larger than the download limit")))
            << prompt.texts[1].toStdString();
        EXPECT_TRUE(prompt.texts[2].contains(
            QStringLiteral("/declared.plt: the file is larger than the download limit")))
            << prompt.texts[2].toStdString();
    }
    EXPECT_EQ(PrivateEntries(QStringLiteral("qxdl")), before);
    EXPECT_TRUE(world.WindowTitles().isEmpty());

    TestServer server(TestServer::Mode::Serve, qx::test::PlotBytes());
    // The window title must come from the last part of the path without the query, giving
    // plan.plt.
    CQuorvexDoc* doc = world.app->OpenFromUrl(server.Url("/drawings/plan.plt?rev=2"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsOpenedFromInternet());
    EXPECT_EQ(world.WindowTitles(), QStringList({"plan.plt"}));
    world.app->OnCloseAll();
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    // The downloaded copy stays for as long as its document is open and goes when it closes.
    EXPECT_EQ(PrivateEntries(QStringLiteral("qxdl")), before);
}

// A slow download: the window goes on answering, shows how far the download has come, and its
// Cancel ends the download with nothing left behind.
TEST(OpenFiles, ADownloadShowsProgressAndCanBeCancelled)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    const QStringList before = PrivateEntries(QStringLiteral("qxdl"));
    qx::test::RecordingPrompt prompt;
    TestServer slow(TestServer::Mode::Slow);
    // Stays at -1 if the dialog never shows progress, which the range check at the end then
    // reports.
    int shownKb = -1;
    bool clicked = false;
    QTimer watch;
    // OpenFromUrl does not return until the download ends, so this can run only if events are
    // handled meanwhile. That is how the test sees that the window still answers.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || progress->objectName() != QStringLiteral("DownloadProgress") ||
                !progress->isVisible())
                continue;
            // Waits until the total is known and some data has come, so that the cancel falls in
            // the middle of the download. The flag keeps later ticks from clicking again.
            if (progress->maximum() > 0 && progress->value() > 0 && !clicked) {
                shownKb = progress->value();
                // The dialog counts in kilobytes: 1048576 announced bytes are 1024.
                EXPECT_EQ(progress->maximum(), 1024);
                auto* cancel = progress->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
                cancel->click();
                clicked = true;
            }
        }
    });
    watch.start(20);
    EXPECT_EQ(world.app->OpenFromUrl(slow.Url("/slow.plt")), nullptr);
    watch.stop();
    EXPECT_TRUE(clicked);
    EXPECT_GT(shownKb, 0);
    EXPECT_LT(shownKb, 1024);
    // Cancelling is reported in one message, and no second one about a broken connection may
    // follow.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("/slow.plt: the download was cancelled")))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(PrivateEntries(QStringLiteral("qxdl")), before);
    EXPECT_TRUE(world.WindowTitles().isEmpty());
}
