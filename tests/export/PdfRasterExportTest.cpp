// The raster PDF writer: pages drawn by the raster device become one image each, in the file
// skeleton of the vector writer. qpdf, pdftoppm and xmllint judge the files.
#include "export/pdf/PdfRasterExport.h"
#include "ExportTestSupport.h"
#include "PdfTestSupport.h"
#include "app/Settings.h"
#include "platform/Format.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::test::ExpectQpdfCheckClean;

// Writes small PDFs through CPDFRasterExport into a temporary folder and judges them in two ways:
// by searching the raw bytes for exact object text, and by running qpdf, pdftoppm and xmllint on
// the result. A test changes theSettings first and then calls Write or WriteText, which build an
// exporter from those settings and take it through Begin, the pages and End. Render turns the
// first page back into pixels where the picture itself matters. Many expected strings hold fixed
// object numbers, so a change in the order in which the writer hands out numbers shows up in
// several tests at once.
class PdfRasterWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are the defaults for each test. At 72 dpi one pixel is one point, so a 90 x 60
        // raster gives a 90 x 60 point page and, rendered at 72 dpi, the same pixels again.
        theSettings.PdfCompression = 1;
        theSettings.PdfStandard = 0;
        // Neither may reach a raster page: it is always deflated and never keyed.
        theSettings.PdfG4Enable = 1;
        theSettings.TransparentRasterExport = 1;
        theSettings.RasterDpi = 72;
        theSettings.RasterBitsPerPixel = 24;
        qx::SetPrompt(&prompt);
    }
    // The registered prompt is a member of the fixture, so the pointer is taken back before that
    // member is destroyed.
    void TearDown() override { qx::SetPrompt(nullptr); }

    using Draw = std::function<void(CPDFRasterExport&)>;
    using Configure = std::function<void(CPDFRasterExport&)>;

    // Pages of width x height pixels, each drawn by draw; answers the first failure or End's.
    HRESULT Write(const QString& name, int width, int height, int pages, const Draw& draw,
                  const Configure& configure = {})
    {
        // The settings are read here, at each call, so a test has to change theSettings before it
        // calls Write.
        CPDFRasterExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
        // Password, permissions and encrypter path are set before Begin. An empty function tests
        // false, so the default argument skips this step.
        if (configure)
            configure(pdf);
        // The page count is given up front: the image objects are numbered after all page objects,
        // so the first image number depends on it (8 + 3 * pages, which is 11 for one page and 17
        // for three). A failure is returned unchanged, so callers can tell its code from the
        // E_FAIL of the later steps.
        const HRESULT begun = pdf.Begin(Path(name), 0, 0, width, height, pages);
        if (FAILED(begun))
            return begun;
        for (int p = 0; p < pages; ++p) {
            // Begin has already set the extent of the first page; each later page gets its own
            // before anything is drawn on it.
            if (p > 0 && FAILED(pdf.SetPageExtent(0, 0, width, height)))
                return E_FAIL;
            draw(pdf);
            // NewPage closes the page just drawn, so it is called after the last page too, before
            // End.
            if (FAILED(pdf.NewPage()))
                return E_FAIL;
        }
        return pdf.End();
    }
    std::string WriteText(
        int width, int height, int pages, const Draw& draw = [](CPDFRasterExport&) {})
    {
        // The same name is used at every call, so a second call in a test replaces the file of the
        // first. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(Write("out.pdf", width, height, pages, draw), S_OK);
        return qx::test::ReadFileBytes(Path("out.pdf"));
    }
    QString Path(const QString& name) const { return dir.path() + '/' + name; }

    // Page 1 rendered at the given resolution, in colour.
    QImage Render(const QString& file, int dpi)
    {
        const QString base = file + "-render";
        // With -singlefile pdftoppm renders the first page only and adds no page number to the
        // name, so the picture is found at base + ".ppm".
        const auto r = qx::RunProgram("pdftoppm", {"-r", QString::number(dpi), "-singlefile", file, base});
        EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        return QImage(base + ".ppm").convertToFormat(QImage::Format_RGB32);
    }

    static void BlackBar(CPDFRasterExport& p)
    {
        // A filled bar across the middle third of a 90 x 60 page.
        p.SetColor(0, 0, 0);
        // Rows 20 to 39 of 60 leave 20 rows free on either side, so the bar lands on itself when
        // the page is flipped and the checks do not depend on which way y runs.
        p.Rectangle(0, 20, 89, 39, 1);
    }

    // Initialised before SetUp changes anything. A setting that a new test changes has to be added
    // here, or its value would carry over into later tests.
    qx::test::SettingsRestore restore{&theSettings.PdfCompression,  &theSettings.PdfStandard,
                                      &theSettings.PdfG4Enable,     &theSettings.TransparentRasterExport,
                                      &theSettings.RasterDpi,       &theSettings.RasterBitsPerPixel,
                                      &theSettings.DocumentMemoryMB};
    qx::test::WarningPrompt prompt;
    QTemporaryDir dir;
};

