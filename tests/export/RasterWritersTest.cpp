// The raster file writers: BMP, PCX, CALS, PNG, JPEG and TIFF files as their readers and the
// outside tools (libtiff and its tools, pngcheck, ImageMagick) see them.
#include "ExportTestSupport.h"
#include "RasterTestSupport.h"
#include "app/Settings.h"
#include "export/raster/BMPExport.h"
#include "export/raster/CalsExport.h"
#include "export/raster/JPEGExport.h"
#include "export/raster/PCXExport.h"
#include "export/raster/PNGExport.h"
#include "export/raster/TiffExport.h"
#include "platform/PackedDib.h"
#include "platform/Process.h"
#include "codec/G4Decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using qx::test::ReadFileBytes;

// The fixture behind the tests that write files. theSettings is shared by the whole test process,
// so a test that changes a setting needs that setting's address in the restore list, or the change
// would leak into the tests run after it.
class RasterWriters : public ::testing::Test {
protected:
    qx::test::SettingsRestore restore{&theSettings.RasterBitsPerPixel,  &theSettings.RasterDpi,
                                      &theSettings.InvertRaster,        &theSettings.IntelTiff,
                                      &theSettings.TiffMonoCompression, &theSettings.TiffColorCompression,
                                      &theSettings.JpegQuality};
    // GoogleTest builds a new fixture for each test, so each test has its own folder, removed with
    // its contents when the fixture goes. File names therefore need to differ only within one
    // test.
    QTemporaryDir dir;

    // Joins the names without creating or checking anything, which lets a test name a folder that
    // isn't there.
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// A black frame, a red diagonal and a blue block: enough for every depth to show something.
void DrawSample(CExport& dev, double w, double h)
{
    dev.SetColor(0, 0, 0);
    // The last argument picks outline (0) or filled (1). The frame starts two pixels in, so row 1
    // stays paper; the tests probe column 2 for black and row 1 for white.
    dev.Rectangle(2, 2, w - 3, h - 3, 0);
    dev.SetColor(255, 0, 0);
    dev.Line(5, 5, w - 6, h - 6);
    dev.SetColor(0, 0, 255);
    // Drawn last, so it covers the diagonal where they overlap. On a page 80 wide it spans columns
    // 40 to 60, which is why the colour checks look at column 20, left of the block.
    dev.Rectangle(w / 2, h / 4, w * 3 / 4, h / 2, 1);
}

// Begins, draws, pages and ends one device; answers End's result.
HRESULT WriteFile(CExport& dev, const QString& path, double w, double h,
                  const std::function<void(CExport&)>& draw = {})
{
    // A failed Begin is answered at once: nothing is drawn and End isn't called on a device that
    // did not open its file.
    const HRESULT begun = dev.Begin(path, 0, 0, w, h, 1);
    if (FAILED(begun))
        return begun;
    // Without a drawing function the page stays blank paper, which the negative and byte order
    // tests rely on. Calling an empty std::function would throw.
    if (draw)
        draw(dev);
    // On a multi-page device NewPage completes the page just drawn, the last one included, so it
    // has to come between the drawing and End.
    if (dev.IsMultiPage())
        dev.NewPage();
    return dev.End();
}

// Whether a column of a picture holds a colour somewhere (the diagonal of the sample crosses
// every column).
bool ColumnHas(const QImage& picture, int x, QRgb color)
{
    // The masks drop the alpha byte, which Qt fills in as 0xFF for opaque pixels. Searching the
    // whole column spares the tests from knowing which row a slanted line is rounded to.
    for (int y = 0; y < picture.height(); ++y)
        if ((picture.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
            return true;
    return false;
}

// Reads four bytes, lowest first: 1E 02 00 00 gives 0x21E, or 542, the size of the 1-bit BMP
// below. The caller must have checked that at + 3 is inside the string.
std::uint32_t LE32(const std::string& b, std::size_t at)
{
    // Each char passes through BYTE because char may be signed: a byte of 0x80 or more would
    // otherwise widen to a negative number and set all the bits above it.
    return std::uint32_t(BYTE(b[at])) | std::uint32_t(BYTE(b[at + 1])) << 8 |
           std::uint32_t(BYTE(b[at + 2])) << 16 | std::uint32_t(BYTE(b[at + 3])) << 24;
}
// The two-byte form of LE32, with the same need for a checked length. A PCX resolution of 150 is
// stored as 96 00; without the BYTE cast a signed 0x96 would spoil the result.
unsigned LE16(const std::string& b, std::size_t at)
{
    return unsigned(BYTE(b[at])) | unsigned(BYTE(b[at + 1])) << 8;
}

// A tool that fails is recorded as a test failure, yet its output is still returned; ASSERT can't
// be used in a function that returns a value. Standard output and standard error are joined, so
// callers can search the text whichever stream a tool writes to. A tool whose exit code is itself
// the answer, such as tiffcmp, is run without this helper.
QString RunTool(const QString& program, const QStringList& args)
{
    const qx::ProcessResult r = qx::RunProgram(program, args);
    EXPECT_TRUE(r.Succeeded()) << program.toStdString() << ": " << r.standardError.toStdString();
    return QString::fromLocal8Bit(r.standardOutput + r.standardError);
}

// ImageMagick's reading of a file as "width height xres yres units".
QString Identify(const QString& path)
{
    return RunTool("identify", {"-format", "%w %h %x %y %U", path}).trimmed();
}

// The rows of a 1-bit TIFF as libtiff decodes them, top row first.
std::vector<std::string> TiffRows(const QString& path, int directory = 0)
{
    // Comes back empty when the file or directory can't be opened, and short when a row fails to
    // decode, so callers assert the row count before they index. The bits are as stored: whether 0
    // or 1 means black is left to the caller.
    std::vector<std::string> rows;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return rows;
    if (TIFFSetDirectory(tif, tdir_t(directory))) {
        std::uint32_t height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        // The scanline size depends on the current directory's width and depth, so it is asked for
        // after TIFFSetDirectory. The one buffer is reused, and push_back keeps a copy of each
        // row.
        std::string row(std::size_t(TIFFScanlineSize(tif)), '\0');
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, 0) != 1)
                break;
            rows.push_back(row);
        }
    }
    TIFFClose(tif);
    return rows;
}

