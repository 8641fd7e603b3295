// A conversion of a many-page PDF draws the next pages on the spare cores while one is written:
// the output cannot be told from the same run on one core, where every page is drawn in turn. The
// pages come out in order, each with its own pixels, at every depth of the raster output.
#include "support/FirstCore.h"
#include "support/MultiPagePdf.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

namespace {

using qx::test::TempFolder;

constexpr int kPages = 7;

// Page n: a frame, a filled box, a line and a triangle placed by n, and its number in text, so
// that no two pages draw alike.
std::string PageContent(int n)
{
    const std::string x = std::to_string(20 + 25 * n), end = std::to_string(160 + 12 * n);
    return "1 w 0 0 0 RG 5 5 290 190 re S\n0.2 0.4 0.8 rg " + x +
           " 120 40 30 re f\n2 w 0.8 0 0 RG 150 60 m " + end + " 60 l S\n" + std::to_string(200 - 4 * n) +
           " 70 m 250 " + std::to_string(40 + 9 * n) + " l 220 150 l h S\n0 g BT /F1 14 Tf 30 40 Td (Sheet " +
           std::to_string(n + 1) + ") Tj ET\n";
}

QByteArray ManyPagePdf()
{
    std::vector<std::string> contents;
    for (int p = 0; p < kPages; ++p)
        contents.push_back(PageContent(p));
    return QByteArray::fromStdString(qx::test::MultiPagePdf(contents, "0 0 300 200"));
}

// Every page of a TIFF file as its rows, top to bottom.
std::vector<QByteArray> TiffPages(const QString& path)
{
    std::vector<QByteArray> pages;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return pages;
    do {
        uint32_t height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        const tmsize_t row = TIFFScanlineSize(tif);
        QByteArray page(qsizetype(row) * qsizetype(height), '\0');
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tif, page.data() + qsizetype(y) * row, y) < 0)
                page.clear();
        pages.push_back(page);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

class PdfPagesAhead : public ::testing::Test {
protected:
    TempFolder work, profile;

    // The PDF to a TIFF at the depth given, on one core or on every core the test may use; the
    // exit status.
    int Convert(int bits, const QString& output, bool oneCore)
    {
        {
            QSettings stored(profile.File(QStringLiteral("Quorvex.ini")), QSettings::IniFormat);
            stored.setValue(QStringLiteral("Export/RasterDPI"), 100);
            stored.setValue(QStringLiteral("Export/RasterBitsPerPixel"), bits);
            stored.setValue(QStringLiteral("Import/pdfdpi"), 100);
        }
        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        if (oneCore)
            process.setChildProcessModifier(qx::test::KeepToFirstAllowedCore);
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"),
                      {QStringLiteral("-c"), QStringLiteral("TIF"), QStringLiteral("sheets.pdf"), output});
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

TEST_F(PdfPagesAhead, PagesDrawnAtOnceComeOutInOrderAsOneAtATime)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one core: no page is drawn ahead";
    work.Write(QStringLiteral("sheets.pdf"), ManyPagePdf());
    for (const int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        const QString one = QStringLiteral("one%1.tif").arg(bits),
                      all = QStringLiteral("all%1.tif").arg(bits);
        ASSERT_EQ(Convert(bits, one, true), 0);
        ASSERT_EQ(Convert(bits, all, false), 0);
        QFile a(work.File(one)), b(work.File(all));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << "the output differs from the one-core run";
        // Each page is its own: a page drawn ahead and handed out of turn would repeat or swap.
        const std::vector<QByteArray> pages = TiffPages(work.File(all));
        ASSERT_EQ(pages.size(), std::size_t(kPages));
        for (int p = 1; p < kPages; ++p) {
            EXPECT_FALSE(pages[std::size_t(p)].isEmpty());
            EXPECT_NE(pages[std::size_t(p)], pages[std::size_t(p - 1)]) << "page " << p + 1;
        }
    }
}

} // namespace
