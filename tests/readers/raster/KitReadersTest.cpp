// The raster formats read through the kit: probes, placement, pixels against ImageMagick's own
// decoding, page by page loading, and hostile headers.
#include "KitFixture.h"

#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "readers/raster/KitBackEnds.h"
#include "support/DisplayListDump.h"
#include "support/RasterKitFiles.h"
#include "support/ImageCompare.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace qx::readers;
using namespace qx::test;
using qx::test::TempFolder;

namespace {

// A file that cannot be opened comes back as an empty array, so the failure shows up in the decode
// result the caller checks and not here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs one back end alone on bytes in memory with default options. Neither the probe nor the
// placement nor the model takes part, so pixel checks built on this say nothing about page size or
// resolution. Pages count from 0.
KitPage Decode(const KitBackEnd& backEnd, const QByteArray& file, int page = 0)
{
    return backEnd.loadPage({{}, qx::test::Bytes(file)}, page, {});
}

// Page size in drawing units of page `page` of a loaded model.
std::pair<int, int> Extent(CZuvezed& m, int page)
{
    // Starting from zero means that an extents call which writes nothing gives 0 x 0, which no
    // test here expects.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    m.GetPageExtents(page, x0, y0, x1, y1);
    return {x1 - x0, y1 - y0};
}

} // namespace

// Each accepted sample is paired with copies that differ in one field, so a wrong verdict points
// at the field the probe misread.
TEST(KitReaders, ProbesAcceptTheirFormatsHeaders)
{
    TempFolder dir;
    // The smallest icon file: a 6-byte header and one 16-byte directory entry make 22 bytes, then
    // comes a 40-byte bitmap header. The fields set below are type 1, one image, 32 x 32, the
    // image's offset 22, the bitmap header's size 40 and one colour plane. The rest stays zero,
    // including the entry's byte count.
    QByteArray icon(22 + 40, '\0');
    Put16(icon, 2, 1);
    Put16(icon, 4, 1);
    icon[6] = icon[7] = 32;
    Put32(icon, 18, 22);
    Put32(icon, 22, 40);
    Put16(icon, 22 + 12, 1);
    QByteArray wideIcon = icon;
    // The width is a single byte and cannot hold 256, so the format writes that size as 0; a probe
    // that refuses a zero width would lose these icons.
    wideIcon[6] = 0; // 256 pixels
    QByteArray oddIcon = icon;
    oddIcon[6] = 64;
    oddIcon[7] = 1;
    QByteArray packedIcon = icon;
    // This is the compression field of the bitmap header, 16 bytes into it. Any value but 0 means
    // that the pixels are not plain rows.
    Put32(packedIcon, 22 + 16, 1);
    const QByteArray pcx = MakePcx(4, 2, 8, 3, std::vector<std::uint32_t>(8, 0), {});
    QByteArray pcxOnePixel = pcx;
    // A PCX window names its last column, not its width, so a last column of 0 with the first at 0
    // is one pixel wide.
    Put16(pcxOnePixel, 8, 0);
    QByteArray pcx32 = pcx;
    // Byte 65 of a PCX header is the number of colour planes.
    pcx32[65] = 4;
    QByteArray edmics = MakeEdmics({std::vector<bool>(16, true)}, 300);

    struct Case {
        const char* name;
        // The probes share one signature, so a single loop can drive every format through this
        // pointer.
        HRESULT (*probe)(const QString&);
        QByteArray bytes;
        bool accepted;
    };
    // Lengths are given where the bytes are not plain text, so that the sample has exactly the
    // size its name speaks of. The shortened samples show which probes judge by the bytes they
    // have: 70 bytes of a PCX header are enough, three bytes of the DCX magic are not.
    const Case cases[] = {
        {"DCX magic, anything after", IsDcxLoadable, QByteArray("\xB1\x68\xDE\x3A\xFF", 5), true},
        {"DCX magic cut", IsDcxLoadable, QByteArray("\xB1\x68\xDE", 3), false},
        {"icon 32 x 32, bitmap", IsIcoLoadable, icon, true},
        {"icon 256 wide", IsIcoLoadable, wideIcon, true},
        {"icon 64 x 1", IsIcoLoadable, oddIcon, true},
        {"icon of type 2 (cursor)", IsIcoLoadable, icon.left(2) + QByteArray("\x02", 1) + icon.mid(3), false},
        {"icon compressed", IsIcoLoadable, packedIcon, false},
        {"PCX 8 bits x 3 planes", IsPcxLoadable, pcx, true},
        {"PCX header alone, short", IsPcxLoadable, pcx.left(70), true},
        {"PCX window one pixel wide", IsPcxLoadable, pcxOnePixel, false},
        {"PCX 8 bits x 4 planes", IsPcxLoadable, pcx32, false},
        {"Targa type 10 depth 24", IsTargaLoadable, TargaHeader(10, 1, 1, 24, 0), true},
        {"Targa short, type 2 depth 8", IsTargaLoadable, TargaHeader(2, 1, 1, 8, 0).left(17) + "\x08", true},
        {"Targa type 32", IsTargaLoadable, TargaHeader(32, 1, 1, 24, 0), false},
        {"Targa depth 12", IsTargaLoadable, TargaHeader(2, 1, 1, 12, 0), false},
        {"GIF8", IsGifLoadable, QByteArray("GIF89a"), true},
        {"GIF7", IsGifLoadable, QByteArray("GIF7"), false},
        {"Sfff 1", IsSffLoadable, QByteArray("Sfff\x01", 5), true},
        {"Sfff 2", IsSffLoadable, QByteArray("Sfff\x02", 5), false},
        {"EDMICS", IsEdmicsLoadable, edmics, true},
        {"EDMICS data offset past the end", IsEdmicsLoadable, QByteArray(edmics).replace(0, 4, Le32(0x10000)),
         false},
        {"EDMICS no height", IsEdmicsLoadable, QByteArray(edmics).replace(6, 2, Le16(0)), false},
        {"PNG three bytes", IsPngLoadable, QByteArray("\x89PN", 3), true},
    };
    // Every sample is written under the same name without an extension, so the verdict can rest on
    // the content alone. Any result other than S_OK counts as a refusal.
    for (const Case& c : cases)
        EXPECT_EQ(c.probe(dir.Write("probe", c.bytes)) == S_OK, c.accepted) << c.name;
}