// With three pages, each page takes three numbers (page, contents, length of the contents): 8 to
// 10, 11 to 13 and 14 to 16. The images follow in pairs of image and length: 17 and 18, 19 and 20,
// 21 and 22.
TEST_F(PdfRasterWriter, ThreePagesNumberTheirObjectsAfterTheSkeleton)
{
    const std::string pdf = WriteText(90, 60, 3, BlackBar);
    for (int k = 0; k < 3; ++k) {
        const int page = 8 + 3 * k, image = 17 + 2 * k;
        EXPECT_NE(
            pdf.find(qx::CFormat("\r\n%d 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/Resources <<\r\n"
                                 "/ProcSet 4 0 R\r\n/XObject <<\r\n/im0 %d 0 R\r\n>>\r\n>>\r\n",
                                 page, image)),
            std::string::npos)
            << k;
        EXPECT_NE(pdf.find(qx::CFormat("/Contents %d 0 R\r\n", page + 1)), std::string::npos) << k;
        EXPECT_NE(pdf.find(qx::CFormat("\r\n%d 0 obj\r\n<</Length %d 0 R\r\n", page + 1, page + 2)),
                  std::string::npos)
            << k;
        EXPECT_NE(pdf.find(qx::CFormat("\r\n%d 0 obj\r\n<<\r\n/Type /XObject\r\n", image)), std::string::npos)
            << k;
        EXPECT_NE(pdf.find(qx::CFormat("/Length %d 0 R\r\n>>\r\nstream\r\n", image + 1)), std::string::npos)
            << k;
    }
    EXPECT_NE(pdf.find("/Kids [8 0 R 11 0 R 14 0 R ]"), std::string::npos);
    // 22 objects and the free entry 0 make 23 entries.
    EXPECT_NE(pdf.find("xref\r\n0 23\r\n"), std::string::npos);
    EXPECT_EQ(pdf.find("null\r\nendobj"), std::string::npos);
    EXPECT_EQ(pdf.find("/UserUnit"), std::string::npos);
    EXPECT_EQ(pdf.find("/Group"), std::string::npos);
    ExpectQpdfCheckClean(Path("out.pdf"));
    // The xref offsets point at the objects they name.
    const auto xref = pdf.find("xref\r\n0 23\r\n") + 12 + 20;
    for (int n = 1; n < 23; ++n) {
        // The header "xref\r\n0 23\r\n" is 12 bytes long and each entry 20, so the start already
        // lies past entry 0. Object 3, for example, is read 40 bytes further on; the first ten
        // digits of an entry are the byte offset.
        const long long at = std::stoll(pdf.substr(xref + std::size_t(n - 1) * 20, 10));
        const std::string head = qx::CFormat("%d 0 obj\r\n", n);
        EXPECT_EQ(pdf.compare(std::size_t(at), head.size(), head), 0) << n;
    }
}

TEST_F(PdfRasterWriter, PageCoversTheExtentInPoints)
{
    theSettings.RasterDpi = 200;
    theSettings.RasterBitsPerPixel = 1;
    // Without compression the content stream stands in the file as plain text, so its operators
    // can be searched for below.
    theSettings.PdfCompression = 0;
    // The German locale writes a decimal comma, which would turn 612.00 into 612,00 and break the
    // PDF. A locale that cannot be set is passed over.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        const qx::test::ScopedLocale scoped(locale);
        if (!scoped.Active())
            continue;
        const std::string pdf = WriteText(1700, 2200, 1);
        EXPECT_NE(pdf.find("/Width 1700\r\n/Height 2200\r\n"), std::string::npos) << locale;
        // 1700 pixels at 200 dpi are 1700 / 200 * 72 = 612 points, and 2200 pixels are 792.
        EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]\r\n/CropBox [ 0 0 612 792 ]\r\n"), std::string::npos)
            << locale;
        // An image fills the unit square in PDF, so this matrix stretches it over the whole page.
        EXPECT_NE(pdf.find("q\r\n612.00 0 0 792.00 0.00 0.00 cm\r\n/im0 Do\r\nQ\r\n"), std::string::npos)
            << locale;
    }
}

