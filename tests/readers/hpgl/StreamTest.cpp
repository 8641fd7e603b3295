/*
 * Tests how HPGLRead turns a plot file, plain or gzip, into the bytes the parser sees. A file is
 * opened first, framing flags are set before the first GetByte, and the expected bytes are then
 * read one at a time. A true argument to GetByte asks for raw bytes; otherwise line ends and NULs
 * are dropped. Past the end of the data, or after a cancel, GetByte keeps returning ';', so loops
 * need IsEnded, IsAborted or a count to stop.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>

using qx::test::PlotRun;

namespace {

// Neighbouring letters differ, and the sequence (A, H, O, V, C...) repeats only every 26 bytes.
// 32768 is not a multiple of 26, so a block read twice or out of place shows up as a mismatch.
QByteArray Pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>('A' + (i * 7) % 26);
    return b;
}

QString WriteGzip(const qx::test::TempFolder& dir, const QByteArray& content)
{
    const QString path = dir.File(QStringLiteral("plot.plt.gz"));
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(gz, content.constData(), static_cast<unsigned>(content.size()));
    // Closing writes out the data zlib still holds, so it must happen before the reader opens the
    // file.
    gzclose(gz);
    return path;
}

// Records the progress reports and cancels at a chosen one.
class ProgressReader : public HPGLRead {
public:
    std::vector<int> steps;
    // Above 99, the highest step reported, so by default nothing is cancelled.
    int cancelAt = 1000;
    int Progress(int step) override
    {
        // The step is recorded before the decision, so a cancelling step is in the list too.
        // Returning 0 tells the reader to abort.
        steps.push_back(step);
        return step >= cancelAt ? 0 : 1;
    }
};

} // namespace

TEST(HpglStream, LineEndsAndNulAreDroppedUnlessRaw)
{
    PlotRun run;
    // The length is given because the data contains a NUL, where a plain C string would end. Four
    // line-end bytes and the NUL are passed over before P.
    HPGLRead& r = run.Open(QByteArray("\r\n\r\n\0PA", 7));
    EXPECT_EQ(r.GetByte(false), 'P');
    r.Rewind();
    EXPECT_EQ(r.GetByte(true), '\r');
}

TEST(HpglStream, EndOfDataReadsAsTerminator)
{
    PlotRun run;
    HPGLRead& r = run.Open("IN;PA0,0");
    for (char c : std::string("IN;PA0,0"))
        EXPECT_EQ(r.GetByte(), static_cast<BYTE>(c));
    EXPECT_EQ(r.GetByte(), ';');
    // The first ';' past the data finishes an instruction that has no terminator, and the reader
    // counts as ended from then on.
    EXPECT_TRUE(r.IsEnded());
    EXPECT_EQ(r.GetByte(), ';');
}

TEST(HpglStream, SteppingBackAcrossBufferBoundaryRereadsPlainAndGzip)
{
    const QByteArray content = Pattern(100000);
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        PlotRun run;
        const QString path =
            gzip ? WriteGzip(run.dir, content) : run.dir.Write(QStringLiteral("plot.plt"), content);
        HPGLRead& r = *run.reader;
        ASSERT_TRUE(r.OpenInput(path));
        // Stops one byte short of the buffer, so that a is its last byte and b the first byte
        // after the refill. The two UngetByte calls then have to step back over that boundary.
        for (int i = 0; i < hpgl::kBufferSize - 1; ++i)
            r.GetByte(true);
        const BYTE a = r.GetByte(true);
        const BYTE b = r.GetByte(true);
        EXPECT_EQ(a, static_cast<BYTE>(content[hpgl::kBufferSize - 1]));
        EXPECT_EQ(b, static_cast<BYTE>(content[hpgl::kBufferSize]));
        r.UngetByte();
        r.UngetByte();
        EXPECT_EQ(r.GetByte(true), a);
        EXPECT_EQ(r.GetByte(true), b);
        // The rest of the data follows unchanged.
        for (int i = hpgl::kBufferSize + 1; i < content.size(); ++i)
            ASSERT_EQ(r.GetByte(true), static_cast<BYTE>(content[i])) << i;
        EXPECT_EQ(r.GetByte(true), ';');
    }
}

TEST(HpglStream, GzipFileParsesLikeItsContent)
{
    PlotRun plain, packed;
    const QByteArray plot = "IN;SP1;PA0,0;PD1016,0,1016,1016;";
    plain.Run(plot);
    const QString path = WriteGzip(packed.dir, plot);
    ASSERT_TRUE(packed.reader->OpenInput(path));
    packed.reader->Parse();
    EXPECT_EQ(packed.sink.Lines(), plain.sink.Lines());
    // One PD with two points gives two strokes. Without this check, two empty records would also
    // compare equal.
    EXPECT_EQ(qx::test::Geometry(packed.sink.Lines()).size(), 2u);
}

TEST(HpglStream, MissingFileDoesNotOpen)
{
    PlotRun run;
    EXPECT_FALSE(run.reader->OpenInput(run.dir.File(QStringLiteral("absent.plt"))));
    EXPECT_FALSE(run.reader->OpenInput(run.dir.Path()));
}

TEST(HpglStream, CdFramingIsRemoved)
{
    // The framing is these 20 bytes, optionally followed by 01. Both forms must lead straight to
    // PA.
    const QByteArray header = QByteArray("\xCD\xCA\x10\x02", 4) + QByteArray(16, 'x');
    for (bool withOne : {true, false}) {
        SCOPED_TRACE(withOne ? "with 01" : "without 01");
        PlotRun run;
        HPGLRead& r = run.Open(header + (withOne ? QByteArray("\x01", 1) : QByteArray()) + "PA;;;;");
        r.m_bCDFraming = true;
        EXPECT_EQ(r.GetByte(), 'P');
        EXPECT_EQ(r.GetByte(), 'A');
    }
    // Without the flag the bytes are data.
    PlotRun run;
    HPGLRead& r = run.Open(header + "PA;;;;");
    EXPECT_EQ(r.GetByte(true), 0xCD);
}

TEST(HpglStream, B4FramingHandsOutDataOnly)
{
    PlotRun run;
    // The explicit length 8 keeps the NUL in the header. The second B4 is not where a header is
    // due, so it is passed on as data.
    HPGLRead& r = run.Open(QByteArray("\xB4\x02\x00\x80PA\xB4Q", 8));
    r.m_bB4Framing = true;
    EXPECT_EQ(r.GetByte(true), 'P');
    EXPECT_EQ(r.GetByte(true), 'A');
    // A B4 byte anywhere else is data.
    EXPECT_EQ(r.GetByte(true), 0xB4);
    EXPECT_EQ(r.GetByte(true), 'Q');
}

TEST(HpglStream, B4BlocksRepeatEvery32772Bytes)
{
    // Two spooler blocks: header, 32768 data bytes, header, data.
    QByteArray data = Pattern(32768 + 10);
    // The first header and its data take 4 + 32768 = 32772 bytes, so the second header stands
    // exactly there. The last 10 data bytes follow it and must join on without a gap.
    QByteArray file = QByteArray("\xB4\x02\x00\x80", 4) + data.left(32768) +
                      QByteArray("\xB4\x02\x00\x80", 4) + data.mid(32768);
    PlotRun run;
    HPGLRead& r = run.Open(file);
    r.m_bB4Framing = true;
    for (int i = 0; i < data.size(); ++i)
        ASSERT_EQ(r.GetByte(true), static_cast<BYTE>(data[i])) << i;
}

TEST(HpglStream, SkipSeparatorsStopsAtNumbersAndEscape)
{
    struct Case {
        QByteArray bytes;
        BYTE next;
    };
    const Case cases[] = {
        {" ,\t,5", '5'},
        {"\x1B%", 0x1B},
        {"\xA0 7", '7'},
    };
    for (const Case& c : cases) {
        PlotRun run;
        HPGLRead& r = run.Open(c.bytes);
        // Commas, tabs, spaces and the byte A0 are passed over. The byte that stops the skipping
        // is not consumed, so the next GetByte returns it.
        r.SkipSeparators();
        EXPECT_EQ(r.GetByte(), c.next);
    }
}

TEST(HpglStream, ProgressReportsStopAt99AndCancelAborts)
{
    qx::test::TempFolder dir;
    // Below 99 bytes the step is 0: every byte reports until 99 reports were made.
    {
        ProgressReader r;
        ASSERT_TRUE(r.OpenInput(dir.Write(QStringLiteral("small.plt"), QByteArray(150, ' '))));
        while (!r.IsEnded())
            r.GetByte();
        // The reports stop at 99 although the file has 150 bytes, so reading the rest adds none.
        ASSERT_EQ(r.steps.size(), 99u);
        EXPECT_EQ(r.steps.front(), 1);
        EXPECT_EQ(r.steps.back(), 99);
    }
    {
        ProgressReader r;
        r.cancelAt = 3;
        ASSERT_TRUE(r.OpenInput(dir.Write(QStringLiteral("big.plt"), QByteArray(9900, 'A'))));
        int fetched = 0;
        // The cap ends the loop if the cancel has no effect, since GetByte goes on returning bytes
        // past the end.
        while (!r.IsAborted() && fetched < 100000) {
            r.GetByte();
            ++fetched;
        }
        EXPECT_TRUE(r.IsAborted());
        // 9900 bytes make 99 steps of 100 bytes, so the third report, which cancels, comes with
        // byte 300. After that ';' is returned although there are still A bytes in the file.
        EXPECT_EQ(fetched, 300);
        EXPECT_EQ(r.GetByte(), ';');
    }
}