// The file states 300 dpi, yet 960 x 480 pixels are laid out at 96: 960 / 96 is 10 inches, and at
// 1016 units to the inch that is 10160, with 5080 for the height. Had the stated 300 been used,
// the width would be 3251.
TEST(KitReaders, PcxIsPlacedAt96DpiWhateverItStates)
{
    TempFolder dir;
    const QString path =
        dir.Write("p.pcx", MakePcx(960, 480, 8, 1, IndexPattern(960, 480, 7), Palette(7), 300));
    CZuvezed m;
    // Type 0 leaves the format to the probes, so this also shows that a PCX file finds its own
    // reader.
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "ZSoft PCX Format");
    EXPECT_EQ(Extent(m, 0), std::make_pair(10160, 5080));
    EXPECT_EQ(m.GetResolution(), 96);
}

TEST(KitReaders, PcxDepthsMatchImageMagick)
{
    if (!qx::test::HaveConvert())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    struct Case {
        const char* name;
        // A colour count of 0 marks the case without a palette, where the pixels are colours
        // themselves and not indices.
        int bits, planes, colours;
    };
    // 45 is neither a multiple of 8 nor even, so rows of 1-bit and 4-bit pixels end inside a byte
    // and an error in the row padding would shift the picture.
    const int w = 45, h = 13;
    for (const Case c : {Case{"1 bit", 1, 1, 2}, Case{"1 bit x 4 planes", 1, 4, 16}, Case{"4 bits", 4, 1, 16},
                         Case{"8 bits", 8, 1, 200}, Case{"24 bits", 8, 3, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> px = IndexPattern(w, h, c.colours ? c.colours : 50);
        // Turns indices into colours whose three channels differ, so planes read in the wrong
        // order show up. Index 10 gives 0x1E3246 + 0x102030 = 0x2E5276.
        if (!c.colours)
            for (std::uint32_t& v : px)
                v = v * 0x030507 + 0x102030;
        // The bilevel file carries no table of its own, as most do: a set bit is black.
        const std::vector<std::uint32_t> palette =
            c.colours == 2 ? std::vector<std::uint32_t>{} : Palette(c.colours);
        // The picture goes through a file because ImageMagick has to read the very bytes the back
        // end decodes.
        const QString path = dir.Write("x.pcx", MakePcx(w, h, c.bits, c.planes, px, palette));
        const KitPage page = Decode(kPcxBackEnd, ReadAll(path));
        ASSERT_EQ(page.result, kKitOk) << page.reason.text.toStdString();
        const QImage expected = qx::test::MagickOnWhite(path, w, h);
        // Without this check a failed conversion would look like a wrong picture from the reader.
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(page.dib), expected));
    }
}

