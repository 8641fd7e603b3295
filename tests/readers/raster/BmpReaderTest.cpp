// The BMP reader: placement, header versions, row orders, masks, run-length files and refusals.
#include "model/BmpFixture.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "platform/Format.h"
#include "model/Zuvezed.h"
#include "readers/raster/BmpReader.h"
#include "support/DisplayListDump.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

using namespace qx::readers;
using qx::test::BmpLayout;
using qx::test::MakeBmp;
using qx::test::TempFolder;

namespace {

// A view that owns nothing. Passing a temporary, as in DecodeBmp(Bytes(MakeBmp(s))), works because
// the temporary lives until the end of the full expression; keeping the span longer would leave it
// dangling.
std::span<const std::uint8_t> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every pixel's colour as the picture shows it (palette looked up), rows from the top.
std::vector<QRgb> Colours(const qx::PackedDib& dib)
{
    // QImage keeps its top row first, so pixel (x, y) lands at index y * width + x. Alpha is
    // forced to opaque so that a 32-bit picture with alpha compares equal to a 24-bit one with the
    // same colours.
    const QImage img = dib.ToQImage();
    std::vector<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.push_back(img.pixel(x, y) | 0xFF000000u);
    return out;
}

// Runs ImageMagick, the independent writer these tests compare against.
bool Convert(const QStringList& args)
{
    // A missing program and a failed conversion both return false, and the callers skip their test
    // on either.
    if (QStandardPaths::findExecutable("convert").isEmpty())
        return false;
    return QProcess::execute("convert", args) == 0;
}

std::uint32_t Compression(const QByteArray& file)
{
    // The compression field lies 16 bytes into the info header, which follows the 14-byte file
    // header: 14 + 16 = 30. The file must hold at least 34 bytes.
    return qFromLittleEndian<std::uint32_t>(file.constData() + 30);
}
std::uint32_t HeaderSize(const QByteArray& file)
{
    // The info header starts with its own size, right after the 14-byte file header.
    return qFromLittleEndian<std::uint32_t>(file.constData() + 14);
}

// A picture with runs and detail: stripes, a gradient and single odd pixels; colours opaque.
QImage TestPicture(int w, int h, int colours)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // `colours` must be positive; it is an upper bound on the colours used, not their
            // number. At x = 12, y = 1 the index is 2 + 7 + 0 = 9. In a picture 61 wide the
            // largest index is 12 + 14 + 3 = 29, so a bound of 40 changes nothing there, while a
            // bound of 12 folds the indexes together.
            const int c = ((x / 5) + (y % 3) * 7 + ((x * y) % 11 == 0 ? 3 : 0)) % colours;
            // Index 9 gives the colour (77, 51, 241). Since 37 is odd, the first channel alone
            // differs for each index below 256, so two indexes never share a colour.
            img.setPixel(x, y, qRgb((c * 37) & 0xFF, (c * 91) & 0xFF, (c * 53 + 20) & 0xFF));
        }
    return img;
}

std::vector<std::uint32_t> Palette16()
{
    std::vector<std::uint32_t> p;
    // No term leaves its byte: the highest values are 240, 255 and 75. Entry 2 is 0x20DF0A. All
    // sixteen entries differ, so a wrong index shows up as a wrong colour.
    for (std::uint32_t i = 0; i < 16; ++i)
        p.push_back(((i * 16) << 16) | ((255 - i * 16) << 8) | (i * 5));
    return p;
}

} // namespace