// A palette holds three bytes per colour: 16 * 3 = 48 at 4 bits and 256 * 3 = 768 at 8 bits. The
// depths of 1 and 24 bits need none.
TEST_F(PdfRasterWriter, EveryDepthIsADeflatedImageShowingThePage)
{
    const struct {
        int bits;
        const char* colourSpace;
        const char* palette; // nullptr: no palette object (one page: image 11, its length 12)
    } cases[] = {
        {1, "/BitsPerComponent 1\r\n/ColorSpace /DeviceGray\r\n", nullptr},
        {4, "/BitsPerComponent 4\r\n/ColorSpace [ /Indexed /DeviceRGB 15 13 0 R ]\r\n",
         "13 0 obj\r\n<</Length 48>>\r\n"},
        {8, "/BitsPerComponent 8\r\n/ColorSpace [ /Indexed /DeviceRGB 255 13 0 R ]\r\n",
         "13 0 obj\r\n<</Length 768>>\r\n"},
        {24, "/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n", nullptr},
    };
    for (const auto& c : cases) {
        theSettings.RasterBitsPerPixel = c.bits;
        const std::string pdf = WriteText(90, 60, 1, BlackBar);
        EXPECT_NE(
            pdf.find("/Filter /FlateDecode\r\n/Width 90\r\n/Height 60\r\n" + std::string(c.colourSpace)),
            std::string::npos)
            << c.bits << pdf.substr(pdf.find("/Subtype /Image"), 160);
        // SetUp switches on both G4 and transparency, so these two checks show that neither
        // setting reaches the image.
        EXPECT_EQ(pdf.find("CCITTFax"), std::string::npos) << c.bits;
        EXPECT_EQ(pdf.find("/Mask"), std::string::npos) << c.bits;
        // With one page the numbers end at 12, so object 13 exists only if a palette was written.
        EXPECT_EQ(pdf.find("\r\n13 0 obj") != std::string::npos, c.palette != nullptr) << c.bits;
        if (c.palette) {
            EXPECT_NE(pdf.find(c.palette), std::string::npos) << c.bits;
        }
        ExpectQpdfCheckClean(Path("out.pdf"));
        // Black on white: a bar across the middle, paper above and below.
        const QImage page = Render(Path("out.pdf"), 72);
        ASSERT_EQ(page.size(), QSize(90, 60)) << c.bits;
        // The mask drops the alpha byte, which is 0xFF in an RGB32 pixel.
        EXPECT_EQ(page.pixel(45, 30) & 0xFFFFFF, 0x000000u) << c.bits;
        EXPECT_EQ(page.pixel(45, 5) & 0xFFFFFF, 0xFFFFFFu) << c.bits;
        EXPECT_EQ(page.pixel(45, 55) & 0xFFFFFF, 0xFFFFFFu) << c.bits;
    }
}