// A bilevel file whose header table holds two different colours is shown in them: ours say 0 is
// black and 1 white, and must not come back as a negative.
TEST(KitReaders, BilevelPcxTakesTheColoursOfItsOwnTable)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> table;
        // The colours expected for a 0 bit and for a 1 bit.
        QRgb clear, set;
    };
    // 19 pixels take two whole bytes and three bits of a third, so the last pixels of each row
    // test the cut byte as well.
    const std::vector<std::uint32_t> px = IndexPattern(19, 5, 2);
    // The last case is the default when there is no table: a set bit is black. It is the opposite
    // of the first case, so a reader that ignored the table would fail there, and one that took an
    // empty table for black and white would fail here.
    for (const Case& c : {Case{"black, white", {0, 0xFFFFFF}, qRgb(0, 0, 0), qRgb(255, 255, 255)},
                          Case{"white, black", {0xFFFFFF, 0}, qRgb(255, 255, 255), qRgb(0, 0, 0)},
                          Case{"navy, yellow", {0x000080, 0xFFFF00}, qRgb(0, 0, 128), qRgb(255, 255, 0)},
                          Case{"no table", {}, qRgb(255, 255, 255), qRgb(0, 0, 0)}}) {
        SCOPED_TRACE(c.name);
        const KitPage page = Decode(kPcxBackEnd, MakePcx(19, 5, 1, 1, px, c.table));
        ASSERT_EQ(page.result, kKitOk);
        const QImage image = qx::test::Opaque(page.dib);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_EQ(image.pixel(x, y), px[std::size_t(y) * 19 + x] ? c.set : c.clear) << x << "," << y;
    }
}

// Inside a DCX each page keeps the resolution its own PCX header states, unlike a PCX file on its
// own, which is placed at 96 dpi. The two pages differ in size, depth and resolution, so one
// page's values used for the other would be noticed.
TEST(KitReaders, DcxPagesLoadOnDemandAtTheirResolution)
{
    TempFolder dir;
    const QByteArray page0 = MakePcx(2000, 3, 1, 1, IndexPattern(2000, 3, 2), {0, 0xFFFFFF}, 200);
    QByteArray page1 = MakePcx(50, 20, 8, 1, IndexPattern(50, 20, 9), Palette(9), 0);
    // The magic number is followed by a list of page offsets that a zero ends. With two pages that
    // makes 4 + 4 * 3 = 16 bytes, so page 0 starts at 16 and page 1 at 16 plus the size of page 0.
    QByteArray dcx =
        Le32(987654321) + Le32(4 + 4 * 3) + Le32(4 + 4 * 3 + static_cast<quint32>(page0.size())) + Le32(0);
    dcx += page0 + page1;
    const QString path = dir.Write("d.dcx", dcx);
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "DCX Format");
    EXPECT_EQ(m.GetPageCount(), 2);
    // 2000 pixels at 200 dpi are 10 inches, hence 10160 units. Both checks come before page 1 is
    // loaded, so they speak of the first page alone.
    EXPECT_EQ(Extent(m, 0).first, 10160);
    EXPECT_EQ(m.GetResolution(), 200);
    int loaded = 0;
    ASSERT_EQ(m.LoadPage(1, loaded), S_OK);
    EXPECT_EQ(Extent(m, 1).first, 50 * 1016 / 72); // no resolution stated: 72 dpi
    // The opening load brought in page 0 and the call above page 1, so page 1's picture is the
    // second bitmap, at index 1.
    ASSERT_EQ(m.GetBitmapCount(), 2);
    EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(m.ExpandBitmap(1)),
                                      qx::test::Opaque(DecodePcxImage(qx::test::Bytes(page1), {}).dib)));
}

