/*
 * Answers questions about the user, the locale and the program's version, and hands sounds, texts
 * and links to the desktop. A sound goes through ReadWaveImage, which splits the image into format
 * and samples, and then to the sound module, fetched only when needed. A link goes to the
 * desktop's own opener first and then to the command registered for ".htm", which
 * BrowserCommandArguments turns into an argument list. The clipboard and the desktop opener are
 * used only when IsGuiApplication confirms a graphics application.
 */
#include "util/SystemHelpers.h"

#include "platform/ByteReader.h"
#include "platform/LazyModule.h"
#include "util/ClassesRoot.h"
#include "util/PathHelpers.h"
#include "util/SoundModule.h"

#include <QAudioFormat>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace qx::util {

BOOL IsWindowsXPOrLater()
{
    return TRUE;
}
BOOL IsWindows2000OrLater()
{
    return TRUE;
}
BOOL IsWindowsNT()
{
    return TRUE;
}

// Takes the account of the effective user, then the USER variable. The result is TRUE even when
// neither gives a name, and out then keeps what the caller put there.
BOOL GetCurrentUserName(QString& out)
{
    // Room for the entry's strings, left uncleared: the call writes what it returns, and clearing
    // would write four pages for a name of a few bytes.
    constexpr std::size_t kBufferSize = 16384;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null found means the user has no entry, so both must be checked. The
    // name points into the buffer and has to be copied out before that goes.
    if (getpwuid_r(geteuid(), &entry, buffer.get(), kBufferSize, &found) == 0 && found && found->pw_name &&
        *found->pw_name) {
        out = QString::fromLocal8Bit(found->pw_name);
        return TRUE;
    }
    const QString fromEnv = qEnvironmentVariable("USER");
    if (!fromEnv.isEmpty())
        out = fromEnv;
    return TRUE;
}

int GetMeasurementSystem()
{
    switch (QLocale::system().measurementSystem()) {
    case QLocale::MetricSystem:
        return 0;
    case QLocale::ImperialUSSystem:
        return 1;
    case QLocale::ImperialUKSystem:
        // British locales report metric to the program, as they always did.
        return 0;
    }
    // Reached only for a value outside the three cases above.
    return -1;
}

QString LocaleDateText(const SYSTEMTIME& time)
{
    const QDate date(time.wYear, time.wMonth, time.wDay);
    // An impossible date, such as month 0, gives an empty text.
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
}