TEST_F(RasterWriters, BmpFilesHoldPaddedRowsAndTheirColourTable)
{
    struct Case {
        int bits, width, height;
        std::uint32_t size;
    };
    // The sizes are 54 bytes of headers, four bytes for each colour table entry, and rows rounded
    // up to a multiple of four bytes. 100 pixels at 1 bit need 13 bytes and take 16; 33 at 4 bits
    // need 17 and take 20; 10 at 8 bits take 12; 101 at 24 bits need 303 and take 304.
    const Case cases[] = {
        {1, 100, 30, 54 + 8 + 16 * 30},
        {4, 33, 12, 54 + 64 + 20 * 12},
        {8, 10, 10, 54 + 1024 + 12 * 10},
        {24, 101, 7, 54 + ((101 * 24 + 31) / 32) * 4 * 7},
    };
    for (const Case& c : cases) {
        // The setting has to be in place before the device is made, since the constructor is
        // handed what FromSettings reads at that moment.
        theSettings.RasterBitsPerPixel = c.bits;
        const QString out = Path(QString("page%1.bmp").arg(c.bits));
        CBMPExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(
            WriteFile(dev, out, c.width, c.height, [&](CExport& d) { DrawSample(d, c.width, c.height); }),
            S_OK);
        const std::string file = ReadFileBytes(out);
        // A mismatch stops the test here, so the header reads below can't run past the end of a
        // short file.
        ASSERT_EQ(file.size(), c.size) << c.bits;
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(LE32(file, 2), c.size);
        // The offset of the pixel data. 4u << bits is four bytes times the number of colours: 8,
        // 64 and 1024 for 1, 4 and 8 bits. A 24-bit file has no table, so its pixels start at 54.
        EXPECT_EQ(LE32(file, 10), 54u + (c.bits <= 8 ? 4u << c.bits : 0u));
        EXPECT_EQ(LE32(file, 18), std::uint32_t(c.width));
        // A positive height in a BMP header means that the rows are stored bottom up.
        EXPECT_EQ(LE32(file, 22), std::uint32_t(c.height));
        EXPECT_EQ(LE16(file, 28), unsigned(c.bits));
        // Qt's reader sees the frame black at every depth.
        const QImage back(out);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.pixel(2, c.height / 2) & 0xFFFFFF, 0u) << c.bits;
        EXPECT_EQ(back.pixel(c.width / 2, 1) & 0xFFFFFF, 0xFFFFFFu) << c.bits;
    }
}

// Needs no fixture: WriteRleRow is static, so neither a device nor a setting takes part.
TEST(PcxCode, RunsOfEqualBytesAndHighBytesTakeACountByte)
{
    struct Case {
        std::vector<BYTE> row;
        std::string code;
    };
    // A count byte is 0xC0 plus a run of up to 63. Three fives become C3 05, and a lone 7 stands
    // for itself. A lone 200 (C8) would look like a count, so it takes C1 before it, while BF is
    // just low enough to go bare. A hundred zeros split into 63 (FF) and 37 (E5). That code
    // contains zero bytes, so its string is given an explicit length of 4.
    const Case cases[] = {
        {{5, 5, 5, 200, 7}, "\xC3\x05\xC1\xC8\x07"},
        {std::vector<BYTE>(100, 0), std::string("\xFF\x00\xE5\x00", 4)},
        {{0xC0, 0xBF}, "\xC1\xC0\xBF"},
    };
    for (const Case& c : cases) {
        std::string out;
        CPCXExport::WriteRleRow(c.row.data(), c.row.size(), out);
        EXPECT_EQ(out, c.code);
    }
}

