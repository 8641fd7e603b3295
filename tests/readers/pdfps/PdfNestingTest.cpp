// The graphics-state nesting the PDF reader measures before it hands a file to the rasteriser:
// `q` operators count in content, plain or deflated, never in strings, comments, inline images or
// image streams; a file past the limit is refused with a message naming it.
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "readers/pdfps/PdfNesting.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Compresses to a zlib stream, the form a /FlateDecode stream holds, so the result can go straight
// into Pdf().
QByteArray Deflate(const QByteArray& data)
{
    // `size` goes in as the room available and comes back as the length written. compressBound
    // gives the worst case, so compress2 cannot run out of room, and the buffer is then cut to the
    // real length.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

// A one-page PDF whose content stream holds `content` under `dictionary` entries.
QByteArray Pdf(const QByteArray& content, const QByteArray& dictionary = {})
{
    // The order matters: the object at index i is written as object i + 1, and the references "2 0
    // R", "3 0 R" and "4 0 R" rely on it. /Length is the size of `content` as passed in, so for
    // deflated content it is the compressed size; the line end before "endstream" is not counted.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + dictionary + " >>\nstream\n" + content +
            "\nendstream",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 4; ++i) {
        // Taken before the object is appended, so it is the position of its "N 0 obj" line, which
        // the xref table must give.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // "0 5" announces the free entry 0 and the four objects. Each entry must be exactly 20 bytes:
    // ten digits of offset, then " 00000 n " and the line end.
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    return out + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// The reader gets a view of the bytes, not a copy, so `file` must outlive the call.
int Depth(const QByteArray& file)
{
    return qx::readers::PdfNestingDepth(
        {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())});
}

} // namespace

TEST(PdfNesting, CountsTheDeepestSaveInContentOnly)
{
    // 300 levels must stay above kMaxPdfNesting: the deflated case below expects the count to stop
    // at the limit plus one.
    const QByteArray deep = QByteArray("q ").repeated(300);
    struct Case {
        const char* name;
        QByteArray file;
        int depth;
    };
    // In "Q Q Q q Q" the count stays at 0 until the one `q`, giving 1; letting it go negative
    // would hide that save. In the strings case the escaped parenthesis does not close the string
    // and the inner pair nests, <71> is the letter q in hex, and the comment ends at the line end,
    // so only the first `q` counts.
    const Case cases[] = {
        {"balanced", Pdf("q q 0 0 m 1 1 l S Q q Q Q"), 2},
        {"restores below zero do not go negative", Pdf("Q Q Q q Q"), 1},
        {"operators run together with delimiters", Pdf("q[1 2]0 d q/GS1 gs Q Q"), 2},
        {"strings, hex strings and comments", Pdf("q (q q \\) q (q)) <71> % q q q\nQ"), 1},
        {"inline image data", Pdf("q BI /W 1 /H 1 ID q q q q EI Q"), 1},
        {"deflated content", Pdf(Deflate("q q q Q Q Q"), " /Filter /FlateDecode"), 3},
        {"deep deflated content stops past the limit", Pdf(Deflate(deep), " /Filter /FlateDecode"),
         qx::readers::kMaxPdfNesting + 1},
        {"image streams are not read", Pdf(deep, " /Subtype /Image /Width 1 /Height 1"), 0},
        {"streams of other encodings are not read", Pdf(deep, " /Filter /ASCIIHexDecode"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Depth(c.file), c.depth);
    }
}

TEST(PdfNesting, AFilePastTheLimitIsRefusedWithAMessageNamingIt)
{
    qx::test::TempFolder dir;
    // The content inflates to about 200 kB, far below the size limit that the PdfCost tests
    // exercise, so the nesting is what gets this file refused.
    const QString path = dir.Write(
        QStringLiteral("deep.pdf"),
        Pdf(Deflate("0 0 m 100 100 l " + QByteArray("q ").repeated(100000) + "S"), " /Filter /FlateDecode"));
    // The prompt is not passed to the loader, so it has to exist before the load to record the
    // message.
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    qx::model::LoadDrawingFile(path, 0, &model, 0);
    // Stops the test here when there is no message, since the next check reads texts[0].
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QString::number(qx::readers::kMaxPdfNesting)))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(model.GetBitmapCount(), 0);
}

TEST(PdfCost, CountsWhatStreamsExpandToAndThePixelsPicturesDeclare)
{
    const auto scan = [](const QByteArray& file, std::uint64_t maxExpanded) {
        return qx::readers::ScanPdfCost(
            {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())},
            maxExpanded);
    };
    // 1 MiB of one repeated byte deflates to a tiny fraction of its size, so the expected counts
    // can only come from inflating.
    const QByteArray spaces(1 << 20, ' ');
    struct Case {
        const char* name;
        QByteArray file;
        std::uint64_t maxExpanded;
        std::uint64_t expanded;
        std::uint64_t pixels;
    };
    // The plain content is 13 bytes and its line end makes 14. The large picture declares 60000 *
    // 50000 = 3000000000 pixels, more than a signed 32-bit integer holds, so the product must be
    // formed in 64 bits. In the last case 7 * 3 = 21; taking /Widths for /Width would give 9 * 3 =
    // 27.
    const Case cases[] = {
        // The line end before "endstream" is read with the stream.
        {"plain content counts its bytes", Pdf("0 0 m 1 1 l S"), 1000, 14, 0},
        {"deflated content counts what it inflates to", Pdf(Deflate(spaces), " /Filter /FlateDecode"),
         std::uint64_t{4} << 20, std::uint64_t{1} << 20, 0},
        // The scan stops a byte past the limit: the rest is never inflated.
        {"inflating stops just past the limit", Pdf(Deflate(spaces), " /Filter /FlateDecode"), 4096, 4097, 0},
        {"a picture counts its declared pixels, not its bytes",
         Pdf("xx", " /Subtype /Image /Width 60000 /Height 50000"), 1000, 0, std::uint64_t{3000000000}},
        {"names that only begin like the keys are not the keys",
         Pdf("xx", " /Subtype /Image /Widths 9 /Width 7 /Height 3"), 1000, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qx::readers::PDFCOST cost = scan(c.file, c.maxExpanded);
        EXPECT_EQ(cost.expandedBytes, c.expanded);
        EXPECT_EQ(cost.imagePixels, c.pixels);
    }
}

TEST(PdfCost, ContentExpandingPastTheLimitOrPicturesPastTheWorkAreRefusedNamingTheLimit)
{
    qx::test::TempFolder dir;
    struct Case {
        const char* name;
        QByteArray file;
        const char* word;
    };
    // 64 MiB of spaces inflate past the 16 MiB a small compressed file may expand to.
    const QByteArray bomb = Deflate(QByteArray(1 << 20, ' ').repeated(64));
    // `word` is the part of the message that tells the two refusals apart: the size the content
    // expands to, or the work its pictures declare.
    const Case cases[] = {
        {"content bomb", Pdf(bomb, " /Filter /FlateDecode"), "expands"},
        {"picture declaring 3 billion pixels", Pdf("xx", " /Subtype /Image /Width 60000 /Height 50000"),
         "WorkPerInputByte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file but gets a new prompt and model, so a message from
        // one case cannot satisfy the next.
        const QString path = dir.Write(QStringLiteral("cost.pdf"), c.file);
        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        qx::model::LoadDrawingFile(path, 0, &model, 0);
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_TRUE(prompt.texts[0].contains(QLatin1String(c.word))) << prompt.texts[0].toStdString();
        EXPECT_EQ(model.GetBitmapCount(), 0);
    }
}
