// The TIFF reader: pages against libtiff's own tools (tiffcp writes the files, tiff2rgba and
// tiffdump judge them), compression names, page properties from a file written here, TIFFs
// inside print jobs, and damaged files that must come out as at most an empty page.
#include "app/Settings.h"
#include "app/TranslationStrings.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/MemoryBudget.h"
#include "model/Zuvezed.h"
#include "platform/TempFile.h"
#include "readers/raster/JpegFixture.h"
#include "readers/raster/TiffDecoder.h"
#include "readers/raster/TiffReader.h"
#include "support/ImageCompare.h"
#include "support/OutsideTools.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/TextTable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace qx::readers;
using qx::test::RecordingSink;
using qx::test::HaveTools;
using qx::test::FileContents;
using qx::test::RunTool;
using qx::test::TempFolder;
using qx::test::TextTable;
using qx::test::TiffBlock;
using qx::test::TiffEntry;

namespace {

std::map<QString, QString> Properties(const CZuvezed& model, int page)
{
    std::map<QString, QString> out;
    for (int i = 0; i < model.GetPagePropertyCount(page); ++i) {
        QString k, v;
        model.GetPageProperty(page, i, k, v);
        out[k] = v;
    }
    return out;
}

// Reads one page of a file through the reader's own page procedure into a recording sink.
HRESULT ReadPage(RecordingSink& sink, const QByteArray& bytes, int page,
                 qx::model::CMemoryBudget* budget = nullptr, qx::model::READFAILURE* reason = nullptr)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    return ReadTiffPage(sink, device, page, budget, reason);
}

// Four small pictures of the kinds the reader tells apart: bilevel, grey, palette and colour.
class TiffFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTools({"convert", "tiffcp", "tiff2rgba", "tiffdump"}))
            GTEST_SKIP() << "ImageMagick and libtiff-tools are needed";
        const auto make = [this](const char* name, QStringList args) {
            args.prepend(QStringLiteral("64x48"));
            args.prepend(QStringLiteral("-size"));
            args << QStringLiteral("-alpha") << QStringLiteral("off") << QStringLiteral("-compress")
                 << QStringLiteral("none") << dir.File(QString::fromLatin1(name));
            RunTool(QStringLiteral("convert"), args);
        };
        make("bi.tif", {"xc:white", "-fill", "black", "-draw", "circle 30,24 30,6", "-draw", "line 0,0 63,47",
                        "-depth", "1", "-density", "150", "-units", "PixelsPerInch"});
        make("grey.tif", {"gradient:black-white", "-colorspace", "Gray", "-depth", "8", "-density", "72",
                          "-units", "PixelsPerInch"});
        make("pal.tif", {"plasma:fractal", "-colors", "12", "-type", "Palette"});
        make("rgb.tif", {"plasma:fractal", "-type", "TrueColor", "-depth", "8", "-density", "40", "-units",
                         "PixelsPerCentimeter"});
    }

    // tiffcp with options from one file to another; answers the output's path.
    QString Copy(const QStringList& options, const QString& from, const QString& to)
    {
        QStringList args = options;
        args << dir.File(from) << dir.File(to);
        RunTool(QStringLiteral("tiffcp"), args);
        return dir.File(to);
    }

    // tiff2rgba's picture of a one-page file, through ImageMagick into a PNG Qt reads.
    QImage Oracle(const QString& name)
    {
        const QString rgba = dir.File(name + QStringLiteral(".rgba.tif"));
        const QString png = dir.File(name + QStringLiteral(".png"));
        RunTool(QStringLiteral("tiff2rgba"), {dir.File(name), rgba});
        RunTool(QStringLiteral("convert"), {rgba, QStringLiteral("-background"), QStringLiteral("white"),
                                            QStringLiteral("-flatten"), png});
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    TempFolder dir;
};

