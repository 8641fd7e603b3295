// The About box reached from the Help menu, its version line, link and see-through picture, and
// the splash picture of an interactive start: where it shows, what ends it, what keeps it away.
#include "AppFixture.h"

#include "frame/AboutDlg.h"
#include "frame/FrameCommands.h"
#include "frame/SplashWnd.h"
#include "frame/TransparentImage.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

using qx::test::AppWorld;
using qx::test::WaitFor;
using qx::test::WhenShown;

namespace {

// The program's name and version for the life of the object, as the program's entry sets them.
class ProductIdentity {
public:
    // The initialiser list saves the current name and version before the body overwrites them, so
    // the destructor can put them back. Both are process-wide in QCoreApplication; without the
    // restore one case's version would reach the next test.
    explicit ProductIdentity(const QString& version)
        : m_name(QCoreApplication::applicationName()), m_version(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationName(QStringLiteral("Quorvex"));
        QCoreApplication::setApplicationVersion(version);
    }
    ~ProductIdentity()
    {
        QCoreApplication::setApplicationName(m_name);
        QCoreApplication::setApplicationVersion(m_version);
    }

private:
    QString m_name;
    QString m_version;
};

// Everything written to stderr while the object lives.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so text written past the C stream is caught as well. The
    // temporary file must be open before its handle is used, and the flush sends text already
    // buffered to the real stderr instead of into the capture.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    // Restores stderr the first time only; m_saved going back to -1 lets the destructor call this
    // again. The flush comes before the switch so that buffered text still lands in the file. The
    // file is read through a second QFile because the redirected descriptor shares its position
    // with m_file, which by now stands after the written text.
    QByteArray Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }
    ~StderrCapture() { Stop(); }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

const QString kSplashPicture = QStringLiteral(QX_BIN_DIR "/quorvex.png");

// Builds one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, so an empty IEND declares 0 yet takes 4 + 4 + 0 + 4 = 12 bytes.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    // PNG numbers are big-endian: 100000, or 0x000186A0, goes out as 00 01 86 A0.
    const auto put32 = [&chunk](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((v >> shift) & 0xFF));
    };
    put32(static_cast<quint32>(data.size()));
    // Type and data are joined first because the checksum covers both, but not the length.
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    put32(static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), body.size())));
    return chunk;
}

// A well-formed PNG whose header declares 100000 x 100000 pixels.
QByteArray HugePng()
{
    QByteArray header;
    for (quint32 v : {100000u, 100000u})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xFF));
    // Completes the 13 bytes of IHDR after the two 4-byte sizes: 8 bits a sample, truecolour, then
    // the standard compression and filter methods and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // Lengths and checksums match, so a reader gets as far as the declared size. At 4 bytes a
    // pixel that size would need about 40 GB, while the file itself stays tiny.
    return QByteArrayLiteral("\x89PNG\r\n\x1a\n") + Chunk("IHDR", header) +
           Chunk("IDAT", QByteArray(16, '\0')) + Chunk("IEND", {});
}

// Gives an empty array when the file cannot be opened, so callers have to check for that.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Does nothing unless the environment variable names a folder. The result of saving is ignored, so
// a folder that cannot be written to fails no test.
void SaveScreenshot(const QImage& image, const char* name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        image.save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

} // namespace

TEST(AboutBox, VersionLineFollowsTheProgramVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"7.1.2.345", "Version 7.01B (build 345) BETA"},
        {"7.1.0.9", "Version 7.01 - 64-bit"},
        {"7.0.0", "Version 7.00 - 64-bit"},
        {"7.12.1.3", "Version 7.12A (build 3) BETA"},
    };
    for (const auto& [version, text] : cases) {
        SCOPED_TRACE(version);
        const ProductIdentity identity(QString::fromLatin1(version));
        theSettings.LoadStartupSettings();
        CAboutDlg about;
        // Controls carry their numeric id, written in decimal, as object name.
        auto* line = about.findChild<QLabel*>(QString::number(CAboutDlg::kVersionId));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromLatin1(text));
        EXPECT_TRUE(line->font().bold());
    }
}

