// The analysis and page-information reports: exact bytes, whatever the locale.
#include "convert/DocumentLogs.h"

#include "export/ExportTestSupport.h"
#include "model/Zuvezed.h"
#include "readers/FileLoad.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

namespace {

// One page 420 x 297 mm drawn with the given pens.
void A3Plot(CZuvezed& m, std::initializer_list<int> pens)
{
    // The reports reckon with 40 units to the millimetre, and a size is the highest coordinate
    // plus 1: (16799 + 1) / 40 = 420 and (11879 + 1) / 40 = 297.
    m.SetFileType(1);
    for (int pen : pens) {
        m.SelectPen(pen);
        m.Line(0, 0, 16799, 11879);
    }
    if (pens.size() == 0)
        m.Line(0, 0, 16799, 11879);
    m.EndDocument();
}

// The numbers are compared as literal text with a decimal point, so a report that followed the
// German locale would fail with "420,0000".
TEST(AnalysisLog, ExtentsPagesAndPensInAnyLocale)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    // The pens are used in the order 2, 1, and the report lists them as 1 2, so the order is by
    // number and not by first use.
    A3Plot(m, {2, 1});
    const QString path = dir.File(QStringLiteral("b.log"));
    // Both turns write to the same path. The second report must replace the first, since anything
    // appended would break the exact comparison.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        qx::test::ScopedLocale scoped(locale);
        ASSERT_TRUE(qx::convert::WriteAnalysisLog(path, m, 16800, 11880, 1));
        EXPECT_EQ(qx::test::ReadFileBytes(path),
                  "Extents : 420.0000\t297.0000\r\nPages   : 1\r\nPens    : 1 2 \r\n");
    }
}

// The extents are those passed in, 1016 / 40 = 25.4 and 2032 / 40 = 50.8, and do not come from the
// drawing, which is empty. The pen line keeps its label and the space after it, so a reader of the
// report finds the same three lines for any drawing.
TEST(AnalysisLog, NoPenItemsLeavesThePenLineEmpty)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    m.SetFileType(1);
    m.EndDocument();
    const QString path = dir.File(QStringLiteral("e.log"));
    ASSERT_TRUE(qx::convert::WriteAnalysisLog(path, m, 1016, 2032, 1));
    EXPECT_EQ(qx::test::ReadFileBytes(path), "Extents : 25.4000\t50.8000\r\nPages   : 1\r\nPens    : \r\n");
}

TEST(PageInfoLog, RasterFilesCarryDepthAndResolutionPerPage)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    // With type 5 the report has the depth and resolution lines, which the type 1 of A3Plot does
    // not get.
    m.SetFileType(5);
    // Resolution and depth are set once, before the first page, and hold for both pages of the
    // report.
    m.SetResolution(300, 300);
    m.SetBitsPerPixel(24);
    // Reaches 1015 x 2031, so the size is 1016 x 2032 units, or 25.4 x 50.8 mm. The second page
    // has the sides exchanged, which shows that each page reports its own size.
    m.Line(0, 0, 1015, 2031);
    m.NewPage();
    m.Line(0, 0, 2031, 1015);
    m.EndDocument();
    const QString path = dir.File(QStringLiteral("t.log"));
    qx::test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(qx::convert::WritePageInfoLog(path, m, 2));
    EXPECT_EQ(
        qx::test::ReadFileBytes(path),
        "[common]\r\npages=2\r\nunits=mm\r\n\r\n"
        "[page_1]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=25.4000\r\nHeight_input=50.8000\r\n\r\n"
        "[page_2]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=50.8000\r\nHeight_input=25.4000\r\n\r\n");
}

// What WriteTiff needs to know of one page. Samples times bits is the depth the report should
// give, so 3 samples of 8 bits make 24.
struct TiffPage {
    int width;
    int height;
    int samples; // 3: RGB, 1: grey or bilevel
    int bits;    // per sample
};