// Ten pages of every layout: the reader keeps depth and pixels of each, and the load records the
// first page only, declaring the others.
TEST_F(TiffFiles, TenPagesLoadOnDemandWithTheirDepthPixelsAndTags)
{
    struct Page {
        QStringList options;
        const char* from;
        int bitCount;
    };
    const std::vector<Page> pages = {
        {{"-c", "g4"}, "bi.tif", 1},
        {{"-c", "none"}, "bi.tif", 1},
        {{"-c", "packbits"}, "grey.tif", 8},
        {{"-c", "lzw"}, "pal.tif", 8},
        {{"-c", "zip"}, "rgb.tif", 24},
        {{"-f", "lsb2msb", "-c", "g4"}, "bi.tif", 1}, // Group 4 with its bits reversed
        {{"-c", "g4", "-r", "16"}, "bi.tif", 1},      // three strips, each its own coding
        {{"-c", "lzw"}, "rgb.tif", 24},
        {{"-c", "g3"}, "bi.tif", 1},
        {{"-c", "zip"}, "grey.tif", 8},
    };
    QStringList parts;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString name = QStringLiteral("p%1.tif").arg(i);
        Copy(pages[i].options, QString::fromLatin1(pages[i].from), name);
        parts << dir.File(name);
    }
    parts << dir.File(QStringLiteral("ten.tif"));
    RunTool(QStringLiteral("tiffcp"), parts);
    const QString ten = dir.File(QStringLiteral("ten.tif"));

    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(ten, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_TIFF);
    EXPECT_EQ(model.GetFormatName(), QStringLiteral("TIFF Raster"));
    EXPECT_EQ(model.GetDeclaredPageCount(), 10);
    int w = 0, h = 0;
    EXPECT_EQ(model.GetPageSize(0, w, h), 1);
    EXPECT_EQ(model.GetPageSize(4, w, h), 0);
    EXPECT_EQ(model.GetResolution(), 150);
    EXPECT_EQ(model.GetBitmapCount(), 1);

    int loadedNow = 0;
    ASSERT_EQ(model.LoadPage(4, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(model.GetPageSize(4, w, h), 1);
    // Directory 4's properties are the first values tiffdump lists for it.
    const QByteArray dump = RunTool(QStringLiteral("tiffdump"), {ten});
    const QList<QByteArray> directories = dump.split('\n');
    std::map<QString, QString> expected;
    int directory = -1;
    static const QRegularExpression entry(
        QStringLiteral(R"(^\S+ \((\d+)\) (\w+) \(\d+\) (\d+)<([^ >]+)[ >])"));
    for (const QByteArray& l : directories) {
        if (l.startsWith("Directory "))
            ++directory;
        const auto m = entry.match(QString::fromLatin1(l));
        if (directory != 4 || !m.hasMatch())
            continue;
        const QString type = m.captured(2);
        if (type == QLatin1String("SHORT") || type == QLatin1String("LONG") || type == QLatin1String("BYTE"))
            expected[m.captured(1)] = m.captured(4);
    }
    const auto props = Properties(model, 4);
    ASSERT_FALSE(expected.empty());
    for (const auto& [key, value] : expected) {
        if (key == QLatin1String("259"))
            continue;
        EXPECT_EQ(props.count(key) ? props.at(key) : QString(), value) << "tag " << key.toStdString();
    }
    EXPECT_EQ(props.at(QStringLiteral("259")), QStringLiteral("8 (None)"));

    // Every page's pixels are tiff2rgba's, in the depth its layout keeps.
    const QByteArray bytes = FileContents(ten);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        RecordingSink sink;
        ASSERT_EQ(ReadPage(sink, bytes, static_cast<int>(i)), S_OK);
        ASSERT_EQ(sink.Bitmaps().size(), 1u);
        const qx::PackedDib& dib = sink.Bitmaps().front();
        EXPECT_EQ(dib.BitCount(), pages[i].bitCount);
        EXPECT_TRUE(qx::test::ImagesMatch(dib.ToQImage(), Oracle(QStringLiteral("p%1.tif").arg(i))));
        EXPECT_EQ(sink.LinesOf(i == 0 ? "Bitmap" : "CompressedBitmap").size(), 1u);
        EXPECT_EQ(sink.LinesOf(i == 0 ? "EndDocument" : "EndPage").size(), 1u);
    }
}