TEST(KitReaders, TargaVariantsMatchImageMagick)
{
    if (!qx::test::HaveConvert())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    const QString source = dir.File("p.png");
    ASSERT_TRUE(qx::test::Pattern(41, 17, 7).save(source));
    // Top-down, right-to-left 32-bit pixels with alpha, written here.
    QByteArray topDown = TargaHeader(2, 3, 2, 32, 0x28 | 0x10);
    // Six pixels for the 3 x 2 picture, each as blue, green, red and alpha. In the descriptor 0x20
    // says top row first, 0x10 says right to left, and the 8 gives the number of alpha bits. The
    // appended length of 4 is needed because some of these strings contain zero bytes, where a C
    // string would end.
    for (const char* bgra : {"\x10\x80\xF0\xFF", "\x00\x00\xFF\x80", "\xFF\xFF\xFF\x00", "\x20\x40\x60\xC0",
                             "\x00\xFF\x00\xFF", "\x90\x10\x10\x10"})
        topDown += QByteArray(bgra, 4);
    struct Case {
        const char* name;
        QStringList args;
        QString file; // or the bytes below
        QByteArray bytes;
        int w, h;
        // Largest difference allowed in the comparison. Only the case with alpha gets 1, since
        // blending over white rounds; the others must match exactly.
        int tolerance;
    };
    const Case cases[] = {
        {"plain", {"-type", "truecolor", "-compress", "none"}, {}, {}, 41, 17, 0},
        {"run-length", {"-type", "truecolor", "-compress", "RLE"}, {}, {}, 41, 17, 0},
        {"colour-mapped", {"-type", "palette", "-compress", "none"}, {}, {}, 41, 17, 0},
        {"grey run-length", {"-type", "grayscale", "-compress", "RLE"}, {}, {}, 41, 17, 0},
        {"top-down right-to-left with alpha", {}, {}, topDown, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.File("x.tga");
        // A case with bytes of its own is written as it stands; the others are made from the
        // source picture by ImageMagick with the case's arguments.
        if (c.bytes.isEmpty())
            ASSERT_TRUE(qx::test::Convert(QStringList{source} << c.args << path));
        else
            path = dir.Write("x.tga", c.bytes);
        const KitPage page = Decode(kTargaBackEnd, ReadAll(path));
        ASSERT_EQ(page.result, kKitOk) << page.reason.text.toStdString();
        const QImage expected = qx::test::MagickOnWhite(path, c.w, c.h);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(page.dib), expected, c.tolerance));
    }
}

// Sizes are checked through the model and pixels through the back end, both by page number, so the
// two paths must agree on which image is which page.
TEST(KitReaders, IconImagesAreTheFilesPages)
{
    if (!qx::test::HaveConvert())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    const QString source = dir.File("p.png");
    QImage art = qx::test::Pattern(48, 48, 5).convertToFormat(QImage::Format_ARGB32);
    // The left quarter gets transparency: fully clear in the upper half, half opaque (0x80) in the
    // lower. This separates a reader that only knows on and off from one that blends.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 12; ++x)
            art.setPixel(x, y, art.pixel(x, y) & (y < 24 ? 0x00FFFFFF : 0x80FFFFFF));
    ASSERT_TRUE(art.save(source));
    const QString ico = dir.File("x.ico");
    // The 48-pixel original comes first, then clones of 32, 16 and 256 pixels. The 16-pixel one
    // loses its alpha and is cut to 16 colours, so images of different kinds stand in one file.
    ASSERT_TRUE(qx::test::Convert({source,   "(", "-clone",  "0",     "-resize", "32x32",   ")",       "(",
                                   "-clone", "0", "-resize", "16x16", "-alpha",  "off",     "-colors", "16",
                                   ")",      "(", "-clone",  "0",     "-resize", "256x256", ")",       ico}));
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(ico, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "Windows Icon");
    ASSERT_EQ(m.GetPageCount(), 4);
    // In the order in which the images were given to ImageMagick; the pages must keep the file's
    // order and not be sorted by size.
    const int sizes[] = {48, 32, 16, 256};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        int loaded = 0;
        ASSERT_EQ(m.LoadPage(page, loaded), S_OK);
        const int n = sizes[page];
        // The pages are placed at 72 dpi with the fraction cut off: 48 pixels give 677 units
        // (677.33) and 16 give 225 (225.78).
        EXPECT_EQ(Extent(m, page).first, n * 1016 / 72);
        const KitPage decoded = Decode(kIconBackEnd, ReadAll(ico), page);
        ASSERT_EQ(decoded.result, kKitOk);
        // The number in brackets after the name makes ImageMagick read that one image of the file.
        const QImage expected = qx::test::MagickOnWhite(ico + QString("[%1]").arg(page), n, n);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(decoded.dib), expected, 1));
    }
}