TEST(AboutBox, HelpMenuOpensItAndTheLinkOpensOurPageOnce)
{
    const ProductIdentity identity(QStringLiteral("7.1.0.9"));
    AppWorld world;
    // Has to be written before the start, since the frame must come up with the menu bar that is
    // clicked below.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), 0);
    ASSERT_TRUE(world.Start({}));
    CMainFrame* frame = world.Frame();
    CSplashWnd* splash = CSplashWnd::GetCurrent();
    if (splash)
        splash->HideSplashScreen();
    frame->UpdateCommandUI();
    QAction* about = frame->Commands().Action(57664);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&About Quorvex..."));
    EXPECT_TRUE(about->isEnabled());

    // The opener of addresses records what it is given.
    QTextBrowser opener;
    QStringList opened;
    QObject::connect(&opener, &QTextBrowser::sourceChanged,
                     [&opened](const QUrl& url) { opened << url.toString(); });
    // Qt now calls the opener's setSource slot, by name, for https addresses instead of starting a
    // browser. Each call comes back through sourceChanged into the list.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "setSource");

    QMenu* help = nullptr;
    for (QAction* entry : frame->menuBar()->actions())
        if (entry->text() == QStringLiteral("&Help"))
            help = entry->menu();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->actions().contains(about));
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                      frame->menuBar()->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(WaitFor([help] { return help->isVisible(); }, 3000));

    // Proves that the handler below ran; if the dialog never opened, the checks inside it would be
    // skipped without a failure.
    bool shown = false;
    WhenShown<CAboutDlg>([&](CAboutDlg& d) {
        shown = true;
        SaveScreenshot(d.grab().toImage(), "about.png");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("About Quorvex"));
        // An absent label yields a marker text, so it can't pass for the note, which is expected
        // to be present but empty.
        const auto text = [&d](int id) {
            auto* label = d.findChild<QLabel*>(QString::number(id));
            return label ? label->text() : QStringLiteral("<missing>");
        };
        EXPECT_EQ(text(CAboutDlg::kTitleId), QStringLiteral("Quorvex"));
        EXPECT_EQ(text(CAboutDlg::kMakerId), QStringLiteral("Oltrane Systemworks"));
        EXPECT_EQ(text(CAboutDlg::kVersionId), QStringLiteral("Version 7.01 - 64-bit"));
        EXPECT_EQ(text(CAboutDlg::kNoteId), QString());
        auto* link = d.findChild<QPushButton*>(QString::number(CAboutDlg::kLinkId));
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    // The handler is registered before this click because the dialog is modal: it is the handler's
    // last click, on the button named "1", that ends it.
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(about).center());
    // The handler registration is process-wide and refers to a local object, so it is withdrawn
    // before the test ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Comparing the whole list checks the address and also that it was opened exactly once.
    EXPECT_EQ(opened, QStringList({CAboutDlg::LinkAddress()}));
    EXPECT_TRUE(CAboutDlg::LinkAddress().startsWith(QStringLiteral("https://")));
}

TEST(AboutBox, MagentaOfThePictureShowsTheDialogBehindIt)
{
    // Pure magenta all over except a block from 10 to 19 each way, whose blue is one step lower.
    // The block has to stay visible, which shows that only the exact colour is see-through.
    QImage standIn(40, 40, QImage::Format_RGB32);
    standIn.fill(QColor(255, 0, 255));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            standIn.setPixel(x, y, qRgb(255, 0, 254));
    CAboutDlg about;
    CTransparentImage* picture = about.GetPicture();
    picture->SetBitmap(standIn);
    about.show();
    const QImage grab = about.grab().toImage();
    const QPoint origin = picture->mapTo(&about, QPoint(0, 0));
    const QColor background = about.palette().color(QPalette::Window);
    for (QPoint at : {QPoint(2, 2), QPoint(30, 30), QPoint(25, 5)})
        EXPECT_EQ(QColor(grab.pixel(origin + at)), background) << at.x() << "," << at.y();
    EXPECT_EQ(QColor(grab.pixel(origin + QPoint(15, 15))), QColor(255, 0, 254));
    about.hide();
}

TEST(Splash, AnInteractiveStartShowsItCentredOverTheMainWindowUntilTheMouseMoves)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(world.Start({plan}));
    EXPECT_TRUE(CSplashWnd::IsEnabled());
    EXPECT_EQ(CSplashWnd::GetPicturePath(), theSettings.ProgramFolder + QStringLiteral("quorvex.png"));
    EXPECT_EQ(CSplashWnd::GetDisplayTime(), 5000);
    CSplashWnd* splash = CSplashWnd::GetCurrent();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(world.Frame()->isVisible());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->size(), QImage(kSplashPicture).size());
    const QPoint offset = splash->frameGeometry().center() - world.Frame()->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);

    // A second request while it shows leaves the one there.
    CSplashWnd::ShowSplash(world.Frame());
    EXPECT_EQ(CSplashWnd::GetCurrent(), splash);

    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), splash->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the checks need no waiting. The last one
    // still reads the splash object, which therefore must not be deleted while it handles the
    // event.
    QApplication::sendEvent(splash, &move);
    EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);
    EXPECT_FALSE(splash->isVisible());

    // With a short display time it ends by itself.
    CSplashWnd::SetOptions(TRUE, kSplashPicture, 200);
    CSplashWnd::ShowSplash(world.Frame());
    ASSERT_NE(CSplashWnd::GetCurrent(), nullptr);
    EXPECT_TRUE(WaitFor([] { return CSplashWnd::GetCurrent() == nullptr; }, 5000));
}