TEST_F(RasterWriters, PcxFilesByDepthAsImageMagickReadsThem)
{
    struct Case {
        int bits;
        int bitsPerPlane, planes, bytesPerLine;
        bool trailer;
    };
    const int w = 101, h = 40;
    // At 101 pixels a row takes 13 bytes at 1 bit and 101 at 8 bits. A 24-bit row is three planes
    // of 101 bytes each, one per colour, and has no palette at the end of the file.
    const Case cases[] = {
        {1, 1, 1, (w + 7) / 8, true},
        {8, 8, 1, w, true},
        {24, 8, 3, w, false},
    };
    theSettings.RasterDpi = 150;
    for (const Case& c : cases) {
        theSettings.RasterBitsPerPixel = c.bits;
        const QString out = Path(QString("page%1.pcx").arg(c.bits));
        CPCXExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(WriteFile(dev, out, w, h, [&](CExport& d) { DrawSample(d, w, h); }), S_OK);
        const std::string file = ReadFileBytes(out);
        // The fixed PCX header is 128 bytes long, and the checks below index into it.
        ASSERT_GT(file.size(), 128u);
        EXPECT_EQ(file[0], 10);
        EXPECT_EQ(file[3], c.bitsPerPlane);
        // The header holds the last column and row, not the width and height: 100 and 39 for this
        // page.
        EXPECT_EQ(LE16(file, 8), unsigned(w - 1));
        EXPECT_EQ(LE16(file, 10), unsigned(h - 1));
        EXPECT_EQ(LE16(file, 12), 150u);
        EXPECT_EQ(file[65], c.planes);
        EXPECT_EQ(LE16(file, 66), unsigned(c.bytesPerLine));
        if (c.bits == 1) {
            // The header palette starts at byte 16 with three bytes per entry: entry 0 is black
            // and entry 1 is white. The explicit length keeps the leading zero bytes in the
            // expected string.
            EXPECT_EQ(file.substr(16, 6), std::string("\0\0\0\xFF\xFF\xFF", 6));
        }
        if (c.trailer) {
            // The trailing palette is a marker byte of 12 and 256 entries of three bytes, 769 in
            // all. The file must be longer than header and trailer together, or the tail would
            // reach back into the header.
            ASSERT_GT(file.size(), 128u + 769u);
            const std::string tail = file.substr(file.size() - 769);
            EXPECT_EQ(tail[0], 12) << c.bits;
            if (c.bits == 1) {
                // After black and white, 254 unused entries remain, which is 762 zero bytes.
                EXPECT_EQ(tail.substr(1), std::string("\0\0\0\xFF\xFF\xFF", 6) + std::string(762, '\0'));
            }
        }
        EXPECT_EQ(Identify(out).section(' ', 0, 1), "101 40") << c.bits;
        // The planes are read back red first: the diagonal stays red on a colour page.
        const QString png = out + ".png";
        // The page is converted to PNG so that QImage can load ImageMagick's reading of it.
        RunTool("convert", {out, png});
        const QImage back(png);
        ASSERT_FALSE(back.isNull());
        if (c.bits == 1) {
            // ImageMagick lays a black-and-white table of its own over 1-bit files: the frame and
            // the paper only have to differ.
            EXPECT_NE(back.pixel(2, h / 2), back.pixel(w / 2, 1));
            continue;
        }
        EXPECT_EQ(back.pixel(2, h / 2) & 0xFFFFFF, 0u) << c.bits;
        EXPECT_TRUE(ColumnHas(back, 20, qRgb(255, 0, 0))) << c.bits;
    }
}

// The Group 4 body of a CALS file decoded by our own decoder, as a bottom-up DIB with 1 = black.
qx::PackedDib DecodeCalsBody(const std::string& file, int width, int height)
{
    // Create fixes the row stride, which the decoder is then given along with the pixel memory, so
    // it writes its rows straight into the bitmap.
    qx::PackedDib dib = qx::PackedDib::Create(width, height, 1);
    // The body starts after the 2048-byte header. QBuffer works on this array rather than on a
    // copy, so the array has to outlive the decoding.
    QByteArray body = QByteArray::fromStdString(file.substr(2048));
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    G4Decoder decoder(in, width, dib.Stride(), height, dib.Bits());
    // No result is passed on from here: a body that decodes badly shows up as rows that differ in
    // the caller's comparison.
    decoder.Decode(width, height, 0, 1);
    return dib;
}