TEST(KitReaders, GifPageIsItsFrameComposedOverTheEarlierOnes)
{
    if (!qx::test::HaveConvert())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    // Five frames at offsets on a 40 x 30 screen, left in place, cleared, restored, with
    // transparent parts.
    QImage f0(40, 30, QImage::Format_RGB32);
    f0.fill(qRgb(0, 0, 128));
    for (int y = 5; y < 13; ++y)
        for (int x = 5; x < 21; ++x)
            f0.setPixel(x, y, qRgb(255, 255, 0));
    // Smaller than the screen, so the pixels around it must come from the frame before.
    QImage f1(15, 12, QImage::Format_RGB32);
    f1.fill(qRgb(255, 0, 0));
    // Starts fully clear and gets a blue disc of about 7 pixels radius; what lies beneath must
    // show through around it.
    QImage f2(20, 20, QImage::Format_ARGB32);
    f2.fill(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x - 10) * (x - 10) + (y - 10) * (y - 10) < 50)
                f2.setPixel(x, y, qRgb(0, 0, 255));
    QImage f3(10, 10, QImage::Format_RGB32);
    f3.fill(qRgb(255, 165, 0));
    // A single opaque pixel on a clear frame: the last page is almost wholly the result of the
    // frames before it.
    QImage f4(8, 8, QImage::Format_ARGB32);
    f4.fill(0);
    f4.setPixel(3, 3, qRgb(0, 255, 0));
    const QImage frames[] = {f0, f1, f2, f3, f4};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(frames[i].save(dir.File(QString("f%1.png").arg(i))));
    const QString gif = dir.File("a.gif");
    // A dispose setting holds for the images named after it. Frame 0 stays, frame 1's area is
    // cleared before frame 2, frame 2 is undone before frame 3, and frame 3 stays under frame 4. A
    // mistake in one of these steps shows in the page that follows.
    ASSERT_TRUE(qx::test::Convert({"-dispose",
                                   "none",
                                   "-page",
                                   "40x30+0+0",
                                   dir.File("f0.png"),
                                   "-dispose",
                                   "background",
                                   "-page",
                                   "40x30+10+8",
                                   dir.File("f1.png"),
                                   "-dispose",
                                   "previous",
                                   "-page",
                                   "40x30+2+2",
                                   dir.File("f2.png"),
                                   "-dispose",
                                   "none",
                                   "-page",
                                   "40x30+25+15",
                                   dir.File("f3.png"),
                                   "-page",
                                   "40x30+0+0",
                                   dir.File("f4.png"),
                                   gif}));
    // Coalescing writes each frame as the full screen seen at that moment, c0.png to c4.png, which
    // is what each page has to show.
    ASSERT_TRUE(qx::test::Convert({gif, "-coalesce", dir.File("c%d.png")}));

    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(gif, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "GIF");
    EXPECT_EQ(m.GetPageCount(), 5);
    // Searching backwards from position 0 can only match at the start, so this asks for a line
    // that begins with the word. The first page is recorded as a plain bitmap; page 2, loaded
    // later on demand, is recorded as a compressed one.
    EXPECT_EQ(qx::test::DumpPage(m, 0)[0].rfind("bitmap ", 0), 0u);
    int loaded = 0;
    ASSERT_EQ(m.LoadPage(2, loaded), S_OK);
    EXPECT_EQ(qx::test::DumpPage(m, 2)[0].rfind("cbitmap ", 0), 0u);
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        // The call gets only the file and a page number, so page 4 has to be composed from the
        // frames before it without the caller having asked for them.
        const KitPage decoded = Decode(kGifBackEnd, ReadAll(gif), page);
        ASSERT_EQ(decoded.result, kKitOk);
        const QImage expected = qx::test::MagickOnWhite(dir.File(QString("c%1.png").arg(page)), 40, 30);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(decoded.dib), expected));
    }

    // A page past the last: the read answers 0 and the model gets nothing.
    CZuvezed other;
    qx::model::ReaderContextPtr context;
    // The reader's own entry points are used here in their order of open, read and close. Page 7
    // of a five-frame file is not an error, so the missing bitmap is the only sign of it.
    ASSERT_EQ(OpenGifReader(context, &other), S_OK);
    EXPECT_EQ(ReadGifFile(context.get(), gif, 7), S_OK);
    EXPECT_EQ(other.GetBitmapCount(), 0);
    EXPECT_EQ(CloseGifReader(context), S_OK);
}