QString LocaleTimeText(const SYSTEMTIME& time)
{
    const QTime clock(time.wHour, time.wMinute, time.wSecond);
    if (!clock.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    // The long format is the one with seconds; its zone name would be a guess here.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removing the zone letter can leave a blank behind, which simplified() trims: "HH:mm:ss t"
    // becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return locale.toString(clock, format.simplified());
}

// Knows only the running program's version: an empty path stands for it, and any other path must
// lead to the same file once links are resolved. The outputs are written only after every part has
// been read, so a failure leaves them untouched.
HRESULT GetModuleVersion(const QString& modulePath, WORD& major, WORD& minor, WORD& build, WORD& revision)
{
    if (!modulePath.isEmpty()) {
        const QString self =
            QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (self.isEmpty() ||
            QFileInfo(modulePath).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
            return E_FAIL;
    }
    // One to four numeric parts are accepted and missing ones count as 0: "2.5" gives 2, 5, 0, 0.
    // An empty version splits into one empty part, which fails the number test below.
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return E_FAIL;
    WORD numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        if (!ok || v > 0xFFFF)
            return E_FAIL;
        numbers[i] = static_cast<WORD>(v);
    }
    major = numbers[0];
    minor = numbers[1];
    build = numbers[2];
    revision = numbers[3];
    return S_OK;
}

// Walks the chunks after the 12-byte header until the first "data" chunk, which must come after a
// "fmt " chunk. Other chunks are skipped, and the overall size in the header is not consulted. On
// false, format may already have been filled in, so callers must go by the result.
bool ReadWaveImage(const QByteArray& image, QAudioFormat& format, QByteArray& samples)
{
    if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE")
        return false;
    const qx::ByteReader r(
        {reinterpret_cast<const std::uint8_t*>(image.constData()), std::size_t(image.size())});
    bool haveFormat = false;
    qsizetype at = 12;
    // A chunk header is 8 bytes, an id and a size; fewer bytes than that end the walk.
    while (image.size() - at >= 8) {
        const QByteArray id = image.mid(at, 4);
        const std::uint64_t size = r.U32(at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = image.size() - body;
        if (id == "fmt ") {
            // Both the stated size and the bytes really present must cover the 16 bytes read
            // below.
            if (size < 16 || static_cast<std::uint64_t>(available) < 16)
                return false;
            const std::uint16_t tag = r.U16(body);
            const std::uint16_t channels = r.U16(body + 2);
            const std::uint32_t rate = r.U32(body + 4);
            const std::uint16_t bits = r.U16(body + 14);
            QAudioFormat::SampleFormat sample = QAudioFormat::Unknown;
            if (tag == 1 && bits == 8)
                sample = QAudioFormat::UInt8;
            else if (tag == 1 && bits == 16)
                sample = QAudioFormat::Int16;
            else if (tag == 1 && bits == 32)
                sample = QAudioFormat::Int32;
            else if (tag == 3 && bits == 32)
                sample = QAudioFormat::Float;
            // Unsupported sample kinds and implausible counts or rates are refused here, before
            // the format is touched; the rate limit also keeps the cast to int in range.
            if (sample == QAudioFormat::Unknown || channels == 0 || channels > 8 || rate == 0 ||
                rate > 384000)
                return false;
            format.setSampleFormat(sample);
            format.setChannelCount(channels);
            format.setSampleRate(static_cast<int>(rate));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            // A data size larger than the rest of the image is cut to what is there, so a
            // truncated image still gives its samples.
            samples = image.mid(body, static_cast<qsizetype>(std::min<std::uint64_t>(size, available)));
            return !samples.isEmpty();
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
        if (next > static_cast<std::uint64_t>(image.size()))
            return false;
        at = static_cast<qsizetype>(next);
    }
    return false;
}

// An empty image means stop, and reports TRUE even when nothing was playing.
BOOL PlaySoundFromMemory(const QByteArray& waveImage, DWORD flags)
{
    // Only a module that played a sound has one to stop.
    static bool moduleUsed = false;
    if (waveImage.isEmpty()) {
        // Asking for the function could load the module, which would be wasted when no sound has
        // gone to it.
        if (moduleUsed)
            if (const auto play = qx::LazyModuleFunction<PlaySamplesFn>(kSoundModule, kPlaySamplesExport))
                play(nullptr, nullptr, flags);
        return TRUE;
    }
    QAudioFormat format;
    QByteArray samples;
    if (!QCoreApplication::instance() || !ReadWaveImage(waveImage, format, samples))
        return FALSE;
    // Without the module there is no sound output, as on a system without sound.
    const auto play = qx::LazyModuleFunction<PlaySamplesFn>(kSoundModule, kPlaySamplesExport);
    if (!play)
        return FALSE;
    // Set before the call, so a later stop reaches the module whatever this call returns.
    moduleUsed = true;
    return play(&format, &samples, flags);
}

namespace {

// Whether the application object is the graphics one, asked by its class name: a cast would
// compare with the graphics library's description of the class, data that the program would then
// need from that library when it starts, which a run that draws no picture never loads.
bool IsGuiApplication()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication");
}

} // namespace

BOOL CopyTextToClipboard(QObject* /*owner*/, const QString& text)
{
    // The clipboard belongs to the graphics application object and must not be asked for without
    // one.
    if (!IsGuiApplication())
        return FALSE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return FALSE;
    clipboard->setText(text, QClipboard::Clipboard);
    return TRUE;
}

QStringList BrowserCommandArguments(const QString& commandLine, const QString& target)
{
    QString command = commandLine;
    // The quoted placeholder is looked for first, since cutting at the bare one would leave its
    // opening quote behind. Whatever follows the placeholder is dropped.
    const qsizetype quoted = command.indexOf(QStringLiteral("\"%1\""));
    if (quoted >= 0) {
        command.truncate(quoted);
    } else {
        const qsizetype bare = command.indexOf(QStringLiteral("%1"));
        if (bare >= 0)
            command.truncate(bare);
    }
    // The command is split into arguments here and never handed to a shell.
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty())
        return {};
    // Appended after the split, so a target with blanks stays one argument: 'viewer -new "%1"'
    // with "a b.htm" gives viewer, -new and a b.htm.
    args.append(target);
    return args;
}

BOOL OpenInBrowser(const QString& target, int /*showCommand*/)
{
    if (target.isEmpty())
        return FALSE;
    // Web and mail addresses are taken as they are; everything else is treated as a local file
    // path.
    const QUrl url =
        IsInternetUrl(target) || target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)
            ? QUrl(target)
            : QUrl::fromLocalFile(target);
    if (IsGuiApplication() && QDesktopServices::openUrl(url))
        return TRUE;

    // Without a graphics application, or when the desktop refuses, the registered command is found
    // in two steps: ".htm" names a class, and that class holds the open command. A non-zero result
    // or an empty text at either step ends the attempt.
    QString htmlClass;
    if (ReadClassesRootDefault(QStringLiteral(".htm"), htmlClass) != 0 || htmlClass.isEmpty())
        return FALSE;
    QString commandLine;
    if (ReadClassesRootDefault(htmlClass + QStringLiteral("\\shell\\open\\command"), commandLine) != 0 ||
        commandLine.isEmpty())
        return FALSE;
    QStringList args = BrowserCommandArguments(commandLine, target);
    if (args.isEmpty())
        return FALSE;
    const QString program = args.takeFirst();
    // The browser runs on independently of this program; TRUE says only that it was started, not
    // that it showed the target.
    return QProcess::startDetached(program, args) ? TRUE : FALSE;
}

} // namespace qx::util
