// Scanned bilevel sheets converted to TIFF at their own resolution through the built program, as a
// user converts them: every pixel comes out as it went in, at every size. The sheets are made by
// ImageMagick (the largest by libtiff) and both files are decoded by libtiff, so neither side is
// judged by our own code.
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Bilevel {
    std::uint32_t width = 0, height = 0;
    float xResolution = 0;
    // Rows of (width + 7) / 8 bytes, 1 for black, bits past the width cleared.
    std::vector<std::uint8_t> ink;
};

// The first directory of a 1-bit TIFF; width 0 when it is not one.
Bilevel ReadBilevel(const QString& path)
{
    Bilevel b;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return b;
    std::uint16_t bits = 0, samples = 0, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &b.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &b.height);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &b.xResolution);
    const std::size_t rowBytes = (std::size_t(b.width) + 7) / 8;
    if (bits != 1 || samples != 1 || rowBytes == 0 || std::size_t(TIFFScanlineSize(tif)) != rowBytes) {
        TIFFClose(tif);
        return {};
    }
    const std::uint8_t blackIs = photometric == PHOTOMETRIC_MINISWHITE ? 0x00 : 0xFF;
    const std::uint8_t lastMask = std::uint8_t(0xFF << ((8 - b.width % 8) % 8));
    b.ink.resize(rowBytes * b.height);
    for (std::uint32_t y = 0; y < b.height; ++y) {
        std::uint8_t* row = b.ink.data() + rowBytes * y;
        if (TIFFReadScanline(tif, row, y, 0) != 1) {
            TIFFClose(tif);
            return {};
        }
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] ^= blackIs;
        row[rowBytes - 1] &= lastMask;
    }
    TIFFClose(tif);
    return b;
}

// A sheet of the tile repeated, Group 4 coded by libtiff at 400 dpi: for sizes past what
// ImageMagick's default resource policy lets it hold in memory.
bool WriteTiled(const QString& path, std::uint32_t width, std::uint32_t height, const Bilevel& tile)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 400.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 400.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const std::size_t tileBytes = (std::size_t(tile.width) + 7) / 8;
    std::vector<std::uint8_t> row((std::size_t(width) + 7) / 8);
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const std::uint8_t* t = tile.ink.data() + tileBytes * (y % tile.height);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t tx = x % tile.width;
            if (t[tx / 8] & (0x80 >> (tx % 8)))
                row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Rows that differ, so that a failure says where the picture moved.
int DifferingRows(const Bilevel& a, const Bilevel& b)
{
    const std::size_t rowBytes = (std::size_t(a.width) + 7) / 8;
    int rows = 0;
    for (std::uint32_t y = 0; y < a.height; ++y)
        rows += !std::equal(a.ink.begin() + rowBytes * y, a.ink.begin() + rowBytes * (y + 1),
                            b.ink.begin() + rowBytes * y);
    return rows;
}