// The compression names the page and its property 259; the note names the tags.
TEST_F(TiffFiles, CompressionNamesThePage)
{
    TextTable table;
    struct Case {
        const char* option;
        const char* description;
        const char* property;
    };
    const Case cases[] = {
        {"g4", "CCITT G4", "4 (CCITT G4)"},
        {"none", "None", "1 (None)"},
        {"packbits", "Machintosh RLE", "32773 (Machintosh RLE)"},
        {"lzw", "LZW", "5 (LZW)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const QString path =
            Copy({"-c", QString::fromLatin1(c.option)}, QStringLiteral("bi.tif"), QStringLiteral("c.tif"));
        CZuvezed model;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(path, qx::model::FT_TIFF, &model, 0), S_OK);
        QString description;
        model.GetPageDescription(0, description);
        EXPECT_EQ(description, QString::fromLatin1(c.description));
        EXPECT_EQ(Properties(model, 0)[QStringLiteral("259")], QString::fromLatin1(c.property));
        EXPECT_EQ(model.GetDocumentNote(), QStringLiteral("TIFF Tags"));
    }
}

// A page shows its rows as the file stores them, whatever its orientation tag says, in every
// layout: those read row by row and those read through libtiff's RGBA reading (tiles, CMYK, 16-bit
// samples) alike. None comes out flipped, and none stored on its side comes out mirrored.
TEST_F(TiffFiles, EveryLayoutShowsItsRowsAsStoredWhateverItsOrientation)
{
    if (!HaveTools({"tiffset"}))
        GTEST_SKIP() << "libtiff-tools are needed";
    RunTool(QStringLiteral("convert"), {dir.File(QStringLiteral("rgb.tif")), QStringLiteral("-colorspace"),
                                        QStringLiteral("CMYK"), dir.File(QStringLiteral("cmyk.tif"))});
    RunTool(QStringLiteral("convert"), {dir.File(QStringLiteral("grey.tif")), QStringLiteral("-depth"),
                                        QStringLiteral("16"), dir.File(QStringLiteral("grey16.tif"))});
    struct Layout {
        QStringList options;
        const char* from;
    };
    const Layout layouts[] = {
        {{"-c", "g4"}, "bi.tif"},    {{"-c", "lzw"}, "grey.tif"},
        {{"-c", "lzw"}, "rgb.tif"},  {{"-c", "lzw", "-t", "-w", "16", "-l", "16"}, "rgb.tif"},
        {{"-c", "zip"}, "cmyk.tif"}, {{"-c", "zip"}, "grey16.tif"},
    };
    for (const Layout& layout : layouts) {
        const QString plain = Copy(layout.options, QString::fromLatin1(layout.from), QStringLiteral("o.tif"));
        RecordingSink stored;
        ASSERT_EQ(ReadPage(stored, FileContents(plain), 0), S_OK);
        ASSERT_EQ(stored.Bitmaps().size(), 1u);
        for (const char* orientation : {"2", "3", "4", "5", "6", "7", "8"}) {
            SCOPED_TRACE(std::string(layout.from) + " " + layout.options.join(u' ').toStdString() +
                         ", orientation " + orientation);
            RunTool(QStringLiteral("tiffset"),
                    {QStringLiteral("-s"), QStringLiteral("274"), QString::fromLatin1(orientation), plain});
            RecordingSink turned;
            ASSERT_EQ(ReadPage(turned, FileContents(plain), 0), S_OK);
            ASSERT_EQ(turned.Bitmaps().size(), 1u);
            EXPECT_TRUE(qx::test::ImagesMatch(turned.Bitmaps().front().ToQImage(),
                                              stored.Bitmaps().front().ToQImage()));
        }
    }
}