TEST_F(RasterWriters, CalsHeaderRecordsAndGroup4Body)
{
    theSettings.RasterDpi = 200;
    const int w = 1700, h = 2200;
    const QString out = Path("page.cal");
    const auto draw = [&](CExport& d) { DrawSample(d, w, h); };
    CCalsExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    ASSERT_EQ(WriteFile(dev, out, w, h, draw), S_OK);
    const std::string file = ReadFileBytes(out);
    ASSERT_GT(file.size(), 2048u);
    // The header is 16 records of 128 bytes padded with spaces. Offset 1024 is record 8, the pixel
    // counts in six digits each; offset 1152 is record 9, the density in four digits. The padding
    // is 128 less the text: 22 characters for the counts, 13 for the density.
    EXPECT_EQ(file.substr(1024, 128), "rpelcnt: 001700,002200" + std::string(128 - 22, ' '));
    EXPECT_EQ(file.substr(1152, 128), "rdensty: 0200" + std::string(128 - 13, ' '));
    EXPECT_EQ(file.substr(0, 14), "srcdocid: NONE");
    // Records 11 to 15 are blank and fill the header up to 2048 bytes.
    EXPECT_EQ(file.substr(11 * 128, 5 * 128), std::string(5 * 128, ' '));
    {
        // German number formatting groups digits with a dot, which would spoil the fixed-width
        // fields. The header built under that locale must equal the one in the file. The inner
        // block limits the change to this one check.
        qx::test::ScopedLocale german("de_DE.UTF-8");
        EXPECT_EQ(CCalsExport::BuildHeader(w, h, 200), file.substr(0, 2048));
    }

    // The same drawing on a page of our own, inverted to the code's 1 = black.
    qx::test::TestPage expected;
    ASSERT_EQ(expected.Make(w, h, 1), S_OK);
    draw(expected);
    qx::PackedDib want = expected.PageDib();
    // This flips the padding at the end of each row too, so whole rows can't be compared with the
    // decoded ones.
    for (std::size_t i = 0; i < want.ImageSize(); ++i)
        want.Bits()[i] = BYTE(~want.Bits()[i]);
    // A row of 1700 pixels is 212 full bytes and 4 more bits. memcmp covers the full bytes, and
    // the mask 0xF0 keeps the four pixels of the last byte while leaving out its padding. The mask
    // fits a width that leaves 4 over when divided by 8; another width needs another mask.
    const auto sameRows = [&](const BYTE* row, int y) {
        return std::memcmp(row, want.ScanLineFromTop(y), std::size_t(w / 8)) == 0 &&
               (row[w / 8] & 0xF0) == (want.ScanLineFromTop(y)[w / 8] & 0xF0);
    };

    const qx::PackedDib ours = DecodeCalsBody(file, w, h);
    // Differing rows are counted and checked once, so a broken page gives one failure instead of
    // up to 2200.
    int differing = 0;
    for (int y = 0; y < h; ++y)
        differing += !sameRows(ours.ScanLineFromTop(y), y);
    EXPECT_EQ(differing, 0);

    // libtiff reads the same body as a Group 4 strip.
    const QString tif = Path("body.tif");
    {
        TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // Min-is-white makes 1 black, the same sense as the CALS body.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        // The body is one continuous Group 4 stream in which rows are coded against the row above,
        // so the page has to be a single strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        std::string body = file.substr(2048);
        // The raw call stores the bytes as they are, without encoding them again. It takes a
        // non-const pointer, hence the copy in body.
        TIFFWriteRawStrip(t, 0, body.data(), tmsize_t(body.size()));
        // Closing writes the directory, so it must happen before TiffRows opens the file.
        TIFFClose(t);
    }
    const auto rows = TiffRows(tif);
    // Stops the test if libtiff gave up early, since the loop below indexes h rows.
    ASSERT_EQ(rows.size(), std::size_t(h));
    differing = 0;
    for (int y = 0; y < h; ++y)
        differing += !sameRows(reinterpret_cast<const BYTE*>(rows[std::size_t(y)].data()), y);
    EXPECT_EQ(differing, 0);
}

// With InvertRaster on, blank paper is coded as 1 bits. The width of 64 fills exactly 8 bytes, so
// there is no padding to mask, and as all the rows should be alike, their order doesn't matter.
TEST_F(RasterWriters, CalsNegativeCodesAWhitePageBlack)
{
    theSettings.InvertRaster = 1;
    const int w = 64, h = 16;
    const QString out = Path("negative.cal");
    CCalsExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    ASSERT_EQ(WriteFile(dev, out, w, h), S_OK);
    const qx::PackedDib page = DecodeCalsBody(ReadFileBytes(out), w, h);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.ScanLine(y)), 8), std::string(8, '\xFF'));
}

TEST_F(RasterWriters, PngPalettesAndRgbWithNoOtherChunks)
{
    struct Case {
        int bits;
        const char* type;
        const char* palette; // the PLTE line, or null when there is none
    };
    const Case cases[] = {
        {1, "1-bit palette", "2 palette entries"},
        {8, "8-bit palette", "256 palette entries"},
        {24, "24-bit RGB", nullptr}, // eight bits a sample
    };
    const int w = 80, h = 30;
    for (const Case& c : cases) {
        theSettings.RasterBitsPerPixel = c.bits;
        const QString out = Path(QString("page%1.png").arg(c.bits));
        CPNGExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(WriteFile(dev, out, w, h, [&](CExport& d) { DrawSample(d, w, h); }), S_OK);
        const QString report = RunTool("pngcheck", {"-v", out});
        EXPECT_TRUE(report.contains(QString("%1 x %2 image, %3").arg(w).arg(h).arg(c.type)))
            << report.toStdString();
        QStringList chunks;
        // pngcheck indents its chunk lines by two spaces. Split at single spaces, "  chunk IHDR at
        // ..." gives two empty parts, then "chunk", then the name, so the name is part 3.
        for (const QString& line : report.split('\n'))
            if (line.startsWith("  chunk "))
                chunks << line.section(' ', 3, 3);
        // Image data may fill several IDAT chunks. Dropping repeats keeps the first of each name
        // in order, so the comparison with the exact list doesn't depend on how many there are,
        // while a chunk of another kind makes it fail.
        chunks.removeDuplicates();
        EXPECT_EQ(chunks, c.palette ? QStringList({"IHDR", "PLTE", "IDAT", "IEND"})
                                    : QStringList({"IHDR", "IDAT", "IEND"}));
        if (c.palette) {
            EXPECT_TRUE(report.contains(c.palette)) << report.toStdString();
        }
        const QImage back(out);
        // A 1-bit page has no red, so black is looked for instead.
        EXPECT_TRUE(ColumnHas(back, 20, c.bits == 1 ? qRgb(0, 0, 0) : qRgb(255, 0, 0))) << c.bits;
    }
}

