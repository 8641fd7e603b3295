// PNG pages through the raster kit: placement, depth, alpha on white, the budget, the probe.
#include "KitFixture.h"

#include "app/Settings.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "readers/raster/KitBackEnds.h"
#include "support/ImageCompare.h"
#include "support/RasterKitFiles.h"
#include "support/RecordingPrompt.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace qx::readers;
using qx::test::MakePng;
using qx::test::TempFolder;

namespace {

QByteArray SavePng(const QImage& img)
{
    QByteArray out;
    // The buffer writes straight into the array, so the array holds the file once the save is
    // done.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

// Calls the PNG back end directly for page 0, without probe or placement. The budget is passed on
// only as a pointer, so it has to outlive the call.
KitPage Decode(const QByteArray& file, qx::model::CMemoryBudget* budget = nullptr)
{
    KitLoadOptions options;
    options.budget = budget;
    return kPngBackEnd.loadPage({{}, qx::test::Bytes(file)}, 0, options);
}

} // namespace

TEST(PngReader, LoadsOnePageAtItsStatedResolutionDescribedAsInflate)
{
    struct Case {
        int dotsPerMeter; // 0: no pHYs
        // 11811 dots per metre are 299.9994 dpi, which must be reported as 300. Without a stated
        // resolution the page falls back to 72.
        int dpi;
        // Expected width in units of the 300-pixel picture: one inch at 300 dpi is 1016, and at 72
        // dpi 300 * 1016 / 72 is 4233.33, cut to 4233.
        int x2;
    };
    TempFolder dir;
    for (const Case c : {Case{11811, 300, 1016}, Case{0, 72, 4233}}) {
        QImage img = qx::test::Pattern(300, 150, 5);
        img.setDotsPerMeterX(c.dotsPerMeter);
        img.setDotsPerMeterY(c.dotsPerMeter);
        QByteArray file = SavePng(img);
        if (c.dotsPerMeter == 0) {
            // The search finds the chunk's type, which stands 4 bytes after its start, hence the
            // step back. The whole chunk is 4 + 4 + 9 + 4 = 21 bytes; leaving any of them would
            // break the chunk sequence.
            const qsizetype at = file.indexOf("pHYs");
            if (at > 0) // drop the chunk Qt writes anyway: length, type, 9 bytes, CRC
                file.remove(at - 4, 21);
        }
        const QString path = dir.Write("p.png", file);
        CZuvezed m;
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
        EXPECT_EQ(m.GetFormatName(), "PGN Raster");
        EXPECT_EQ(m.GetPageCount(), 1);
        EXPECT_EQ(m.GetResolution(), c.dpi);
        QString description;
        m.GetPageDescription(0, description);
        EXPECT_EQ(description, "Inflate");
        int x0, y0, x1, y1;
        m.GetPageExtents(0, x0, y0, x1, y1);
        EXPECT_EQ(x1 - x0, c.x2) << c.dpi;
        ASSERT_EQ(m.GetBitmapCount(), 1);
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(m.ExpandBitmap(0)),
                                          img.convertToFormat(QImage::Format_RGB32)));
    }
}

TEST(PngReader, DepthsMatchImageMagickOnWhite)
{
    if (!qx::test::HaveConvert())
        GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        const char* name;
        QStringList args; // convert arguments making the file from the pattern
        // The depth is checked besides the pixels because a page widened to 24 bits would look the
        // same and only cost more memory. 16-bit samples come down to 8 and 2-bit grey goes up to
        // 8.
        int bits;         // depth the page keeps
        int tolerance;
    };
    TempFolder dir;
    const QString source = dir.File("pattern.png");
    QImage pattern = qx::test::Pattern(37, 23, 6);
    // A soft alpha gradient over the picture's right half.
    QImage withAlpha = pattern.convertToFormat(QImage::Format_ARGB32);
    // Alpha rises by 13 a column, from 0 at column 18 to 234 at column 36, so the right half runs
    // from clear to nearly opaque and never gets fully opaque.
    for (int y = 0; y < 23; ++y)
        for (int x = 18; x < 37; ++x)
            withAlpha.setPixel(x, y, (withAlpha.pixel(x, y) & 0xFFFFFF) | (quint32((x - 18) * 13) << 24));
    ASSERT_TRUE(withAlpha.save(source));
    const Case cases[] = {
        {"bilevel", {"-alpha", "off", "-threshold", "50%", "-type", "bilevel"}, 1, 0},
        {"palette with transparency", {"-type", "PaletteAlpha", "PNG8:"}, 8, 1},
        {"grey 16 bits", {"-alpha", "off", "-colorspace", "gray", "-depth", "16"}, 8, 1},
        {"grey with alpha", {"-colorspace", "gray", "-type", "GrayscaleAlpha"}, 8, 1},
        {"colour 16 bits with alpha", {"-depth", "16", "PNG64:"}, 24, 1},
        {"interlaced colour", {"-alpha", "off", "-interlace", "PNG", "PNG24:"}, 24, 0},
        {"grey 2 bits", {"-alpha", "off", "-colorspace", "gray", "-depth", "2", "PNG8:"}, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{source};
        QString prefix;
        for (const QString& a : c.args) {
            // An argument ending in a colon is a format prefix, not an option. ImageMagick wants
            // it joined to the output name, as in PNG64: followed by the path, so it is held back
            // until the end.
            if (a.endsWith(':'))
                prefix = a;
            else
                args << a;
        }
        const QString made = dir.File(QStringLiteral("made.png"));
        ASSERT_TRUE(qx::test::Convert(args << prefix + made));
        QFile f(made);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const KitPage page = Decode(f.readAll());
        ASSERT_EQ(page.result, kKitOk) << page.reason.text.toStdString();
        EXPECT_EQ(page.dib.BitCount(), c.bits);
        const QImage expected = qx::test::MagickOnWhite(made, 37, 23);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(page.dib), expected, c.tolerance));
    }
}