TEST(Splash, TheTitleIsTheOnlyChangeToThePicture)
{
    const ProductIdentity identity(QStringLiteral("7.0.0"));
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    CSplashWnd::SetOptions(TRUE, kSplashPicture, 5000);
    CSplashWnd::ShowSplash(&owner);
    CSplashWnd* splash = CSplashWnd::GetCurrent();
    ASSERT_NE(splash, nullptr);
    // Both images are brought to one format so that equal colours compare as equal pixel values.
    const QImage bare = splash->GetPicture().convertToFormat(QImage::Format_RGB32);
    const QImage shown = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveScreenshot(shown, "splash.png");
    ASSERT_EQ(shown.size(), bare.size());
    // Grows into the bounding box of the pixels that became darker inside the title band. Lighter
    // changes there are tolerated, while any change outside the band counts as a fault.
    QRect dark;
    bool elsewhere = false;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (shown.pixel(x, y) == bare.pixel(x, y))
                continue;
            if (y < CSplashWnd::kTitleTop || y >= CSplashWnd::kTitleBottom)
                elsewhere = true;
            else if (qGray(shown.pixel(x, y)) < qGray(bare.pixel(x, y)))
                dark |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(dark.isEmpty());
    // QRect's right edge is inclusive, so a title covering columns 250 to 350 has its centre at
    // exactly 300.
    EXPECT_NEAR((dark.left() + dark.right()) / 2.0, 300.0, 2.0);
    // "Quorvex 7" in a 27-pixel cell: several letters wide.
    EXPECT_GT(dark.width(), 80);
    // The current splash is shared state, so it is taken down before another test looks at it.
    splash->HideSplashScreen();
}

TEST(Splash, NothingShowsAndNothingIsSaidWhenThePictureIsBadOrNobodyWatches)
{
    qx::test::TempFolder folder;
    const QByteArray good = FileBytes(kSplashPicture);
    // An empty original would turn the truncated case into an empty file, which is a different
    // case.
    ASSERT_FALSE(good.isEmpty());
    const std::pair<const char*, QByteArray> pictures[] = {
        {"half.png", good.left(good.size() / 2)},
        {"text.png", QByteArrayLiteral("This is not a picture.\n")},
        {"huge.png", HugePng()},
    };
    QWidget owner;
    owner.show();
    // The splash is switched on with a normal display time, so only the picture can keep it away.
    // Prompt and capture exist before the attempt, so a message box or a line on stderr would be
    // noticed.
    const auto showWith = [&owner](const QString& path) {
        qx::test::RecordingPrompt prompt;
        StderrCapture errors;
        CSplashWnd::SetOptions(TRUE, path, 5000);
        CSplashWnd::ShowSplash(&owner);
        EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);
        EXPECT_TRUE(prompt.texts.isEmpty());
        EXPECT_EQ(errors.Stop(), QByteArray());
    };
    showWith(folder.File(QStringLiteral("missing.png")));
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        showWith(folder.Write(QString::fromLatin1(name), bytes));
    }

    // Starts for embedding or automation, and unattended runs, show none.
    for (const char* start : {"-Embedding", "-Automation"}) {
        SCOPED_TRACE(start);
        AppWorld world;
        ASSERT_TRUE(world.Start({QString::fromLatin1(start)}));
        EXPECT_FALSE(CSplashWnd::IsEnabled());
        EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);
    }
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // Switched on again because the starts above left it disabled; its absence afterwards is then
    // owed to the unattended run.
    CSplashWnd::SetOptions(TRUE, kSplashPicture, 5000);
    EXPECT_FALSE(world.Start(
        {QStringLiteral("-c"), QStringLiteral("pdf"), plan, world.dir.File(QStringLiteral("plan.pdf"))}));
    // Start returns false here, so the written PDF is what tells a finished conversion from a
    // failed start.
    EXPECT_TRUE(QFileInfo(world.dir.File(QStringLiteral("plan.pdf"))).size() > 0);
    EXPECT_EQ(CSplashWnd::GetCurrent(), nullptr);
}