TEST(KitReaders, SffPagesMatchSfftobmp)
{
    TempFolder dir;
    const int w = 1728;
    // The pages differ in height and in pattern, so exchanged pages or a wrong page start cannot
    // pass.
    const auto page0 = FaxRows(w, 40, 0), page1 = FaxRows(w, 25, 7);
    const QString path = dir.Write("f.sff", MakeSff({page0, page1}, w, false));
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "Structured Fax Format");
    EXPECT_EQ(m.GetPageCount(), 2);
    // The two axes have different resolutions, 203 across and 98 down. 1728 pixels give 8648 units
    // and 40 rows give 414, both cut down.
    EXPECT_EQ(Extent(m, 0), std::make_pair(w * 1016 / 203, 40 * 1016 / 98));
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const KitPage decoded = Decode(kSffBackEnd, ReadAll(path), page);
        ASSERT_EQ(decoded.result, kKitOk);
        EXPECT_EQ(decoded.dib.BitCount(), 1);
        // Compared with the rows the file was made from, so this part needs no outside tool.
        EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(decoded.dib), FromRows(page ? page1 : page0)));
    }
    // The skip stands after the reader's own checks, which therefore run on every machine; only
    // the comparison with the tool is left out.
    if (QStandardPaths::findExecutable("sfftobmp").isEmpty())
        GTEST_SKIP() << "sfftobmp is not installed";
    ASSERT_EQ(QProcess::execute("sfftobmp", {"-q", "-r", "-p", path, "-o", dir.File("out.pbm")}), 0);
    // Sorted by name, so that the position in the list can serve as the page number. The count is
    // checked next, before the list is indexed.
    const QStringList written = QDir(dir.Path()).entryList({"out*.pbm"}, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2);
    for (int page = 0; page < 2; ++page) {
        const QImage reference(dir.File(written[page]));
        ASSERT_FALSE(reference.isNull());
        EXPECT_TRUE(
            qx::test::ImagesMatch(qx::test::Opaque(Decode(kSffBackEnd, ReadAll(path), page).dib), reference));
    }
}

TEST(KitReaders, EdmicsTilesComeBackPixelEqual)
{
    std::vector<std::vector<bool>> rows(700, std::vector<bool>(1100, false));
    // Diagonal bands of 7 x 5 blocks with a thin line across them. The pattern runs on over the
    // whole picture, so a tile put in the wrong place or cut at the wrong edge breaks it.
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1100; ++x)
            rows[y][x] = ((x / 7 + y / 5) % 4 == 0) || x == y;
    TempFolder dir;
    // 0x2C01 is 300 with its bytes exchanged; the second tile is stored plain.
    const QString path = dir.Write("e.c4", MakeEdmics(rows, 0x2C01, {1}));
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), "EDMICS Group 4");
    EXPECT_EQ(m.GetResolution(), 300);
    // 1100 pixels at 300 dpi give 3725 units and 700 give 2370. With the resolution taken as
    // stored, 11265, the page would be only 99 units wide.
    EXPECT_EQ(Extent(m, 0), std::make_pair(1100 * 1016 / 300, 700 * 1016 / 300));
    QString description;
    m.GetPageDescription(0, description);
    EXPECT_EQ(description, "CCITT-G4");
    EXPECT_EQ(m.GetBitsPerPixel(), 1);
    // The tiles are joined into one bitmap for the page, not placed one by one.
    ASSERT_EQ(m.GetBitmapCount(), 1);
    const qx::PackedDib dib = m.ExpandBitmap(0);
    EXPECT_EQ(dib.BitCount(), 1);
    EXPECT_TRUE(qx::test::ImagesMatch(qx::test::Opaque(dib), FromRows(rows)));
}