// A palette page whose image data is compressed in several pieces reads back pixel for pixel as
// the same drawing written in RGB.
TEST_F(RasterWriters, PngPalettePageOfManyCompressedPiecesReadsBackAsDrawn)
{
    const int w = 2400, h = 1100; // 2.6 MB of 8-bit rows
    // One function draws both pages, so depth is the only difference between the two files.
    const auto draw = [&](CExport& d) {
        DrawSample(d, w, h);
        d.SetLineWidth(3);
        for (int i = 0; i < 40; ++i) {
            // BYTE wraps the products around: i = 7 gives 259 for red, which becomes 3. Green
            // falls from 255 to 60 without wrapping. The lines thus get many different colours,
            // and they cross each other.
            d.SetColor(BYTE(i * 37), BYTE(255 - i * 5), BYTE(i * 11));
            d.Line(10 + i * 50, 10, w - 10 - i * 40, h - 10);
        }
    };
    // pages[0] is the palette page and pages[1] the RGB page that serves as the reference.
    QImage pages[2];
    const int depths[2] = {8, 24};
    for (int i = 0; i < 2; ++i) {
        theSettings.RasterBitsPerPixel = depths[i];
        const QString out = Path(QString("pieces%1.png").arg(depths[i]));
        CPNGExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(WriteFile(dev, out, w, h, draw), S_OK);
        const QString report = RunTool("pngcheck", {out});
        EXPECT_TRUE(report.startsWith("OK:")) << report.toStdString();
        // Both are brought to one format so that pixel values compare directly. The size check
        // that follows also guards the pixel calls below, which need coordinates inside the image.
        pages[i] = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(pages[i].size(), QSize(w, h));
    }
    // The palette page holds each colour's nearest palette entry.
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = pages[1].pixel(x, y);
            const auto& e = qx::exporter::ExportPalette[std::size_t(
                qx::exporter::NearestPaletteIndex(qRed(c), qGreen(c), qBlue(c)))];
            differing += (pages[0].pixel(x, y) & 0xFFFFFF) != (qRgb(e.red, e.green, e.blue) & 0xFFFFFF);
        }
    EXPECT_EQ(differing, 0);
}

// Compressed image data goes to the file in chunks of one fixed size, whatever order the
// compressor's threads finish in, so the same page always makes the same file.
TEST_F(RasterWriters, PngImageDataOfSeveralMegabytesIsCutIntoChunksOfOneSize)
{
    // At 8 bits this is about 3 MB of rows. Noise hardly compresses, so the data should exceed the
    // 2 MiB needed for a third chunk. A smaller page or a more regular picture could fall below
    // that.
    const int w = 2000, h = 1500;
    QImage noise(w, h, QImage::Format_RGB888);
    // A fixed seed gives the same noise in each run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        uchar* line = noise.scanLine(y);
        for (int x = 0; x < 3 * w; ++x) {
            // The 32-bit product wraps around, which is well defined for unsigned numbers. The top
            // byte is taken because the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            line[x] = uchar(seed >> 24);
        }
    }
    const qx::PackedDib dib = qx::PackedDib::FromQImage(noise);
    theSettings.RasterBitsPerPixel = 8;
    const QString out = Path("noise.png");
    CPNGExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    ASSERT_EQ(
        WriteFile(dev, out, w, h, [&](CExport& d) { d.Image(0, 0, w, h, dib.data(), dib.size(), 0, 0); }),
        S_OK);
    const std::string file = ReadFileBytes(out);
    std::vector<std::uint32_t> idat;
    // Starts behind the 8-byte PNG signature. A chunk is a length, a type, the data and a
    // checksum: 12 bytes plus the data. IEND has no data and takes exactly 12, so the condition
    // still admits it as the last chunk.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        // PNG lengths are stored highest byte first, so LE32 can't be used here.
        const std::uint32_t length =
            std::uint32_t(std::uint8_t(file[at])) << 24 | std::uint32_t(std::uint8_t(file[at + 1])) << 16 |
            std::uint32_t(std::uint8_t(file[at + 2])) << 8 | std::uint8_t(file[at + 3]);
        if (file.compare(at + 4, 4, "IDAT") == 0)
            idat.push_back(length);
        at += 12 + length;
    }
    // At least three chunks are required so that two full ones get compared, and so that back()
    // below has an element to return.
    ASSERT_GE(idat.size(), 3u) << "the image data should come in chunks of 1 MiB";
    // The last chunk is left out because it holds whatever remains; it is checked separately to be
    // neither empty nor oversized.
    for (std::size_t i = 0; i + 1 < idat.size(); ++i)
        EXPECT_EQ(idat[i], 1u << 20) << "chunk " << i;
    EXPECT_GT(idat.back(), 0u);
    EXPECT_LE(idat.back(), 1u << 20);
    EXPECT_TRUE(RunTool("pngcheck", {out}).startsWith("OK:"));
}