TEST(PngReader, HostileAndShortFilesLeaveNoPage)
{
    // Ten bytes are exactly two rows of four grey pixels, each row with its leading filter byte.
    const QByteArray good = MakePng(4, 2, 8, 0, QByteArray(10, '\x40'));
    // The unchanged file has to decode first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_EQ(Decode(good).result, kKitOk);
    const QByteArray noSignature = QByteArray(good).replace(1, 1, "Q");
    // In turn: nothing at all, a file cut inside its header, a wrong signature, a width of zero,
    // and a width of 2^31, one more than PNG allows.
    for (const QByteArray& file : {QByteArray(), good.left(20), noSignature, MakePng(0, 2, 8, 0, {}),
                                   MakePng(0x80000000u, 1, 8, 0, {})}) {
        const KitPage page = Decode(file);
        EXPECT_LT(page.result, 0) << file.size();
        EXPECT_TRUE(page.dib.isNull());
    }
    // Rows the data do not reach: the page comes out with what arrived.
    const QByteArray cut = MakePng(4, 50, 8, 0, QByteArray(10, '\x40'));
    const KitPage partial = Decode(cut);
    // Fifty rows need 250 bytes and only 10 are there. The result is still success and the
    // shortage is told by the reason alone, so a caller who wants to know must look at both.
    EXPECT_EQ(partial.result, kKitOk);
    EXPECT_EQ(partial.reason.cause, qx::model::ReadFailure::Truncated);
}

TEST(PngReader, AColourPictureOverTheBudgetIsRefusedBeforeAllocating)
{
    // The settings are shared by the whole program, so the old limit is kept and put back at the
    // end for the tests that follow.
    const int old = theSettings.DocumentMemoryMB;
    theSettings.DocumentMemoryMB = 64;
    TempFolder dir;
    // 10000 x 10000 colour pixels (300 MB) declared; a few rows of data behind.
    const QString path = dir.Write("big.png", MakePng(10000, 10000, 8, 2, QByteArray(3 * 30001, '\0')));
    {
        // The inner block ends the prompt recorder and the model before the old limit is put back.
        qx::test::RecordingPrompt prompt;
        CZuvezed m;
        // The limit is taken from the settings at this moment, so this must come after the change
        // above and before the load.
        m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
        // The load itself succeeds; the user learns of the refusal from exactly one message, and
        // the page stays empty.
        EXPECT_EQ(prompt.texts.size(), 1u);
        EXPECT_EQ(m.GetBitmapCount(), 0);
        EXPECT_LE(m.Budget().GetUsed(), std::int64_t{64} << 20);
    }
    theSettings.DocumentMemoryMB = old;
}

TEST(PngReader, ProbeComparesTheSignatureBytesPresent)
{
    TempFolder dir;
    struct Case {
        QByteArray bytes;
        HRESULT expected;
    };
    // Only the bytes present are compared, so a file of three correct bytes passes while one wrong
    // byte among three fails. An empty file is refused, although it has no byte that differs.
    for (const Case& c :
         {Case{QByteArray("\x89PN", 3), S_OK}, Case{QByteArray(), E_FAIL},
          Case{QByteArray("\x89PNG\r\n\x1a\x0a rest", 13), S_OK}, Case{QByteArray("\x89PM", 3), E_FAIL}}) {
        EXPECT_EQ(IsPngLoadable(dir.Write("x", c.bytes)), c.expected) << c.bytes.size();
    }
    EXPECT_EQ(IsPngLoadable(dir.File("missing")), E_FAIL);
}

TEST(PngReader, ThePageProcedureHandsTheSinkOneBitmapAndEndsTheDocument)
{
    TempFolder dir;
    // 2000 pixels of one bit take 250 bytes, and the filter byte makes 251.
    const QString path = dir.Write("p.png", MakePng(2000, 1, 1, 0, QByteArray(251, '\0')));
    qx::test::RecordingSink sink;
    KitMember member{qx::model::FT_PNG, &kPngBackEnd, KitResolution::File, false, u"Inflate", true, true};
    int x = 0, y = 0;
    EXPECT_EQ(RunKitPage(member, sink, path, 0, {}, x, y), S_OK);
    // No resolution is stated, so 72 dpi holds: 2000 pixels give 28222 units and the single row
    // gives 14. The text also fixes the order of the calls: picture, description, end of document.
    EXPECT_EQ(sink.Text(), "Bitmap 0 0 28222 14 2000x1x1 13369376 0\n"
                           "SetPageDescription 0 \"Inflate\"\n"
                           "EndDocument");
    EXPECT_EQ(sink.resolutionX, 72);
    // A failed load reaches the sink with nothing.
    sink.Clear();
    // The sink was emptied first, so the check for no lines speaks of this failed run alone. Not
    // even the end of the document may be announced.
    EXPECT_EQ(RunKitPage(member, sink, dir.File("missing.png"), 0, {}, x, y), E_FAIL);
    EXPECT_TRUE(sink.Lines().empty());
}