TEST(BilevelTiff, ConvertedAtItsOwnResolutionKeepsEveryPixel)
{
    if (!qx::test::HaveTools({"convert"}))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Sizes whose width in plotter units is a whole number of pixels again (4000 x 3000, A0) and
    // sizes where it is not; a tile of a circle and a diagonal that no pixel shift leaves alone.
    // ImageMagick makes the sheets it can hold; A0 is the same tile laid by libtiff.
    struct Case {
        int width, height;
        bool imageMagick;
    } const cases[] = {{640, 480, true}, {3307, 2339, true}, {4000, 3000, true}, {13244, 18724, false}};
    qx::test::TempFolder work, profile;
    QFile ini(profile.File("Quorvex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Export]\nRasterDPI=400\nRasterBitsPerPixel=1\n");
    ini.close();
    qx::test::RunTool("convert", {"-size", "97x61", "xc:white", "+antialias", "-fill", "black", "-draw",
                                  "circle 48,30 48,9", "-draw", "line 0,0 96,60", "-monochrome", "-compress",
                                  "Group4", work.File("tile.tif")});
    const Bilevel tile = ReadBilevel(work.File("tile.tif"));
    ASSERT_EQ(tile.width, 97u);
    for (const Case& c : cases) {
        const QString size = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        const QString in = work.File("in.tif"), out = work.File("out.tif");
        QFile::remove(out);
        if (c.imageMagick)
            qx::test::RunTool("convert",
                              {"-size", size, "tile:" + work.File("tile.tif"), "-monochrome", "-density",
                               "400", "-units", "PixelsPerInch", "-compress", "Group4", in});
        else
            ASSERT_TRUE(WriteTiled(in, std::uint32_t(c.width), std::uint32_t(c.height), tile));
        const Bilevel sheet = ReadBilevel(in);
        ASSERT_EQ(sheet.width, std::uint32_t(c.width)) << size.toStdString();

        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "TIF", in, out});
        ASSERT_TRUE(process.waitForFinished(600000)) << size.toStdString();
        ASSERT_EQ(process.exitCode(), 0)
            << size.toStdString() << process.readAllStandardError().toStdString();

        const Bilevel converted = ReadBilevel(out);
        ASSERT_EQ(converted.width, sheet.width) << size.toStdString();
        ASSERT_EQ(converted.height, sheet.height) << size.toStdString();
        EXPECT_EQ(converted.xResolution, 400.0f) << size.toStdString();
        EXPECT_EQ(DifferingRows(sheet, converted), 0) << size.toStdString();
    }
}

// A scanned sheet converted at its own resolution to the deeper TIFFs is the same black and white
// picture, read back through the file's own colour map or samples.
TEST(BilevelTiff, ConvertedToDeeperPagesKeepsEveryPixel)
{
    if (!qx::test::HaveTools({"convert"}))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    qx::test::TempFolder work, profile;
    // A width that ends inside a byte of the sheet's bits.
    const QString in = work.File("in.tif");
    qx::test::RunTool("convert", {"-size",         "1203x157",
                                  "xc:white",      "+antialias",
                                  "-fill",         "black",
                                  "-draw",         "circle 600,78 600,10",
                                  "-draw",         "line 0,0 1202,156",
                                  "-draw",         "rectangle 1195,0 1202,40",
                                  "-monochrome",   "-density",
                                  "400",           "-units",
                                  "PixelsPerInch", "-compress",
                                  "Group4",        in});
    const Bilevel sheet = ReadBilevel(in);
    ASSERT_EQ(sheet.width, 1203u);
    const std::size_t rowBytes = (std::size_t(sheet.width) + 7) / 8;
    for (const int bits : {4, 8, 24}) {
        QFile ini(profile.File("Quorvex.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Export]\nRasterDPI=400\nRasterBitsPerPixel=" + QByteArray::number(bits) + "\n");
        ini.close();
        const QString out = work.File(QStringLiteral("out%1.tif").arg(bits));
        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "TIF", in, out});
        ASSERT_TRUE(process.waitForFinished(600000)) << bits;
        ASSERT_EQ(process.exitCode(), 0) << bits << process.readAllStandardError().toStdString();

        TIFF* tif = TIFFOpen(QFile::encodeName(out).constData(), "r");
        ASSERT_NE(tif, nullptr) << bits;
        std::uint32_t width = 0, height = 0;
        std::uint16_t depth = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &depth);
        EXPECT_EQ(depth, bits == 24 ? 8 : bits);
        ASSERT_EQ(width, sheet.width) << bits;
        ASSERT_EQ(height, sheet.height) << bits;
        std::vector<std::uint32_t> rgba(std::size_t(width) * height);
        const int read = TIFFReadRGBAImageOriented(tif, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0);
        TIFFClose(tif);
        ASSERT_EQ(read, 1) << bits;
        int wrong = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const bool ink = sheet.ink[rowBytes * y + x / 8] & (0x80 >> (x % 8));
                const std::uint32_t p = rgba[std::size_t(y) * width + x];
                const std::uint32_t expected = ink ? 0 : 0xFFFFFF;
                wrong += (p & 0xFFFFFF) != expected;
            }
        EXPECT_EQ(wrong, 0) << bits;
    }
}

} // namespace