TEST(BmpReader, PlacesThePictureAtItsPhysicalSize)
{
    struct Case {
        int width, height, ppm;
        int dpi;
        int x2, y2;
    };
    TempFolder dir;
    // Extents come out in 1016ths of an inch, rounded down: 500 pixels at 300 dpi are 500 * 1016 /
    // 300 = 1693.3, so 1693. The resolution is rounded to the nearest: 11811 pixels per metre *
    // 0.0254 = 299.9994, so 300 dpi. A resolution of zero or below counts as 72 dpi.
    for (const Case c : {Case{1000, 500, 11811, 300, 3386, 1693}, Case{720, 10, 0, 72, 10160, 141},
                         Case{96, 10, 3780, 96, 1016, 105}, Case{72, 9, -5000, 72, 1016, 127}}) {
        BmpLayout s;
        s.width = c.width;
        s.height = c.height;
        s.bitCount = 8;
        s.palette = {0x000000, 0xFFFFFF};
        s.xPelsPerMeter = s.yPelsPerMeter = c.ppm;
        // Rows are padded to the DIB stride, so the buffer is sized from it, not from the width.
        // Index 1 stays inside the two-entry palette.
        s.pixels = QByteArray(static_cast<int>(qx::DibStride(c.width, 8)) * c.height, '\1');
        const QString path = dir.Write("p.bmp", MakeBmp(s));
        CZuvezed m;
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
        EXPECT_EQ(m.resolutionX, c.dpi) << c.ppm;
        EXPECT_EQ(m.resolutionY, c.dpi) << c.ppm;
        int x0, y0, x1, y1;
        m.GetPageExtents(0, x0, y0, x1, y1);
        EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 0, c.x2, c.y2})) << c.ppm;
        // 0xcc0020 is SRCCOPY, the raster operation that copies the picture unchanged.
        EXPECT_EQ(qx::test::DumpPage(m, 0)[0],
                  qx::CFormat("bitmap rop=0xcc0020 tr=0 0 0 %d %d #0", c.x2, c.y2));
        const BITMAPENTRY* e = m.GetBitmapEntry(0);
        ASSERT_NE(e, nullptr);
        // The bitmap keeps its size in pixels; only its placement on the page is scaled.
        EXPECT_EQ(e->width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(e->bitCount, 8);
    }
}

TEST(BmpReader, TopDownRowsAndPixelOffsetGapsReadLikeThePlainFile)
{
    const std::vector<std::vector<std::uint32_t>> rowsTop = {{0xFF0000, 0x00FF00, 0x0000FF},
                                                             {0x101010, 0x202020, 0x303030}};
    BmpLayout plain;
    plain.width = 3;
    plain.height = 2;
    // With a positive height the bottom row is stored first, so the rows go in swapped.
    plain.pixels = qx::test::Rows24(3, {rowsTop[1], rowsTop[0]});
    const qx::PackedDib reference = DecodeBmp(Bytes(MakeBmp(plain)));
    ASSERT_FALSE(reference.isNull());

    BmpLayout topDown = plain;
    // A negative height means the first stored row is the top one, so these rows go in as listed.
    topDown.height = -2;
    topDown.pixels = qx::test::Rows24(3, rowsTop);
    BmpLayout gap = plain;
    // The extra bytes mean that pixels read straight after the headers would be wrong; the file's
    // pixel offset has to be followed.
    gap.gapAfterTable = 10;
    for (const BmpLayout& s : {topDown, gap}) {
        const qx::PackedDib dib = DecodeBmp(Bytes(MakeBmp(s)));
        ASSERT_FALSE(dib.isNull());
        // Whatever the file's layout, the decoded picture has a plain 40-byte header and bottom-up
        // rows.
        EXPECT_EQ(dib.HeaderSize(), 40u);
        EXPECT_FALSE(dib.IsTopDown());
        EXPECT_EQ(Colours(dib), Colours(reference));
    }
    // The checks above compare decoded pictures with each other, so a mistake common to all would
    // pass. A red top left pixel pins down both the row order and the channel order.
    EXPECT_EQ(Colours(reference)[0], qRgb(255, 0, 0));
}