TEST_F(RasterWriters, PagesWiderThan32767PixelsDrawToTheirRightEdge)
{
    theSettings.RasterBitsPerPixel = 1;
    const int w = 40000, h = 20;
    const QString out = Path("wide.png");
    CPNGExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    ASSERT_EQ(WriteFile(dev, out, w, h,
                        [&](CExport& d) {
                            // Both shapes lie beyond column 32767, the largest signed 16-bit
                            // number, so coordinates squeezed into 16 bits would lose them.
                            d.Line(39000, 10, 39990, 10);
                            d.Rectangle(39500, 2, 39600, 8, 1);
                        }),
              S_OK);
    const QImage back(out);
    ASSERT_EQ(back.width(), w);
    // Drawing coordinates count up from the bottom while image rows count down from the top, so y
    // = 10 on a page 20 high is row 10.
    EXPECT_EQ(back.pixel(39900, h - 10) & 0xFFFFFF, 0u);
    // The block spans y = 2 to 8, which is rows 12 to 18 from the top; row 15 is inside it. Row 2,
    // checked next, would be black if the page were upside down.
    EXPECT_EQ(back.pixel(39550, h - 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(back.pixel(39550, 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(RasterWriters, JpegIsColourWithTheRasterResolutionAsDensity)
{
    theSettings.RasterDpi = 300;
    // Even a raster depth of 1 must give a colour JPEG. The three sampling factors expected below
    // show three components, where a grey file would have one.
    for (const int bits : {8, 1}) {
        theSettings.RasterBitsPerPixel = bits;
        const QString out = Path(QString("page%1.jpg").arg(bits));
        CJPEGExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(WriteFile(dev, out, 120, 60, [](CExport& d) { DrawSample(d, 120, 60); }), S_OK);
        EXPECT_EQ(Identify(out), "120 60 300 300 PixelsPerInch");
        const QString report = RunTool("identify", {"-format", "%[colorspace] %[jpeg:sampling-factor]", out});
        EXPECT_EQ(report.trimmed(), "sRGB 2x2,1x1,1x1") << bits;
    }
}

TEST_F(RasterWriters, TiffOneFileHoldsEveryPageAtItsOwnSize)
{
    theSettings.RasterBitsPerPixel = 8;
    const QString out = Path("pages.tif");
    CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const int sizes[3][2] = {{100, 50}, {70, 90}, {33, 21}};
    // Begin gets the size of the first page and the number of pages to come.
    ASSERT_EQ(dev.Begin(out, 0, 0, 100, 50, 3), S_OK);
    for (const auto& s : sizes) {
        // The extent has to be set before drawing, so that the page has its own size when the
        // shapes go onto it. NewPage then completes that page.
        dev.SetPageExtent(0, 0, s[0], s[1]);
        DrawSample(dev, s[0], s[1]);
        ASSERT_EQ(dev.NewPage(), S_OK);
    }
    ASSERT_EQ(dev.End(), S_OK);
    const QString info = RunTool("tiffinfo", {out});
    EXPECT_EQ(info.count("TIFF Directory at offset"), 3);
    for (const auto& s : sizes)
        EXPECT_TRUE(info.contains(QString("Image Width: %1 Image Length: %2").arg(s[0]).arg(s[1])));
    EXPECT_TRUE(info.contains("Photometric Interpretation: palette color"));
}

// Pages that are only their picture (scans, rasterised pages) are written while the next page is
// read and drawn. Pictures and drawn pages mixed must still come out in page order, each as
// itself, and a picture the replay lent must be the page even when its block is scribbled over
// and freed as soon as the replay has ended its loans.
TEST_F(RasterWriters, TiffPicturePagesAndDrawnPagesKeepTheirOrderAndPixels)
{
    constexpr int kW = 40, kH = 24;
    const auto solid = [](BYTE r, BYTE g, BYTE b) {
        qx::PackedDib dib = qx::PackedDib::Create(kW, kH, 24);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A 24-bit bitmap stores blue, green, red, so the colours go in reversed.
                BYTE* p = dib.ScanLineFromTop(y) + 3 * x;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        // The whole packed bitmap is copied, header and pixels, because that is the block Image
        // takes.
        return std::vector<BYTE>(dib.data(), dib.data() + dib.size());
    };
    struct Page {
        std::vector<BYTE> picture; // empty: a drawn page
        bool lent;
        QRgb middle; // the page's pixel at its middle
    };
    // The order covers the changes between kinds: an ordinary picture, a drawn page, then two lent
    // pictures in a row, where one loan ends just before the next begins. The drawn page is only
    // an outline, so its middle stays white.
    std::vector<Page> pages;
    pages.push_back({solid(255, 0, 0), false, qRgb(255, 0, 0)});
    pages.push_back({{}, false, qRgb(255, 255, 255)});
    pages.push_back({solid(0, 0, 255), true, qRgb(0, 0, 255)});
    pages.push_back({solid(0, 0, 0), true, qRgb(0, 0, 0)});
    for (const int bits : {8, 24}) {
        theSettings.RasterBitsPerPixel = bits;
        const QString out = Path(QString("mixed%1.tif").arg(bits));
        CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(dev.Begin(out, 0, 0, kW, kH, int(pages.size())), S_OK);
        for (Page& page : pages) {
            // Each page works on a copy that may be destroyed, since the picture is needed again
            // for the second depth, and its emptiness is tested again when the file is read back.
            std::vector<BYTE> block = page.picture;
            if (block.empty()) {
                dev.SetColor(0, 0, 0);
                dev.Rectangle(0, 0, kW - 1, kH - 1, 0);
            } else {
                dev.SetImageLent(page.lent);
                ASSERT_EQ(dev.Image(0, kH, kW, 0, block.data(), block.size(), SRCCOPY, 0), S_OK);
                // Switched off again so that the loan applies to this one picture.
                dev.SetImageLent(false);
            }
            ASSERT_EQ(dev.NewPage(), S_OK);
            // The replay ends its loans before it drops the picture, as it does when it inflates
            // the next page's picture.
            dev.EndImageLoans();
            // Overwrites header and pixels alike. A page read from the block after this point
            // would not come out in its expected colour.
            std::fill(block.begin(), block.end(), BYTE(0x5A));
            block.clear();
            block.shrink_to_fit();
        }
        ASSERT_EQ(dev.End(), S_OK);

        TIFF* tif = TIFFOpen(QFile::encodeName(out).constData(), "r");
        ASSERT_NE(tif, nullptr);
        std::vector<std::uint32_t> rgba(std::size_t(kW) * kH);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            ASSERT_TRUE(TIFFSetDirectory(tif, tdir_t(i))) << bits << " page " << i;
            // libtiff puts the bottom row first by default. Asking for top left lets the lookup
            // below use y * kW + x with y counted from the top.
            ASSERT_TRUE(TIFFReadRGBAImageOriented(tif, kW, kH, rgba.data(), ORIENTATION_TOPLEFT, 0));
            const auto at = [&](int x, int y) {
                const std::uint32_t v = rgba[std::size_t(y) * kW + std::size_t(x)];
                return qRgb(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)));
            };
            EXPECT_EQ(at(kW / 2, kH / 2), pages[i].middle) << bits << " page " << i;
            // The drawn page's frame runs down its left edge.
            const QRgb edge = pages[i].picture.empty() ? qRgb(0, 0, 0) : pages[i].middle;
            EXPECT_EQ(at(0, kH / 2), edge) << bits << " page " << i;
        }
        // TIFFReadDirectory moves on to the next page and answers 0 when there is none, so this
        // finds a page written twice.
        EXPECT_FALSE(TIFFReadDirectory(tif)) << "more pages than were written";
        TIFFClose(tif);
    }
}

// A rasterised page at 8 bits holds each pixel's nearest palette entry, whatever runs its
// colours make (paper, runs that end anywhere in a group of eight, single blended pixels), page
// after page, in LZW strips of several rows with a shorter last one.
TEST_F(RasterWriters, TiffRasterisedPagesAtEightBitsHoldEachPixelsNearestEntry)
{
    // 203 is not a multiple of 8, so a row ends with a group of three pixels, and its 609 bytes of
    // colour are padded to 612.
    constexpr int kW = 203, kH = 100;
    const auto page = [](int seed) {
        qx::PackedDib dib = qx::PackedDib::Create(kW, kH, 24);
        std::uint32_t state = std::uint32_t(seed);
        // Answers the top byte of the generator's state, 0 to 255, and moves the state on. The
        // seed fixes the whole page.
        const auto random = [&state] { return (state = state * 1664525u + 1013904223u) >> 24; };
        for (int y = 0; y < kH; ++y) {
            BYTE* row = dib.ScanLineFromTop(y);
            // The inner loop advances x, so there is no step here. A run is at least one pixel
            // long, which guarantees progress, and the minimum keeps the last run inside the row.
            for (int x = 0; x < kW;) {
                // A run of 1 to 40 pixels: mostly paper, else a blend of ink and paper.
                const int run = std::min<int>(1 + int(random() % 40), kW - x);
                // Of the 256 possible values 170 don't divide by 3, so about two runs in three are
                // paper.
                const bool paper = random() % 3 != 0;
                const BYTE b = paper ? 255 : BYTE(random()), g = paper ? 255 : BYTE(random()),
                           r = paper ? 255 : BYTE(random());
                for (int k = 0; k < run; ++k, ++x) {
                    row[3 * x] = b;
                    row[3 * x + 1] = g;
                    row[3 * x + 2] = r;
                }
            }
        }
        return dib;
    };
    // Different seeds make different pages, so pages swapped or left over from one another would
    // show.
    const qx::PackedDib pages[] = {page(1), page(2)};
    theSettings.RasterBitsPerPixel = 8;
    const QString out = Path("rasterised.tif");
    CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    ASSERT_EQ(dev.Begin(out, 0, 0, kW, kH, 2), S_OK);
    for (const qx::PackedDib& dib : pages) {
        // The second and fourth numbers are the top and bottom edges, with y counted upwards.
        // Passing kH first puts the bitmap's top row at the top of the page, as the comparison by
        // rows below expects.
        ASSERT_EQ(dev.Image(0, kH, kW, 0, dib.data(), dib.size(), SRCCOPY, 0), S_OK);
        ASSERT_EQ(dev.NewPage(), S_OK);
    }
    ASSERT_EQ(dev.End(), S_OK);

    TIFF* tif = TIFFOpen(QFile::encodeName(out).constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<BYTE> row(kW);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(TIFFSetDirectory(tif, tdir_t(i)));
        std::uint16_t compression = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        // The test sets no compression itself, so this relies on LZW being the one in force in the
        // settings.
        EXPECT_EQ(compression, COMPRESSION_LZW);
        // More than two strips for 100 rows means that a full strip holds fewer than 50.
        EXPECT_GT(TIFFNumberOfStrips(tif), 2u);
        int differing = 0;
        for (int y = 0; y < kH; ++y) {
            // Rows are read in order from the top, as LZW data in a strip can only be decoded from
            // its start.
            ASSERT_EQ(TIFFReadScanline(tif, row.data(), std::uint32_t(y), 0), 1)
                << "page " << i << " row " << y;
            const BYTE* src = pages[i].ScanLineFromTop(y);
            // The file holds one palette index per byte. The source pixel is blue, green, red, so
            // its bytes are passed in reverse to the function, which takes red first.
            for (int x = 0; x < kW; ++x)
                differing += row[std::size_t(x)] !=
                             qx::exporter::NearestPaletteIndex(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
        EXPECT_EQ(differing, 0) << "page " << i;
    }
    TIFFClose(tif);
}

TEST_F(RasterWriters, TiffBlackAndWhitePagesAndTheirByteOrder)
{
    struct Case {
        int invert, intel;
        char rowByte;
        const char* order;
    };
    // In a min-is-white file paper is 0, so a blank row is zero bytes, and inverting turns it to
    // FF. "MM" marks a file with the high byte first and "II" one with the low byte first.
    const Case cases[] = {{0, 0, '\x00', "MM"}, {1, 1, '\xFF', "II"}};
    theSettings.RasterBitsPerPixel = 1;
    theSettings.TiffMonoCompression = 4;
    for (const Case& c : cases) {
        theSettings.InvertRaster = c.invert;
        theSettings.IntelTiff = c.intel;
        const QString out = Path(QString("white%1.tif").arg(c.invert));
        CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(WriteFile(dev, out, 64, 10), S_OK);
        EXPECT_EQ(ReadFileBytes(out).substr(0, 2), c.order);
        const QString info = RunTool("tiffinfo", {out});
        // The resolution of 200 comes from the settings as they stand, as this test doesn't set
        // RasterDpi.
        for (const char* field : {"Photometric Interpretation: min-is-white", "FillOrder: msb-to-lsb",
                                  "Compression Scheme: CCITT Group 4", "Software: Quorvex",
                                  "Artist: Oltrane Systemworks", "Resolution: 200, 200 pixels/inch"})
            EXPECT_TRUE(info.contains(field)) << field << "\n" << info.toStdString();
        const auto rows = TiffRows(out);
        ASSERT_EQ(rows.size(), 10u);
        for (const std::string& row : rows)
            EXPECT_EQ(row, std::string(8, c.rowByte)) << c.invert;
    }
}

TEST_F(RasterWriters, TiffDeferredMonochromeKeepsOnlyThePaperWhite)
{
    theSettings.RasterBitsPerPixel = 1;
    const QString out = Path("deferred.tif");
    CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    // Chosen before WriteFile calls Begin, so the mode is known when the page is made.
    dev.SetDeferredMonochrome();
    // Yellow is nearer white than black, yet it is not the paper.
    ASSERT_EQ(WriteFile(dev, out, 64, 10,
                        [](CExport& d) {
                            d.SetColor(255, 255, 0);
                            // The block covers the left 32 of 64 pixels over the full height, so
                            // in a middle row the first four bytes are ink and the last four are
                            // paper. Choosing by nearness would have turned the yellow white and
                            // left all eight bytes 0.
                            d.Rectangle(0, 0, 32, 10, 1);
                        }),
              S_OK);
    const QString info = RunTool("tiffinfo", {out});
    EXPECT_TRUE(info.contains("Bits/Sample: 1")) << info.toStdString();
    const auto rows = TiffRows(out);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[5].substr(0, 4), std::string(4, '\xFF'));
    EXPECT_EQ(rows[5].substr(4, 4), std::string(4, '\0'));
}

TEST_F(RasterWriters, TiffEveryCompressionGivesTheUncompressedPixels)
{
    struct Case {
        int bits;
        std::vector<int> compressions;
    };
    // The numbers are TIFF's own: 3 and 4 are the fax codes, 5 is LZW and 32773 is PackBits. The
    // fax codes work on 1-bit images, so they are tried at that depth alone.
    const Case cases[] = {{1, {3, 4, 5, 32773}}, {8, {5, 32773}}, {24, {5, 32773}}};
    for (const Case& c : cases) {
        theSettings.RasterBitsPerPixel = c.bits;
        const auto write = [&](int compression) {
            // Both settings get the value, so one function serves the monochrome and the colour
            // depths.
            theSettings.TiffMonoCompression = theSettings.TiffColorCompression = compression;
            const QString out = Path(QString("c%1_%2.tif").arg(c.bits).arg(compression));
            CTiffExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
            EXPECT_EQ(WriteFile(dev, out, 150, 80, [](CExport& d) { DrawSample(d, 150, 80); }), S_OK);
            const QString plain = out + ".none.tif";
            // Each file is rewritten without compression first, so the comparison sees differences
            // in the pixels and not in how they were packed.
            RunTool("tiffcp", {"-c", "none", out, plain});
            return plain;
        };
        const QString reference = write(1);
        for (const int compression : c.compressions) {
            const QString other = write(compression);
            // Run directly because tiffcmp reports a difference through its exit code; the check
            // can then name the depth and the compression that failed.
            const qx::ProcessResult r = qx::RunProgram("tiffcmp", {reference, other});
            EXPECT_EQ(r.exitCode, 0) << c.bits << " " << compression << r.standardOutput.toStdString();
        }
    }
}

TEST_F(RasterWriters, UnwritableFolderFailsAtBeginForEveryWriter)
{
    // The writers are separate classes with CExport as their common base, so a function for each
    // makes one when its turn comes and hands it over as a CExport.
    const std::function<std::unique_ptr<CExport>()> makers[] = {
        [] {
            return std::make_unique<CBMPExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
        [] {
            return std::make_unique<CPCXExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
        [] {
            return std::make_unique<CCalsExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
        [] {
            return std::make_unique<CPNGExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
        [] {
            return std::make_unique<CJPEGExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
        [] {
            return std::make_unique<CTiffExport>(qx::exporter::ExporterSettings::FromSettings(theSettings));
        },
    };
    for (const auto& make : makers) {
        auto dev = make();
        // The folder "missing" is not created anywhere, so the file can't be opened. The error has
        // to come from Begin, before a caller spends time drawing pages.
        EXPECT_EQ(dev->Begin(Path("missing/page.out"), 0, 0, 10, 10, 1), E_FAIL);
    }
}

} // namespace