// Objects 9, 12 and 15 are the content streams of the three pages. With compression off, only
// object 9 goes without a filter.
TEST_F(PdfRasterWriter, OnlyTheFirstContentStreamFollowsTheCompressionSetting)
{
    theSettings.PdfCompression = 0;
    const std::string pdf = WriteText(90, 60, 3, BlackBar);
    EXPECT_NE(pdf.find("9 0 obj\r\n<</Length 10 0 R>>\r\nstream\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("12 0 obj\r\n<</Length 13 0 R\r\n/Filter [/FlateDecode]"), std::string::npos);
    EXPECT_NE(pdf.find("15 0 obj\r\n<</Length 16 0 R\r\n/Filter [/FlateDecode]"), std::string::npos);
    ExpectQpdfCheckClean(Path("out.pdf"));
}

TEST_F(PdfRasterWriter, PdfAMetadataAndProfileComeFirst)
{
    std::string pdf = WriteText(90, 60, 1);
    EXPECT_NE(pdf.find("6 0 obj\r\n<</Subject ()>>\r\nendobj\r\n"), std::string::npos);
    EXPECT_EQ(pdf.find("/Metadata"), std::string::npos);

    // Objects 6 and 7 now hold the metadata stream and the colour profile; without the standard,
    // object 6 is the Subject dictionary checked above.
    theSettings.PdfStandard = 1;
    pdf = WriteText(90, 60, 1);
    EXPECT_NE(pdf.find("/Metadata 6 0 R/OutputIntents"), std::string::npos);
    EXPECT_NE(pdf.find("/DestOutputProfile 7 0 R>>]\r\n/Pages 3 0 R\r\n/Outlines 2 0 R\r\n>>"),
              std::string::npos);
    EXPECT_NE(pdf.find("7 0 obj\r\n<</Filter/FlateDecode/Length "), std::string::npos);
    const std::string open = "6 0 obj\r\n<</Length ";
    const auto at = pdf.find(open);
    ASSERT_NE(at, std::string::npos);
    // The 8 skips "stream\r\n" itself, so only the XML between the stream keywords is cut out.
    const auto begin = pdf.find("stream\r\n", at) + 8;
    const auto end = pdf.find("\r\nendstream", begin);
    QFile xml(Path("xmp.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(pdf.data() + begin, qsizetype(end - begin));
    // Closed before xmllint runs, so that buffered data is on disk by then.
    xml.close();
    const auto lint = qx::RunProgram("xmllint", {"--noout", "--nonet", Path("xmp.xml")});
    EXPECT_EQ(lint.exitCode, 0) << lint.standardError.toStdString();
    ExpectQpdfCheckClean(Path("out.pdf"));
}

TEST_F(PdfRasterWriter, RowsWiderThanTheBufferAreWrittenWhole)
{
    // 30,000 pixels of 3 bytes: each row is larger than the content buffer.
    theSettings.RasterDpi = 200;
    ASSERT_EQ(Write("wide.pdf", 30000, 40, 1,
                    [](CPDFRasterExport& p) {
                        // The red lies in the last 100 pixels of each row, so a row cut short at
                        // the end of the buffer would lose it.
                        p.SetColor(255, 0, 0);
                        p.Rectangle(29900, 0, 29999, 39, 1);
                    }),
              S_OK);
    ExpectQpdfCheckClean(Path("wide.pdf"));
    const QImage page = Render(Path("wide.pdf"), 200);
    // The page box is in whole points, rounded up: the picture fills its lowest 40 rows.
    ASSERT_EQ(page.width(), 30000);
    ASSERT_GE(page.height(), 40);
    // 40 rows at 200 dpi are 14.4 points, rounded up to 15, which renders as about 42 rows.
    // Counting from the bottom keeps the sample inside the picture.
    const int y = page.height() - 20;
    EXPECT_EQ(page.pixel(29950, y) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(page.pixel(29850, y) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PdfRasterWriter, ProtectionIsHandedToTheEncrypter)
{
    const QString encrypter = QStringLiteral(QX_BIN_DIR "/vaVEDOrizivava");
    ASSERT_TRUE(QFile::exists(encrypter)) << "build the vaVEDOrizivava target";
    theSettings.PdfStandard = 1;
    ASSERT_EQ(Write("locked.pdf", 90, 60, 1, BlackBar,
                    [&](CPDFRasterExport& p) {
                        p.SetEncrypterPath(encrypter);
                        p.SetPassword(u"pw");
                        p.SetPermissions(1, 0, 0);
                    }),
              S_OK);
    const auto show = qx::RunProgram("qpdf", {"--show-encryption", "--password=pw", Path("locked.pdf")});
    const std::string report = show.standardOutput.toStdString();
    EXPECT_NE(report.find("print high resolution: allowed"), std::string::npos) << report;
    EXPECT_NE(report.find("modify other: not allowed"), std::string::npos) << report;
    ExpectQpdfCheckClean(Path("locked.pdf"), "pw");
    // The decrypted copy is written with its streams expanded, so the search for the PDF/A marker
    // below sees plain text.
    const auto plain = qx::RunProgram("qpdf", {"--password=pw", "--qdf", "--object-streams=disable",
                                               "--decrypt", Path("locked.pdf"), Path("open.pdf")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(qx::test::ReadFileBytes(Path("open.pdf")).find("pdfaid"), std::string::npos);
    // PDF/A was asked for together with protection: the marker is gone from the file, and the user
    // is told so by a single warning.
    EXPECT_EQ(prompt.warnings.size(), 1);

    // An encrypter that fails fails the document and leaves nothing.
    const QString script = Path("broken-encrypter");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its output before it fails, so the exit code has to count and the
        // finished copy has to be removed.
        f.write("#!/bin/sh\ncp \"$1\" \"$2\"\nexit 3\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Write("broken.pdf", 90, 60, 1, BlackBar,
                    [&](CPDFRasterExport& p) {
                        p.SetEncrypterPath(script);
                        p.SetPermissions(0, 1, 1);
                    }),
              E_FAIL);
    // The wildcards and the Hidden flag also catch temporary files named after the document; the
    // script's own name does not match.
    EXPECT_EQ(QDir(dir.path()).entryList({"*broken.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PdfRasterWriter, BeginRefusesWhatCannotBeDrawnAndLeavesNoFile)
{
    // A page raster may take what a document may.
    theSettings.DocumentMemoryMB = 1024;
    // The last case would need 200000 * 200000 * 3 bytes, about 120 GB at 24 bits, far beyond the
    // 1024 MB allowed.
    const struct {
        int dpi;
        double side;
        HRESULT expected;
    } cases[] = {
        {0, 100, E_FAIL},
        {-5, 100, E_FAIL},
        {200, 200000, E_OUTOFMEMORY},
    };
    for (const auto& c : cases) {
        theSettings.RasterDpi = c.dpi;
        CPDFRasterExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
        EXPECT_EQ(pdf.Begin(Path("refused.pdf"), 0, 0, c.side, c.side, 1), c.expected) << c.dpi;
        // The exporter is still alive here, so Begin itself must leave nothing behind rather than
        // rely on the destructor.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.dpi;
    }
}

} // namespace