TEST(BmpReader, BitFieldsBecomePlainPixels)
{
    // 16 bits, 5-6-5, masks behind a 40-byte header.
    BmpLayout s16;
    s16.width = 4;
    s16.height = 1;
    s16.bitCount = 16;
    s16.compression = BI_BITFIELDS;
    s16.masks = {0xF800, 0x07E0, 0x001F};
    // Each value is stored low byte first. Four pixels take 8 bytes, already a multiple of four,
    // so the row needs no padding.
    for (std::uint16_t v : {0xF800, 0x07E0, 0x001F, 0x8410})
        s16.pixels.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
    const qx::PackedDib d16 = DecodeBmp(Bytes(MakeBmp(s16)));
    ASSERT_FALSE(d16.isNull());
    EXPECT_EQ(d16.BitCount(), 24);
    EXPECT_EQ(d16.Compression(), BI_RGB);
    // Each field is stretched to the full 0 to 255 range. 0x8410 holds 16 of 31 in red and blue
    // and 32 of 63 in green: 16 * 255 / 31 rounds to 132 and 32 * 255 / 63 to 130.
    EXPECT_EQ(Colours(d16),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(132, 130, 132)}));

    // 32 bits, masks inside a version 4 header, red and blue swapped, alpha on top.
    BmpLayout s32;
    s32.width = 1;
    s32.height = 1;
    s32.bitCount = 32;
    s32.compression = BI_BITFIELDS;
    s32.headerSize = 108;
    // The masks are in the order red, green, blue, alpha, so the file's first byte, 0x11, is red.
    // A plain 32-bit DIB stores blue first, so the decoded bytes are 33 22 11 80: the colours
    // change places and alpha is kept.
    s32.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    s32.pixels = QByteArray("\x11\x22\x33\x80", 4);
    const qx::PackedDib d32 = DecodeBmp(Bytes(MakeBmp(s32)));
    ASSERT_FALSE(d32.isNull());
    EXPECT_EQ(d32.BitCount(), 32);
    EXPECT_EQ(std::vector<int>(d32.Bits(), d32.Bits() + 4), (std::vector<int>{0x33, 0x22, 0x11, 0x80}));
}