TEST(KitReaders, HostileHeadersGiveAtMostAnEmptyPage)
{
    TempFolder dir;
    // A valid 8 x 2 file whose header is then changed. The last column and row become 65534, which
    // means 65535 pixels each way, and 8192 bytes to the row is what that width needs at one bit a
    // pixel, so the header agrees with itself and only the data are lacking.
    QByteArray hugePcx = MakePcx(8, 2, 1, 1, std::vector<std::uint32_t>(16, 1), {0, 0xFFFFFF});
    Put16(hugePcx, 8, 65534);
    Put16(hugePcx, 10, 65534);
    Put16(hugePcx, 66, 8192);
    // The file is 12 bytes long, and its one page is said to start at byte 100000.
    const QByteArray dcxPastEnd = Le32(987654321) + Le32(100000) + Le32(0);
    QByteArray rleRow = TargaHeader(10, 4, 2, 24, 0);
    rleRow += QByteArray("\xFF\x01\x02\x03", 4); // one packet of 128 pixels for 8
    // 0x85 announces a run of 6 pixels, but only two of the three colour bytes follow, so the data
    // end inside a pixel.
    QByteArray rleFile = TargaHeader(10, 4, 2, 24, 0) + QByteArray("\x85\x01\x02", 3);
    QByteArray iconOutside(22 + 40, '\0');
    Put16(iconOutside, 2, 1);
    Put16(iconOutside, 4, 1);
    iconOutside[6] = iconOutside[7] = 32;
    // The entry's byte count is far beyond the 62 bytes of the file, while its offset is valid.
    // Adding the two in 32 signed bits would overflow.
    Put32(iconOutside, 14, 0x7FFFFFFF);
    Put32(iconOutside, 18, 22);
    Put32(iconOutside, 22, 40);
    Put16(iconOutside, 22 + 12, 1);
    QByteArray sffLong = MakeSff({FaxRows(64, 3, 1)}, 64, true);
    // Takes the last two bytes off so that the overlong record follows the page's earlier data.
    sffLong.chop(2);
    sffLong += QByteArray("\x00\xFF\x7F\x01", 4); // a line record of 32767 bytes
    QByteArray edmicsIndex = MakeEdmics({std::vector<bool>(16, true)}, 300);
    // The offset itself lies inside the file, but only two bytes remain behind it, so a check of
    // the offset alone would not be enough.
    Put32(edmicsIndex, 0, static_cast<quint32>(edmicsIndex.size() - 2));

    struct Case {
        const char* name;
        int type;
        QByteArray bytes;
        // An upper bound, because a run that goes wrong may still leave part of a picture, and
        // either outcome is accepted.
        int bitmaps; // at most
    };
    using namespace qx::model;
    const Case cases[] = {
        {"PCX claiming 65535 x 65535", FT_PCX, hugePcx, 0},
        {"DCX offset past the end", FT_DCX, dcxPastEnd, 0},
        {"Targa run past the row", FT_TARGA, rleRow, 1},
        {"Targa run past the file", FT_TARGA, rleFile, 1},
        {"icon entry outside the file", FT_ICO, iconOutside, 0},
        {"SFF record longer than the file", FT_SFF, sffLong, 1},
        {"EDMICS tile index past the end", FT_EDMICS, edmicsIndex, 0},
    };
    // Loading must answer S_OK even for these files: damage shows as a missing or partial picture,
    // not as a failed load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZuvezed m;
        // The type is given: some of these files no longer pass their probe.
        ASSERT_EQ(LoadDrawingFile(dir.Write("hostile", c.bytes), c.type, &m, 0), S_OK);
        EXPECT_LE(m.GetBitmapCount(), c.bitmaps);
    }
}

TEST(KitReaders, PlacementResolutionFollowsTheMembersRule)
{
    struct Case {
        KitResolution rule;
        int statedX, statedY;
        int x, y;
    };
    // With the File rule each axis is judged alone: a value that is not positive becomes 72 and
    // the other axis is kept. Under ByteExchange 0x2C01 (11265) becomes 0x012C, which is 300,
    // while 400 stays as it is, although its exchange would give 36865.
    const Case cases[] = {
        {KitResolution::File, 200, 100, 200, 100},
        {KitResolution::File, 0, 0, 72, 72}, // no resolution stated
        {KitResolution::File, -5, 300, 72, 300},
        {KitResolution::Fixed96, 300, 300, 96, 96},
        {KitResolution::ByteExchange, 0x2C01, 0x2C01, 300, 300},
        {KitResolution::ByteExchange, 0, 20000, 72, 72}, // the exchange gives 0
        {KitResolution::ByteExchange, 400, 400, 400, 400},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        KitPlacementDpi(c.rule, c.statedX, c.statedY, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.statedX << " " << c.statedY;
    }
}