// 16-bit CMYK, as prepress tools write it, shows the picture its 8-bit form shows, in every strip
// layout; libtiff's own picture reader leaves it white.
TEST_F(TiffFiles, SixteenBitCmykShowsThePictureOfItsEightBitForm)
{
    for (const char* depth : {"8", "16"})
        RunTool(QStringLiteral("convert"),
                {dir.File(QStringLiteral("rgb.tif")), QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                 QStringLiteral("-depth"), QString::fromLatin1(depth),
                 dir.File(QStringLiteral("cmyk%1.tif").arg(QString::fromLatin1(depth)))});
    RecordingSink eight;
    ASSERT_EQ(ReadPage(eight, FileContents(dir.File(QStringLiteral("cmyk8.tif"))), 0), S_OK);
    ASSERT_EQ(eight.Bitmaps().size(), 1u);
    // Strips, and tiles that the page's edges cut.
    const QStringList layouts[] = {{"-c", "none"},
                                   {"-c", "zip:2", "-r", "5"},
                                   {"-c", "lzw", "-B"},
                                   {"-c", "none", "-t", "-w", "16", "-l", "16"},
                                   {"-c", "zip", "-t", "-w", "48", "-l", "32"}};
    for (const QStringList& layout : layouts) {
        SCOPED_TRACE(layout.join(u' ').toStdString());
        RecordingSink sixteen;
        ASSERT_EQ(ReadPage(sixteen,
                           FileContents(Copy(layout, QStringLiteral("cmyk16.tif"), QStringLiteral("o.tif"))),
                           0),
                  S_OK);
        ASSERT_EQ(sixteen.Bitmaps().size(), 1u);
        EXPECT_EQ(sixteen.Bitmaps().front().BitCount(), 24);
        EXPECT_TRUE(qx::test::ImagesMatch(sixteen.Bitmaps().front().ToQImage(),
                                          eight.Bitmaps().front().ToQImage(), 2));
    }
}

// Uncompressed tiles of any size, also those of no whole number of kilobytes, give the picture
// libtiff's own tool gives.
TEST_F(TiffFiles, UncompressedTilesOfEverySizeShowTheirPicture)
{
    for (const char* from : {"rgb.tif", "grey.tif"}) {
        for (const char* size : {"16", "32", "256"}) {
            SCOPED_TRACE(std::string(from) + " in tiles of " + size);
            const QString tiled = Copy({"-c", "none", "-t", "-w", size, "-l", "16"},
                                       QString::fromLatin1(from), QStringLiteral("t.tif"));
            RecordingSink sink;
            ASSERT_EQ(ReadPage(sink, FileContents(tiled), 0), S_OK);
            ASSERT_EQ(sink.Bitmaps().size(), 1u);
            EXPECT_TRUE(
                qx::test::ImagesMatch(sink.Bitmaps().front().ToQImage(), Oracle(QStringLiteral("t.tif"))));
        }
    }
}