// A TIFF of white pages at the given resolution; bilevel pages are Group 4 coded.
bool WriteTiff(const QString& path, std::initializer_list<TiffPage> pages, double dpi)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    // Once a row or directory has failed, ok stays false and the remaining writes are skipped, but
    // the file is still closed at the end.
    bool ok = true;
    for (const TiffPage& p : pages) {
        // libtiff starts an empty directory after each TIFFWriteDirectory, so all the tags are set
        // again for every page.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        // Group 4 codes bilevel images only, so pages with more bits per sample are stored
        // uncompressed.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, p.bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
        // The whole page is one strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // One row, rounded up to whole bytes: 600 pixels of 3 samples of 8 bits take 1800 bytes,
        // 64 bilevel pixels take 8. All bits set is white both for RGB and for grey where the
        // lowest value is black.
        std::vector<unsigned char> row((p.width * p.samples * p.bits + 7) / 8, 0xFF);
        for (int y = 0; ok && y < p.height; ++y)
            ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
        // Ends the page. Without it the next turn of the loop would set its tags on the same
        // directory.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// The report needs the size of every page, but a page of a TIFF is read only when it is wanted.
// The test checks that the log gets the size without reading the page, and that reading it later
// does not change the answer.
TEST(PageInfoLog, TiffPagesCarryTheirDepthAndTheirOwnSizeUnread)
{
    qx::test::TempFolder dir;
    const QString tiff = dir.File(QStringLiteral("two.tif"));
    // 2 x 1 inches and 1 x 3 inches at 300 dpi.
    ASSERT_TRUE(WriteTiff(tiff, {{600, 300, 3, 8}, {300, 900, 3, 8}}, 300));
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(tiff, 0, &m, 0), S_OK);
    ASSERT_EQ(m.GetPageCount(), 2);
    int width = 0, height = 0;
    // A size of 0 marks a page that has not been read yet. The same call after the log is written
    // shows that it is still unread.
    ASSERT_EQ(m.GetPageSize(1, width, height), 0) << "the second page is read when first shown";
    const QString path = dir.File(QStringLiteral("two.log"));
    // 600 pixels at 300 dpi are 2 inches, or 2032 units. The highest coordinate is 2032 and the
    // size one more, 2033 / 40 = 50.8250 and not 50.8. In the same way 300 pixels give 1017 / 40 =
    // 25.4250, and 900 give 3049 / 40 = 76.2250.
    const std::string expected =
        "[common]\r\npages=2\r\nunits=mm\r\n\r\n"
        "[page_1]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=50.8250\r\nHeight_input=25.4250\r\n\r\n"
        "[page_2]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=25.4250\r\nHeight_input=76.2250\r\n\r\n";
    ASSERT_TRUE(qx::convert::WritePageInfoLog(path, m, 2));
    EXPECT_EQ(qx::test::ReadFileBytes(path), expected);
    EXPECT_EQ(m.GetPageSize(1, width, height), 0) << "the log read no page";

    // Once read, the page has the size the log gave it.
    int loadedNow = 0;
    // Pages are counted from 0, so this is the second one. loadedNow says that this call did the
    // reading, which confirms that nothing had read the page before.
    ASSERT_EQ(m.LoadPage(1, loadedNow), S_OK);
    ASSERT_EQ(loadedNow, 1);
    ASSERT_TRUE(qx::convert::WritePageInfoLog(path, m, 2));
    EXPECT_EQ(qx::test::ReadFileBytes(path), expected);
}

// The depth is samples times bits per sample: 1 * 1, 1 * 8 and 3 * 8. The line end is part of the
// searched text, so a longer number beginning with the same digits does not match.
TEST(PageInfoLog, TiffDepthIsTheFirstPagesBitsPerPixel)
{
    const struct {
        TiffPage page;
        const char* line;
    } cases[] = {{{64, 32, 1, 1}, "BitsPerPixel=1\r\n"},
                 {{64, 32, 1, 8}, "BitsPerPixel=8\r\n"},
                 {{64, 32, 3, 8}, "BitsPerPixel=24\r\n"}};
    qx::test::TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString tiff = dir.File(QStringLiteral("d.tif"));
        ASSERT_TRUE(WriteTiff(tiff, {c.page}, 200));
        // A new model for each file, so that no depth is left over from the one before.
        CZuvezed m;
        ASSERT_EQ(qx::model::LoadDrawingFile(tiff, 0, &m, 0), S_OK);
        const QString path = dir.File(QStringLiteral("d.log"));
        ASSERT_TRUE(qx::convert::WritePageInfoLog(path, m, m.GetPageCount()));
        EXPECT_NE(qx::test::ReadFileBytes(path).find(c.line), std::string::npos)
            << qx::test::ReadFileBytes(path);
    }
}

// A plot has neither depth nor resolution, so both lines are left out and not written with a 0.
TEST(PageInfoLog, PlotsHaveNoRasterLines)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    A3Plot(m, {1});
    const QString path = dir.File(QStringLiteral("p.log"));
    ASSERT_TRUE(qx::convert::WritePageInfoLog(path, m, 1));
    EXPECT_EQ(
        qx::test::ReadFileBytes(path),
        "[common]\r\npages=1\r\nunits=mm\r\n\r\n[page_1]\r\nWidth_input=420.0000\r\nHeight_input=297.0000\r\n\r\n");
}

// The folder "none" is never made. Both reports must return false, which is the caller's only sign
// of the failure.
TEST(DocumentLogs, AReportInAMissingFolderIsNotWritten)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    A3Plot(m, {1});
    const QString path = dir.File(QStringLiteral("none/b.log"));
    EXPECT_FALSE(qx::convert::WriteAnalysisLog(path, m, 16800, 11880, 1));
    EXPECT_FALSE(qx::convert::WritePageInfoLog(path, m, 1));
    EXPECT_FALSE(QFile::exists(path));
}

// Only a dot after the last slash begins an extension, so the one in "/a.d/b" is left alone and
// .log is added. Of several extensions only the last is replaced: b.c.plt becomes b.c.log.
TEST(DocumentLogs, ReportNameReplacesTheFileNamesExtension)
{
    const std::pair<const char*, const char*> cases[] = {{"/a/b.plt", "/a/b.log"},
                                                         {"/a/b", "/a/b.log"},
                                                         {"/a.d/b", "/a.d/b.log"},
                                                         {"/a/b.c.plt", "/a/b.c.log"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qx::convert::ReportPathFor(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