TEST(BmpReader, Rle4ExpandsToAnEightBitPictureWithTheFilesColours)
{
    // Bottom row: run of 3 (1 2 1), absolute 3 (3 4 5). Middle row: delta of 2, run 7 7.
    // Top row: absolute 5 with its pad byte, run of 1 (14), end of picture.
    const QByteArray stream("\x03\x12\x00\x03\x34\x50\x00\x00"
                            "\x00\x02\x02\x00\x02\x77\x00\x00"
                            "\x00\x05\x9A\xBC\xD0\x00\x01\xE0\x00\x01",
                            26);
    // An absolute run is padded to an even number of bytes: three pixels fill two bytes and need
    // no padding, five fill three and need one more. Runs of odd length end on the high half of a
    // byte, so the next code starts in the middle of a pixel pair.
    BmpLayout rle;
    rle.width = 6;
    rle.height = 3;
    rle.bitCount = 4;
    rle.compression = BI_RLE4;
    rle.palette = Palette16();
    rle.pixels = stream;
    BmpLayout plain = rle;
    plain.compression = BI_RGB;
    // The same picture with two pixels to a byte: six pixels fill three bytes and the fourth pads
    // the row to a multiple of four.
    plain.pixels = QByteArray("\x12\x13\x45\x00"
                              "\x00\x77\x00\x00"
                              "\x9A\xBC\xDE\x00",
                              12);
    const qx::PackedDib dib = DecodeBmp(Bytes(MakeBmp(rle)));
    ASSERT_FALSE(dib.isNull());
    EXPECT_EQ(dib.BitCount(), 8);
    EXPECT_EQ(dib.Compression(), BI_RGB);
    EXPECT_EQ(std::vector<int>(dib.ScanLine(0), dib.ScanLine(0) + 6), (std::vector<int>{1, 2, 1, 3, 4, 5}));
    // Pixels the delta jumps over, and those left when the line ends early, get index 0.
    EXPECT_EQ(std::vector<int>(dib.ScanLine(1), dib.ScanLine(1) + 6), (std::vector<int>{0, 0, 7, 7, 0, 0}));
    EXPECT_EQ(std::vector<int>(dib.ScanLine(2), dib.ScanLine(2) + 6),
              (std::vector<int>{9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(Colours(dib), Colours(DecodeBmp(Bytes(MakeBmp(plain)))));

    // Every cut of the stream still decodes inside the picture.
    for (int cut = 0; cut < stream.size(); ++cut) {
        rle.pixels = stream.left(cut);
        EXPECT_FALSE(DecodeBmp(Bytes(MakeBmp(rle))).isNull()) << cut;
    }
}

TEST(BmpReader, Rle8FileLoadsWithTheColoursOfThePlainFile)
{
    TempFolder dir;
    const QString src = dir.File("src.png");
    // The width of 61 is not a multiple of four, so the rows of the plain file carry padding.
    ASSERT_TRUE(TestPicture(61, 29, 40).save(src));
    const QString rle = dir.File("rle8.bmp");
    const QString plain = dir.File("plain.bmp");
    if (!Convert({src, "-type", "Palette", "-compress", "RLE", "BMP3:" + rle}) ||
        !Convert({src, "-type", "Palette", "BMP3:" + plain}))
        GTEST_SKIP() << "ImageMagick is not available";
    const QByteArray rleBytes = ReadAll(rle);
    // Without this check a writer that ignored the compression option would leave the test
    // comparing two uncompressed files.
    ASSERT_EQ(Compression(rleBytes), BI_RLE8);

    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(rle, 0, &m, 0), S_OK);
    ASSERT_EQ(m.GetBitmapCount(), 1);
    const qx::PackedDib& fromRle = m.GetBitmapEntry(0)->handle;
    EXPECT_EQ(fromRle.BitCount(), 8);
    const qx::PackedDib fromPlain = DecodeBmp(Bytes(ReadAll(plain)));
    ASSERT_FALSE(fromPlain.isNull());
    EXPECT_EQ(Colours(fromRle), Colours(fromPlain));
    // Ties both decodes to the picture that was drawn, so an error they share does not go
    // unnoticed.
    EXPECT_EQ(Colours(fromPlain), Colours(qx::PackedDib::FromQImage(TestPicture(61, 29, 40))));
}

TEST(BmpReader, VersionFiveFilesLoadLikeTheirVersionThreeTwins)
{
    TempFolder dir;
    struct Case {
        const char* name;
        QImage picture;
        QStringList extra;
    };
    // The format must have an alpha channel before the next line, or the pixel's 128 would be
    // lost. That one half-transparent pixel makes the saved PNG carry real alpha.
    QImage alpha = TestPicture(33, 17, 300).convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(3, 3, qRgba(10, 20, 30, 128));
    const std::vector<Case> cases = {
        {"true colour", TestPicture(33, 17, 300), {}},
        {"palette", TestPicture(33, 17, 12), {"-type", "Palette"}},
        {"with alpha", alpha, {}},
    };
    for (const Case& c : cases) {
        const QString src = dir.File("src.png");
        ASSERT_TRUE(c.picture.save(src));
        const QString v5 = dir.File("v5.bmp");
        const QString v3 = dir.File("v3.bmp");
        // "-alpha off" drops the transparency without blending, so pixel (3, 3) keeps its colour
        // 10, 20, 30 in the version 3 file. Colours() ignores alpha, so the two files can be
        // compared directly.
        if (!Convert(QStringList{src} + c.extra + QStringList{"BMP:" + v5}) ||
            !Convert(QStringList{src} + c.extra + QStringList{"-alpha", "off", "BMP3:" + v3}))
            GTEST_SKIP() << "ImageMagick is not available";
        const QByteArray v5Bytes = ReadAll(v5);
        // Makes sure the file really has a longer header; with a 40-byte one the comparison would
        // prove nothing.
        ASSERT_GT(HeaderSize(v5Bytes), 40u) << c.name;
        const qx::PackedDib a = DecodeBmp(Bytes(v5Bytes));
        const qx::PackedDib b = DecodeBmp(Bytes(ReadAll(v3)));
        ASSERT_FALSE(a.isNull()) << c.name;
        ASSERT_FALSE(b.isNull()) << c.name;
        EXPECT_EQ(a.HeaderSize(), 40u);
        EXPECT_EQ(Colours(a), Colours(b)) << c.name;
    }
}

TEST(BmpReader, EachRefusalSaysWhichCheckRefused)
{
    using qx::model::ReadFailure;
    BmpLayout good;
    good.width = 8;
    good.height = 4;
    // Eight pixels of 24 bits make rows of 24 bytes, which need no padding, and there are four of
    // them.
    good.pixels = QByteArray(24 * 4, '\x7F');
    // Starts out filled in, to show that a successful decode clears a reason left from before.
    READFAILURE none{ReadFailure::Truncated, "stale"};
    ASSERT_FALSE(DecodeBmp(Bytes(MakeBmp(good)), nullptr, &none).isNull());
    EXPECT_FALSE(none.Failed());
    struct Case {
        std::function<void(BmpLayout&)> spoil;
        // Applied to the file bytes after the layout is built.
        std::function<void(QByteArray&)> cut;
        ReadFailure cause;
        const char* text;
    };
    const auto keep = [](BmpLayout&) {};
    const auto asIs = [](QByteArray&) {};
    // Each entry damages one thing in a good file, so the text shows which check stopped it. The
    // cuts follow the layout: 14 bytes of file header and a 40-byte info header end at byte 54, so
    // 40 bytes stop inside the headers, and 100 bytes stop inside a 124-byte info header, which
    // would end at 138.
    const std::vector<Case> cases = {
        {keep, [](QByteArray& f) { f.truncate(40); }, ReadFailure::Truncated, "file ends inside its headers"},
        {keep, [](QByteArray& f) { f[0] = 'X'; }, ReadFailure::Unsupported, "no BM signature"},
        {[](BmpLayout& s) { s.fileSizeField = 0; }, asIs, ReadFailure::Unsupported,
         "file size field below the file header"},
        {[](BmpLayout& s) { s.headerSize = 12; }, asIs, ReadFailure::Unsupported,
         "info header of an unknown size"},
        {[](BmpLayout& s) {
             s.headerSize = 124;
             s.pixels.clear();
         },
         [](QByteArray& f) { f.truncate(100); }, ReadFailure::Truncated, "file ends inside the info header"},
        {[](BmpLayout& s) { s.width = 0; }, asIs, ReadFailure::Unsupported, "width or height not positive"},
        {[](BmpLayout& s) { s.height = 0; }, asIs, ReadFailure::Unsupported, "width or height not positive"},
        {[](BmpLayout& s) { s.bitCount = 7; }, asIs, ReadFailure::Unsupported, "pixel depth"},
        {[](BmpLayout& s) {
             s.bitCount = 8;
             s.compression = BI_RLE8;
             // Depth and compression agree here, so the negative height alone causes the refusal:
             // run-length rows are accepted bottom-up only.
             s.height = -4;
         },
         asIs, ReadFailure::Unsupported, "run-length depth or row order"},
        {[](BmpLayout& s) {
             s.bitCount = 24;
             s.compression = BI_BITFIELDS;
         },
         asIs, ReadFailure::Unsupported, "bit-field depth"},
        {[](BmpLayout& s) { s.compression = 4; }, asIs, ReadFailure::Unsupported, "compression"},
        {[](BmpLayout& s) {
             // The three masks take bytes 54 to 65, so a cut at 60 ends inside the second one.
             s.bitCount = 32;
             s.compression = BI_BITFIELDS;
             s.pixels.clear();
         },
         [](QByteArray& f) { f.truncate(60); }, ReadFailure::Truncated, "file ends inside the colour masks"},
        {[](BmpLayout& s) {
             // The colour table starts at byte 54, so a file cut to 80 bytes holds at most 26
             // bytes of it, six and a half entries.
             s.bitCount = 8;
             s.pixels.clear();
         },
         [](QByteArray& f) { f.truncate(80); }, ReadFailure::Truncated, "file ends inside the colour table"},
        {[](BmpLayout& s) {
             s.bitCount = 8;
             s.palette.assign(256, 0x808080);
         },
         [](QByteArray& f) {
             // Colours used far beyond the table, and no pixel offset to go by.
             qToLittleEndian<std::uint32_t>(100000, f.data() + 46);
             qToLittleEndian<std::uint32_t>(0, f.data() + 10);
         },
         ReadFailure::Truncated, "pixels start past the end of the file"},
        {[](BmpLayout& s) { s.height = 0x7FFFFFFF; }, asIs, ReadFailure::OverBound,
         "picture larger than the bitmap bound"},
        {[](BmpLayout& s) {
             s.bitCount = 8;
             s.compression = BI_RLE8;
             // 900 million pixels from a 16-byte stream. As a short stream is otherwise accepted,
             // this bound keeps a tiny file from claiming a huge picture.
             s.width = 30000;
             s.height = 30000;
             s.palette.assign(256, 0);
             s.pixels = QByteArray(16, '\0');
         },
         asIs, ReadFailure::OverBound, "run-length picture far larger than its stream"},
        {[](BmpLayout& s) { s.pixels.chop(30); }, asIs, ReadFailure::Truncated, "pixel rows end early"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        // Starts again from the good layout, so no damage carries over from the case before.
        BmpLayout s = good;
        c.spoil(s);
        QByteArray file = MakeBmp(s);
        c.cut(file);
        SCOPED_TRACE(c.text);
        READFAILURE reason;
        EXPECT_TRUE(DecodeBmp(Bytes(file), nullptr, &reason).isNull());
        EXPECT_EQ(reason, (READFAILURE{c.cause, QString::fromLatin1(c.text)}));
        // Detached from its heap buffer so ASan sees any read past the end.
        std::vector<std::uint8_t> exact(file.begin(), file.end());
        EXPECT_TRUE(DecodeBmp(exact).isNull());
        CZuvezed m;
        // The type is given instead of detected, since one of the cases has lost its "BM"
        // signature.
        qx::model::LoadDrawingFile(dir.Write("bad.bmp", file), qx::model::FT_BMP, &m, 0);
        EXPECT_EQ(m.GetBitmapCount(), 0);
        // The model must report the same cause and text as the decoder called directly.
        EXPECT_EQ(m.GetLoadFailure(), reason);
        int w = -1, h = -1;
        EXPECT_EQ(m.GetPageSize(0, w, h), 0) << "an empty page";
    }
    // The probe refuses a zero size field too, so probe and decoder agree on this file.
    EXPECT_EQ(IsBmpLoadable(dir.Write("zero.bmp", MakeBmp([&] {
                                          BmpLayout s = good;
                                          s.fileSizeField = 0;
                                          return s;
                                      }()))),
              E_FAIL);
}

TEST(BmpReader, ProbeTakesNewerHeadersAndPagesAreOne)
{
    TempFolder dir;
    BmpLayout v5;
    v5.headerSize = 124;
    v5.pixels = qx::test::Rows24(4, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    EXPECT_EQ(IsBmpLoadable(dir.Write("v5.bmp", MakeBmp(v5))), S_OK);
    // The size field is complete and claims 64 bytes, but the file ends right after it.
    EXPECT_EQ(IsBmpLoadable(dir.Write("short.bmp", QByteArray("BM\x40\0\0\0", 6))), E_FAIL);
    // 14 bytes, as long as a BMP file header, so the length alone cannot be what rules it out.
    EXPECT_EQ(IsBmpLoadable(dir.Write("png.bmp", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0\0\0", 14))), E_FAIL);
    EXPECT_EQ(IsBmpLoadable(dir.File("missing.bmp")), E_FAIL);

    ReaderContextPtr context;
    int pages = 0;
    // The page count is 1 and the call succeeds even for a file that does not exist, so neither
    // says that the file can be read.
    EXPECT_EQ(GetBmpInfo(dir.File("missing.bmp"), pages), S_OK);
    EXPECT_EQ(pages, 1);

    CZuvezed m;
    ASSERT_EQ(OpenBmpReader(context, &m), S_OK);
    // Reading a missing file also returns S_OK; the failure shows in the model, which has built no
    // page. Open comes first because it creates the context the read uses, and Close resets that
    // pointer.
    EXPECT_EQ(ReadBmpFile(context.get(), dir.File("missing.bmp")), S_OK);
    EXPECT_EQ(m.GetPagesBuilt(), 0);
    EXPECT_EQ(CloseBmpReader(context), S_OK);
    EXPECT_FALSE(context);
}