// Pages with an alpha channel lie on white as ImageMagick lays them, grey or colour, with the alpha
// associated with the colours or not.
TEST_F(TiffFiles, TransparentPagesLieOnWhiteAsImageMagickLaysThem)
{
    struct Case {
        const char* from;
        const char* alpha;
        const char* depth;
        QStringList layout; // tiffcp options the page is rewritten with; none keeps it as written
    };
    const Case cases[] = {
        {"grey.tif", "unassociated", "8", {}},
        {"grey.tif", "associated", "8", {}},
        {"rgb.tif", "unassociated", "8", {}},
        {"rgb.tif", "associated", "8", {}},
        {"grey.tif", "unassociated", "16", {}},
        {"grey.tif", "associated", "16", {}},
        {"grey.tif", "unassociated", "16", {"-t", "-w", "16", "-l", "16"}},
        {"grey.tif", "associated", "16", {"-B", "-c", "zip", "-r", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.alpha + " " + c.depth + " " +
                     c.layout.join(QLatin1Char(' ')).toStdString());
        QString tif = dir.File(QStringLiteral("alpha.tif"));
        const QString png = dir.File(QStringLiteral("alpha.png"));
        // Opaque at the left edge, clear at the right.
        RunTool(QStringLiteral("convert"),
                {dir.File(QString::fromLatin1(c.from)), QStringLiteral("-depth"),
                 QString::fromLatin1(c.depth), QStringLiteral("-alpha"), QStringLiteral("set"),
                 QStringLiteral("-channel"), QStringLiteral("A"), QStringLiteral("-fx"),
                 QStringLiteral("1-i/w"), QStringLiteral("+channel"), QStringLiteral("-define"),
                 QStringLiteral("tiff:alpha=") + QString::fromLatin1(c.alpha), tif});
        if (!c.layout.isEmpty())
            tif = Copy(c.layout, QStringLiteral("alpha.tif"), QStringLiteral("alpha-copy.tif"));
        RunTool(QStringLiteral("convert"), {tif, QStringLiteral("-background"), QStringLiteral("white"),
                                            QStringLiteral("-alpha"), QStringLiteral("remove"), png});
        RecordingSink sink;
        ASSERT_EQ(ReadPage(sink, FileContents(tif), 0), S_OK);
        ASSERT_EQ(sink.Bitmaps().size(), 1u);
        EXPECT_TRUE(qx::test::ImagesMatch(sink.Bitmaps().front().ToQImage(),
                                          QImage(png).convertToFormat(QImage::Format_RGB32), 1));
    }
}

// A 16-bit grey page with its alpha in a plane of its own, zero for white, written by hand: white
// and black fully opaque, then black half and not at all opaque.
TEST(TiffAlpha, SixteenBitGreyWithAlphaInItsOwnPlaneLiesOnWhite)
{
    TiffBlock b(true);
    std::vector<TiffEntry> entries = {
        b.Short(256, 4), b.Short(257, 1), {258, 3, 2, b.U16(16) + b.U16(16)},
        b.Short(259, 1), b.Short(262, 0), {273, 3, 2, b.U16(0) + b.U16(0)},
        b.Short(277, 2), b.Short(278, 1), {279, 3, 2, b.U16(8) + b.U16(8)},
        b.Short(284, 2), b.Short(338, 2),
    };
    const std::uint32_t dir = b.Add(entries);
    const auto grey = static_cast<std::uint32_t>(b.Data().size());
    b.SetValue(dir, 5, grey << 16 | (grey + 8));
    const QByteArray planes = b.U16(0) + b.U16(0xFFFF) + b.U16(0xFFFF) + b.U16(0xFFFF) + b.U16(0xFFFF) +
                              b.U16(0xFFFF) + b.U16(0x8080) + b.U16(0);
    RecordingSink sink;
    ASSERT_EQ(ReadPage(sink, b.Data() + planes, 0), S_OK);
    ASSERT_EQ(sink.Bitmaps().size(), 1u);
    const QImage page = sink.Bitmaps().front().ToQImage();
    ASSERT_EQ(page.size(), QSize(4, 1));
    const int expected[] = {255, 0, 127, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qGray(page.pixel(x, 0)), expected[x]) << "pixel " << x;
}

// A page whose pixel rows pass the budget is refused before anything is allocated.
TEST_F(TiffFiles, APageOverTheBudgetIsRefused)
{
    RunTool(QStringLiteral("convert"), {"-size", "3000x3000", "xc:red", "-depth", "8", "-compress", "zip",
                                        dir.File(QStringLiteral("big.tif"))});
    qx::model::CMemoryBudget budget(4 * 1024 * 1024);
    RecordingSink sink;
    qx::model::READFAILURE reason;
    EXPECT_EQ(ReadPage(sink, FileContents(dir.File(QStringLiteral("big.tif"))), 0, &budget, &reason),
              E_OUTOFMEMORY);
    EXPECT_TRUE(sink.Lines().empty());
    EXPECT_EQ(reason.cause, qx::model::ReadFailure::Budget);
    EXPECT_TRUE(budget.Refused());
}

// A one-row bilevel page whose directory carries the tags under test, written by hand.
QByteArray TaggedFile(const std::vector<TiffEntry>& extra)
{
    TiffBlock b(false);
    std::vector<TiffEntry> entries = {
        b.Short(256, 40000),       b.Short(257, 1),
        b.Short(258, 1),           b.Short(259, 1),
        b.Short(262, 0),           b.Long(273, 0),
        b.Short(277, 1),           b.Long(278, 1),
        b.Long(279, 5000),         b.Rational(282, 3000, 10),
        b.Rational(283, 3000, 10), b.Short(296, 2),
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::sort(entries.begin(), entries.end(),
              [](const TiffEntry& a, const TiffEntry& c) { return a.tag < c.tag; });
    const std::uint32_t dir = b.Add(entries);
    const auto pixels = static_cast<std::uint32_t>(b.Data().size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tag == 273)
            b.SetValue(dir, static_cast<int>(i), pixels);
    QByteArray row(5000, '\0');
    row[0] = static_cast<char>(0x80);
    return b.Data() + row;
}

// A Group 4 page of `width` x `height` pixels in strips of `rowsPerStrip` rows, each strip the
// given bytes of code.
QByteArray G4File(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip,
                  const std::vector<QByteArray>& strips)
{
    TiffBlock b(false);
    QByteArray offsets, counts;
    for (const QByteArray& s : strips) {
        offsets += b.U32(0);
        counts += b.U32(static_cast<std::uint32_t>(s.size()));
    }
    const auto count = static_cast<std::uint32_t>(strips.size());
    const std::vector<TiffEntry> entries = {
        b.Long(256, width), b.Long(257, height),       b.Short(258, 1),
        b.Short(259, 4),    b.Short(262, 0),           {273, 4, count, offsets},
        b.Short(277, 1),    b.Long(278, rowsPerStrip), {279, 4, count, counts},
    };
    const std::uint32_t dir = b.Add(entries);
    QByteArray file = b.Data();
    // The strips follow the directory. One offset stands in its entry (the sixth); more stand
    // first in the values after the directory.
    std::uint32_t at = static_cast<std::uint32_t>(file.size());
    QByteArray offsetValues;
    for (const QByteArray& s : strips) {
        offsetValues += b.U32(at);
        at += static_cast<std::uint32_t>(s.size());
    }
    const qsizetype where = count == 1 ? dir + 2 + 12 * 5 + 8 : dir + 2 + 12 * qsizetype(entries.size()) + 4;
    file.replace(where, offsetValues.size(), offsetValues);
    for (const QByteArray& s : strips)
        file += s;
    return file;
}

// A page of Group 4 code is as tall as its code reaches: six bytes declaring 100000 x 100000
// pixels must not clear 1.25 GB of blank rows, and the page says it ends early.
TEST(TiffG4, APageIsAsTallAsItsCodeReachesAndSaysItEndsEarly)
{
    // Each 0xFF byte codes eight rows that repeat the white row above.
    struct Case {
        const char* name;
        QByteArray file;
        int width;
        int rows;
    };
    const Case cases[] = {
        {"one strip declaring 100000 rows", G4File(100000, 100000, 100000, {QByteArray(6, '\xff')}), 100000,
         48},
        {"a short strip followed by another",
         G4File(1000, 1000, 500, {QByteArray(6, '\xff'), QByteArray(2, '\xff')}), 1000, 516},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        qx::model::READFAILURE reason;
        EXPECT_EQ(ReadPage(sink, c.file, 0, nullptr, &reason), S_OK);
        ASSERT_EQ(sink.Bitmaps().size(), 1u);
        EXPECT_EQ(sink.Bitmaps()[0].Width(), c.width);
        EXPECT_EQ(sink.Bitmaps()[0].RowCount(), c.rows);
        EXPECT_EQ(reason.cause, qx::model::ReadFailure::Truncated);
    }
}

TEST(TiffTags, EachFieldTypeGivesItsProperty)
{
    TiffBlock b(false);
    double d = 2.71828;
    QByteArray dbl(8, '\0');
    std::memcpy(dbl.data(), &d, 8);
    float f = 1.5f;
    QByteArray flt(4, '\0');
    std::memcpy(flt.data(), &f, 4);
    const QByteArray file = TaggedFile({
        b.SRational(33000, -7, 2),
        {33001, 12, 1, dbl},
        {33002, 11, 1, flt},
        b.Ascii(315, QByteArray("M\xFCller")), // Windows-1252
        {33003, 1, 1, QByteArray("\xC8", 1)},
        b.Rational(33004, 5, 0), // a zero denominator counts as 1
    });
    TempFolder dir;
    const QString path = dir.Write(QStringLiteral("tags.tif"), file);
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
    ASSERT_EQ(model.GetBitmapCount(), 1);
    EXPECT_EQ(model.GetResolution(), 300);
    auto props = Properties(model, 0);
    EXPECT_EQ(props[QStringLiteral("256")], QStringLiteral("40000"));
    EXPECT_EQ(props[QStringLiteral("282")], QStringLiteral("300"));
    EXPECT_EQ(props[QStringLiteral("33000")], QStringLiteral("-3"));
    EXPECT_EQ(props[QStringLiteral("33001")], QStringLiteral("2.7183"));
    EXPECT_EQ(props.count(QStringLiteral("33002")), 0u);
    EXPECT_EQ(props[QStringLiteral("315")], QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(props[QStringLiteral("33003")], QStringLiteral("200"));
    EXPECT_EQ(props[QStringLiteral("33004")], QStringLiteral("5"));
    EXPECT_EQ(props[QStringLiteral("259")], QStringLiteral("1 (None)"));
}

TEST(TiffProbe, PlainTiffAndTiffInsideAPrintJob)
{
    const QByteArray job = QByteArray("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = TIFF6\r\n") +
                           QByteArray("@PJL COMMENT x\r\n");
    struct Case {
        const char* name;
        QByteArray head;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"little-endian", QByteArray("II*\0\x08\0\0\0", 8), 0},
        {"big-endian", QByteArray("MM\0*\0\0\0\x08", 8), 0},
        {"magic in the other order", QByteArray("II\0*\x08\0\0\0", 8), 0},
        {"wrong magic", QByteArray("II+\0", 4), -1},
        {"job with little-endian data", job + QByteArray("II*\0\x08\0\0\0", 8), job.size()},
        {"job with big-endian data", job + QByteArray("MM\0*\0\0\0\x08", 8), -1},
        {"zero byte before the job", QByteArray("\0", 1) + job + QByteArray("II*\0", 4), -1},
        {"job naming no TIFF", QByteArray("@PJL ENTER LANGUAGE = PCL\r\nII*\0", 31), -1},
        {"empty", QByteArray(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TiffDataOffset(std::span(reinterpret_cast<const BYTE*>(c.head.constData()),
                                           static_cast<std::size_t>(c.head.size()))),
                  c.offset)
            << c.name;
}

// A TIFF inside a print job is read where it lies: nothing is left in the temporary folder.
TEST(TiffProbe, APrintJobLoadsWithoutACopy)
{
    const QByteArray tiff = TaggedFile({});
    const QByteArray job = QByteArray("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = TIFF6\r\n") + tiff +
                           QByteArray("\x1b%-12345X@PJL EOJ\r\n");
    TempFolder dir;
    const QString path = dir.Write(QStringLiteral("job.prn"), job);
    const QDir temp(qx::PrivateTempFolder());
    const QStringList before = temp.entryList(QDir::Files);
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_TIFF);
    EXPECT_EQ(model.GetBitmapCount(), 1);
    EXPECT_EQ(model.GetDeclaredPageCount(), 1);
    EXPECT_EQ(Properties(model, 0)[QStringLiteral("256")], QStringLiteral("40000"));
    EXPECT_EQ(temp.entryList(QDir::Files), before);
}

// Damaged files: no crash, nothing read outside the file, at most an empty page.
TEST(TiffDamage, HostileDirectoriesGiveAtMostAnEmptyPage)
{
    const QByteArray good = TaggedFile({});
    const auto patched = [&good](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray file;
        bool page;
    };
    // The directory is at 8: its count, then 12-byte entries (StripOffsets is the sixth).
    const Case cases[] = {
        {"directory links to itself", patched(8 + 2 + 12 * 12, QByteArray("\x08\0\0\0", 4)), true},
        {"entry count past the end", patched(8, QByteArray("\xff\xff", 2)), false},
        {"directory past the end", patched(4, QByteArray("\xff\xff\xff\x7f", 4)), false},
        {"strip past the end", patched(8 + 2 + 12 * 5 + 8, QByteArray("\xff\xff\xff\x7f", 4)), true},
        {"cut inside the pixels", good.left(good.size() - 4000), true},
        {"cut inside the directory", good.left(60), false},
        {"huge page", patched(8 + 2 + 12 * 1 + 8, QByteArray("\xff\xff\0\0", 4)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int page : {0, 1, 70000}) {
            RecordingSink sink;
            qx::model::CMemoryBudget budget(64 * 1024 * 1024);
            const HRESULT hr = ReadPage(sink, c.file, page, &budget);
            EXPECT_LE(sink.Bitmaps().size(), page == 0 && c.page ? 1u : 0u);
            if (FAILED(hr)) {
                EXPECT_TRUE(sink.Lines().empty());
            }
        }
        QByteArray copy = c.file;
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        const TiffSource source(device, 0);
        EXPECT_LE(CountTiffDirectories(source), 1);
    }
}

} // namespace
