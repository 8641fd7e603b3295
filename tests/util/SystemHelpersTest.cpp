/*
 * Tests helpers that deal with the desktop, the running program and sound data. The clipboard and
 * the program's own path come from the application object, so a QGuiApplication must exist before
 * these tests run. The sound test needs no files: small functions build RIFF images byte by byte,
 * Riff wrapping the chunks made by Fmt and Chunk, and the results go to ReadWaveImage and
 * PlaySoundFromMemory.
 */
#include "util/SystemHelpers.h"

#include <QAudioFormat>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace qx::util;

TEST(SystemHelpers, ClipboardGetsTheText)
{
    const QString text = QString::fromUtf16(u"Length: 12.5000 mm\r\n\u00e9");
    ASSERT_TRUE(CopyTextToClipboard(nullptr, text));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST(SystemHelpers, BrowserCommandFillsInTheTarget)
{
    struct Case {
        const char* command;
        QStringList expected;
    };
    // Quotes keep a program path with blanks together. The target takes the place of %1 and ends
    // the list, so "--rest" and "tail" are dropped; without a %1 it is appended. A command with no
    // program in front of the target gives an empty list.
    const Case cases[] = {
        {"\"/opt/my browser/run\" \"%1\" --rest", {"/opt/my browser/run", "T"}},
        {"/usr/bin/browser -new %1 tail", {"/usr/bin/browser", "-new", "T"}},
        {"/usr/bin/browser", {"/usr/bin/browser", "T"}},
        {"\"%1\"", {}},
        {"", {}},
        // A target is one argument however it is spelled; nothing reaches a shell.
        {"browser %1", {"browser", "T"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCommandArguments(c.command, "T"), c.expected) << c.command;
    EXPECT_EQ(BrowserCommandArguments("browser", "a b; rm -rf x"), (QStringList{"browser", "a b; rm -rf x"}));
}

TEST(SystemHelpers, ModuleVersionOfTheProgram)
{
    // The version is global to the process, so it is put back at the end for the tests that
    // follow.
    const QString saved = QCoreApplication::applicationVersion();
    // The nines make each write visible, above all the fourth: "7.0.12" has three parts and the
    // missing one must be set to 0.
    WORD v[4] = {9, 9, 9, 9};
    QCoreApplication::setApplicationVersion("7.0.12");
    EXPECT_EQ(GetModuleVersion(QString(), v[0], v[1], v[2], v[3]), S_OK);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 12);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(GetModuleVersion(QCoreApplication::applicationFilePath(), v[0], v[1], v[2], v[3]), S_OK);
    // Another module, or a version that is not four 16-bit numbers, has no version information.
    EXPECT_EQ(GetModuleVersion("/usr/lib/none.so", v[0], v[1], v[2], v[3]), E_FAIL);
    // 70000 is above 65535, the largest WORD, and five parts are one too many, whereas too few
    // parts were filled up with zero above.
    for (const char* bad : {"", "7.x", "1.2.3.4.5", "70000.0"}) {
        QCoreApplication::setApplicationVersion(bad);
        EXPECT_EQ(GetModuleVersion(QString(), v[0], v[1], v[2], v[3]), E_FAIL) << bad;
    }
    QCoreApplication::setApplicationVersion(saved);
}

namespace {

// RIFF numbers are stored low byte first: 22050 is 0x5622 and becomes the bytes 22 56.
void Put16(QByteArray& d, quint16 v)
{
    d.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}
void Put32(QByteArray& d, quint32 v)
{
    Put16(d, static_cast<quint16>(v & 0xFFFF));
    Put16(d, static_cast<quint16>(v >> 16));
}
// The size is passed apart from the body so that a test can claim a false length. Padding follows
// the real body and is not counted in the size: "abc" with size 3 takes 8 + 3 + 1 = 12 bytes. The
// id must have at least four characters.
QByteArray Chunk(const char* id, const QByteArray& body, quint32 size)
{
    QByteArray c(id, 4);
    Put32(c, size);
    c += body;
    if (body.size() & 1)
        c += '\0';
    return c;
}
QByteArray Fmt(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    // Multiplying before dividing keeps sample sizes below one byte: 8000 * 1 * 4 / 8 is 4000,
    // while 4 / 8 on its own would be 0.
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<quint16>(channels * bits / 8));
    Put16(f, bits);
    return Chunk("fmt ", f, 16);
}
QByteArray Riff(const QByteArray& chunks)
{
    QByteArray r("RIFF");
    // The RIFF size leaves out its own 8 header bytes but counts the 4 of "WAVE".
    Put32(r, static_cast<quint32>(4 + chunks.size()));
    return r + "WAVE" + chunks;
}

} // namespace

TEST(SystemHelpers, WaveImagesAreReadBounded)
{
    // 100 bytes are a whole number of frames in each accepted format below: 25 of 16-bit stereo,
    // 100 of 8-bit mono and 25 of 32-bit mono.
    const QByteArray pcm(100, '\x10');
    QAudioFormat format;
    QByteArray samples;

    ASSERT_TRUE(ReadWaveImage(Riff(Fmt(1, 2, 22050, 16) + Chunk("data", pcm, 100)), format, samples));
    EXPECT_EQ(format.sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(format.channelCount(), 2);
    EXPECT_EQ(format.sampleRate(), 22050);
    EXPECT_EQ(samples, pcm);

    // An odd-sized chunk before the data is padded to an even length.
    ASSERT_TRUE(ReadWaveImage(Riff(Fmt(1, 1, 8000, 8) + Chunk("LIST", "abc", 3) + Chunk("data", pcm, 100)),
                              format, samples));
    EXPECT_EQ(format.sampleFormat(), QAudioFormat::UInt8);
    EXPECT_EQ(samples, pcm);

    // A data chunk claiming more than the image holds is cut to what is there.
    ASSERT_TRUE(ReadWaveImage(Riff(Fmt(3, 1, 44100, 32) + Chunk("data", pcm, 0xFFFFFFF0u)), format, samples));
    EXPECT_EQ(format.sampleFormat(), QAudioFormat::Float);
    EXPECT_EQ(samples, pcm);

    // The third image needs its explicit length because it contains NUL bytes; at 11 bytes it is
    // one short of the 12-byte RIFF header. The last keeps 30 bytes: 12 of header, 8 of chunk
    // header and only 10 of the 16 format bytes.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("not a wave at all"),
        QByteArray("RIFF\0\0\0\0WAV", 11),
        Riff(Chunk("data", pcm, 100) + Fmt(1, 1, 8000, 16)),          // samples before their format
        Riff(Fmt(2, 1, 8000, 4) + Chunk("data", pcm, 100)),           // compressed (ADPCM)
        Riff(Fmt(1, 0, 8000, 16) + Chunk("data", pcm, 100)),          // no channels
        Riff(Fmt(1, 1, 0, 16) + Chunk("data", pcm, 100)),             // no sample rate
        Riff(Fmt(1, 1, 8000, 16) + Chunk("LIST", "ab", 0xFFFFFFFFu)), // chunk beyond the image
        Riff(Fmt(1, 1, 8000, 16)),                                    // no samples
        Riff(Fmt(1, 1, 8000, 16) + Chunk("data", QByteArray(), 0)),
        Riff(Fmt(1, 1, 8000, 16)).left(30), // cut inside the format
    };
    for (const QByteArray& image : bad) {
        EXPECT_FALSE(ReadWaveImage(image, format, samples)) << image.toHex().toStdString();
        // An empty image is a request to stop and succeeds, so "x" stands in for it here as
        // another image that cannot be played.
        EXPECT_FALSE(PlaySoundFromMemory(image.isEmpty() ? QByteArray("x") : image, SND_ASYNC));
    }
    // An empty image stops whatever plays.
    EXPECT_TRUE(PlaySoundFromMemory(QByteArray(), SND_PURGE));
}

TEST(SystemHelpers, UserNameAndLocaleAnswers)
{
    QString user = "Unknown";
    EXPECT_TRUE(GetCurrentUserName(user));
    EXPECT_FALSE(user.isEmpty());
    // The answer depends on the locale of the machine, so only its range can be checked.
    const int m = GetMeasurementSystem();
    EXPECT_TRUE(m == 0 || m == 1) << m;
    EXPECT_TRUE(IsWindowsXPOrLater() && IsWindows2000OrLater() && IsWindowsNT());
}
