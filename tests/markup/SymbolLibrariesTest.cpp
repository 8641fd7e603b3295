/*
 * Checks a catalogue of symbol libraries from file creation to saved edits. A library is a
 * compound file with a Header stream, a Library storage holding one stream per symbol, and a Data
 * storage holding the full image under the same stream name. ScanFolder gives the libraries the
 * indexes that later calls take, and LoadSymbols then reads the symbols of one library. Edits and
 * deletion marks stay in memory until SaveLibrary writes them, whereas AddSymbol changes the file
 * at once and is followed here by a reload. The tests look both at the catalogue's answers and at
 * raw bytes read through CompoundFile.
 */
#include "markup/SymbolLibraries.h"

#include "platform/PackedDib.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "util/CompoundFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstring>

using qx::markup::CSymbolLibraries;
using qx::util::CompoundFile;

namespace {

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The value is
// taken in host byte order, and offset + 4 must not exceed the size of b.
std::uint32_t Get32(const QByteArray& b, int offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

struct Image {
    QString path;
    std::vector<std::uint8_t> dib;
};

// An image file and the full image the caller hands over with it.
Image MakeImage(const qx::test::TempFolder& dir, const QString& name, int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    Image out;
    out.path = dir.File(name);
    // QImage::save picks the format from the file suffix, so name has to end in one that Qt can
    // write.
    EXPECT_TRUE(image.save(out.path)) << name.toStdString();
    out.dib = qx::PackedDib::FromQImage(image).Release();
    return out;
}

// A folder with one new, empty library, scanned and loaded.
struct Library {
    // Declared first because path is built from dir; it is also destroyed last, after the
    // catalogue that uses the folder.
    qx::test::TempFolder dir;
    CSymbolLibraries catalogue;
    QString path = dir.File(CSymbolLibraries::NewLibraryFileName());
    Library()
    {
        CSymbolLibraries::CreateLibrary(path, QStringLiteral("Valves"), QStringLiteral("Process valves"),
                                        QStringLiteral("(c) Plant"));
        EXPECT_TRUE(catalogue.ScanFolder(dir.Path()));
    }
    void Add(const Image& image, std::uint16_t dpi = 200)
    {
        // The result 1 means success. A failed ASSERT leaves only Add, not the calling test, which
        // then goes on with the symbols loaded so far.
        ASSERT_EQ(catalogue.AddSymbol(0, image.path, image.dib, dpi), 1);
        ASSERT_TRUE(catalogue.LoadSymbols(0, TRUE));
    }
};

// The non-white part of a preview, in top-down coordinates.
QRect Drawn(const QByteArray& preview)
{
    const qx::PackedDib dib = qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(preview.constData()),
                                                       std::size_t(preview.size()));
    const QImage image = dib.ToQImage();
    // Starts as a null rectangle, which a union ignores, so the result is the bounding box of the
    // drawn pixels and stays null for an all-white preview.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(SymbolLibraries, ScanListsLibrariesOnly)
{
    qx::test::TempFolder dir;
    CSymbolLibraries catalogue;
    EXPECT_FALSE(catalogue.ScanFolder(dir.Path()));
    EXPECT_EQ(catalogue.GetSymbolLibraryCount(), 0);

    // Of the four files made from here on only b.ols may be listed: junk.ols is no compound file,
    // headless.ols lacks the Header stream, and a.txt is a proper library under the wrong suffix.
    dir.Write(QStringLiteral("junk.ols"), QByteArray(2000, 'x'));
    CompoundFile headless;
    headless.Root().CreateStorage(QStringLiteral("Library"));
    ASSERT_TRUE(headless.Write(dir.File(QStringLiteral("headless.ols"))));
    CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("b.ols")), QStringLiteral("Vannes à bille"),
                                    QStringLiteral("d"), QStringLiteral("c"));
    CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("a.txt")), QStringLiteral("not listed"), {}, {});
    ASSERT_TRUE(catalogue.ScanFolder(dir.Path() + u'/'));
    ASSERT_EQ(catalogue.GetSymbolLibraryCount(), 1);
    EXPECT_EQ(catalogue.GetLibraryPath(0), dir.File(QStringLiteral("b.ols")));
    EXPECT_EQ(catalogue.GetLibraryName(0), QStringLiteral("Vannes à bille"));
    EXPECT_EQ(catalogue.GetLibraryDescription(0), QStringLiteral("d"));
    EXPECT_EQ(catalogue.GetLibraryCopyright(0), QStringLiteral("c"));
    EXPECT_EQ(catalogue.FindLibrary(QStringLiteral("VANNES À BILLE")), 0);
    EXPECT_EQ(catalogue.FindLibrary(QStringLiteral("other")), -1);
}

TEST(SymbolLibraries, NewLibraryFileAndEmptyLoad)
{
    Library lib;
    EXPECT_TRUE(lib.path.endsWith(QStringLiteral(".ols")));
    EXPECT_EQ(QFileInfo(lib.path).completeBaseName().size(), 36);
    CompoundFile f;
    ASSERT_TRUE(f.Read(lib.path));
    const QByteArray header = f.Root().Find(QStringLiteral("Header"))->Data();
    ASSERT_EQ(header.size(), 440);
    EXPECT_EQ(Get32(header, 0), 1u);
    EXPECT_EQ(Get32(header, 4), 0u);
    // The header is 440 bytes, so offset 436 is its last 32-bit field; the 64-byte time text ends
    // right before it, as 372 + 64 = 436.
    EXPECT_EQ(Get32(header, 436), 1u);
    // The length is given explicitly so that the terminating zero is compared as well; without it
    // the QByteArray would stop before that zero.
    EXPECT_EQ(header.mid(208, 7), QByteArray("Valves\0", 7));
    EXPECT_TRUE(header.mid(372, 64).contains(" - ")) << "creation time";
    EXPECT_TRUE(f.Root().Find(QStringLiteral("Library"))->IsStorage());
    EXPECT_TRUE(f.Root().Find(QStringLiteral("Data"))->IsStorage());

    EXPECT_FALSE(lib.catalogue.LoadSymbols(0, FALSE));
    EXPECT_EQ(lib.catalogue.GetSymbolCount(0), 0);
    EXPECT_FALSE(lib.catalogue.SaveLibrary(0)) << "nothing loaded";
}

TEST(SymbolLibraries, AddedSymbolsReadBack)
{
    Library lib;
    // valve.png and Valve.bmp share a base name once case is ignored, and pump.x.png is cut at its
    // first dot, so three images give two symbols.
    const Image valve = MakeImage(lib.dir, QStringLiteral("valve.png"), 30, 20, qRgb(0, 0, 0));
    const Image again = MakeImage(lib.dir, QStringLiteral("Valve.bmp"), 40, 20, qRgb(0, 0, 255));
    const Image pump = MakeImage(lib.dir, QStringLiteral("pump.x.png"), 10, 10, qRgb(255, 0, 0));
    lib.Add(valve);
    lib.Add(pump, 300);
    lib.Add(again);
    // Same base name: the later image replaced the symbol.
    ASSERT_EQ(lib.catalogue.GetSymbolCount(0), 2);
    const int v = lib.catalogue.FindSymbol(0, QStringLiteral("VALVE"));
    ASSERT_GE(v, 0);
    EXPECT_STREQ(lib.catalogue.GetSymbolName(0, v), "Valve");
    // reserved starts at -1 so that the 0 expected later proves the field was written.
    int width = 0, height = 0, reserved = -1;
    std::uint16_t dpi = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolInfo(0, v, &width, &height, &dpi, &reserved), S_OK);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(dpi, 200);
    EXPECT_EQ(reserved, 0);

    const int p = lib.catalogue.FindSymbol(0, QStringLiteral("pump"));
    ASSERT_GE(p, 0);
    QByteArray block;
    DWORD size = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolData(0, p, block, size, dpi), S_OK);
    EXPECT_EQ(size, pump.dib.size());
    EXPECT_EQ(block, QByteArray(reinterpret_cast<const char*>(pump.dib.data()), qsizetype(pump.dib.size())));
    EXPECT_EQ(dpi, 300);
    // Cached: the image still comes back with the file gone.
    QFile::remove(lib.path);
    block.clear();
    EXPECT_EQ(lib.catalogue.GetSymbolData(0, p, block, size, dpi), S_OK);
    EXPECT_EQ(qsizetype(size), block.size());
}

TEST(SymbolLibraries, PreviewIsCentredAndNeverEnlarged)
{
    Library lib;
    struct Case {
        const char* file;
        int width, height;
        // Expected bounding box on the 48 x 48 preview. tall: 96 shrinks to 48, a factor of 1/2,
        // so the width is 12 and x = (48 - 12) / 2 = 18. small: kept at 10, so x = y = (48 - 10) /
        // 2 = 19. wide: a factor of 1/10 turns 48 into 4.8, cut to 4, so y = (48 - 4) / 2 = 22.
        QRect drawn;
    };
    const Case cases[] = {
        {"tall.png", 24, 96, QRect(18, 0, 12, 48)},
        {"small.png", 10, 10, QRect(19, 19, 10, 10)},
        {"wide.png", 480, 48, QRect(0, 22, 48, 4)},
    };
    for (const Case& c : cases) {
        lib.Add(MakeImage(lib.dir, QString::fromLatin1(c.file), c.width, c.height, qRgb(0, 0, 0)));
        const int s =
            lib.catalogue.FindSymbol(0, CSymbolLibraries::SymbolBaseName(QString::fromLatin1(c.file)));
        ASSERT_GE(s, 0) << c.file;
        QByteArray preview;
        DWORD size = 0;
        ASSERT_EQ(lib.catalogue.GetSymbolPreview(0, s, preview, size), S_OK);
        // A 40-byte bitmap header plus 48 x 48 pixels of 3 bytes: 40 + 6912 = 6952, the same for
        // each image whatever its own size.
        EXPECT_EQ(size, 6952u);
        EXPECT_EQ(Drawn(preview), c.drawn) << c.file;
    }
}

TEST(SymbolLibraries, SymbolAndStreamNames)
{
    // Only '/' separates folders; '\\', ':' and '!' stay in the name and become '_' in the stream's.
    const struct {
        // The base name is what follows the last slash, up to the first dot; a dot in first place
        // does not cut, so .x.png stays whole.
        QString path;
        const char* base;
        // A compound file allows 31 characters in an element name. A base name of 31 stays as it
        // is, while one of 32 is cut to 29, not to 31.
        QString stream;
    } cases[] = {
        {"/srv/valve.png", "valve", "valve"},
        {"/srv/a.b.png", "a", "a"},
        {"/srv/.x.png", ".x.png", ".x.png"},
        {"/srv/C:\\sym\\valve.png", "C:\\sym\\valve", "C__sym_valve"},
        {"/srv/a:b!.png", "a:b!", "a_b_"},
        {"D:x.png", "D:x", "D_x"},
        {"noext", "noext", "noext"},
        {QString(31, u'a'), "", QString(31, u'a')},
        {QString(32, u'!'), "", QString(29, u'_')},
    };
    for (const auto& c : cases) {
        const QString base = CSymbolLibraries::SymbolBaseName(c.path);
        if (*c.base)
            EXPECT_EQ(base, QString::fromLatin1(c.base)) << c.path.toStdString();
        EXPECT_EQ(CSymbolLibraries::SymbolStreamName(base), c.stream) << c.path.toStdString();
    }
    EXPECT_EQ(CSymbolLibraries::BuildPath(QStringLiteral("/a"), QStringLiteral("b.ols")),
              QStringLiteral("/a/b.ols"));
    EXPECT_EQ(CSymbolLibraries::BuildPath(QStringLiteral("/a/"), QStringLiteral("b.ols")),
              QStringLiteral("/a/b.ols"));
    EXPECT_EQ(CSymbolLibraries::BuildPath(QString(), QStringLiteral("b.ols")), QStringLiteral("b.ols"));

    Library lib;
    // One character over the stream limit: the symbol keeps its 32-character name while its stream
    // name is cut to 29, so the two cannot stand in for each other.
    const QString longName(32, u'n');
    lib.Add(MakeImage(lib.dir, longName + QStringLiteral(".png"), 5, 5, qRgb(1, 2, 3)));
    ASSERT_EQ(lib.catalogue.GetSymbolCount(0), 1);
    EXPECT_EQ(QString::fromLatin1(lib.catalogue.GetSymbolName(0, 0)), longName);
    EXPECT_EQ(lib.catalogue.GetSymbolStreamName(0, 0), QString(29, u'n'));
    // The full image is found under the cut stream name.
    QByteArray block;
    DWORD size = 0;
    std::uint16_t dpi = 0;
    EXPECT_EQ(lib.catalogue.GetSymbolData(0, 0, block, size, dpi), S_OK);
}

TEST(SymbolLibraries, IncompressibleImageIsStoredRaw)
{
    Library lib;
    QImage noise(64, 64, QImage::Format_RGB888);
    // A fixed seed keeps the noise, and so the outcome of the compression, the same on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    Image image;
    image.path = lib.dir.File(QStringLiteral("noise.png"));
    ASSERT_TRUE(noise.save(image.path));
    image.dib = qx::PackedDib::FromQImage(noise).Release();
    lib.Add(image);

    CompoundFile f;
    ASSERT_TRUE(f.Read(lib.path));
    const QByteArray header = f.Root().Find(QStringLiteral("Library"))->Find(QStringLiteral("noise"))->Data();
    // Offsets 214 and 218 hold the stored and the unpacked size of the full image, 206 and 210 the
    // same pair for the preview. Equal sizes go with uncompressed data, which GetSymbolData has to
    // return as it is.
    EXPECT_EQ(Get32(header, 214), Get32(header, 218)) << "stored size equals the data size";
    EXPECT_LT(Get32(header, 206), Get32(header, 210)) << "the mostly white preview is compressed";
    QByteArray block;
    DWORD size = 0;
    std::uint16_t dpi = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolData(0, 0, block, size, dpi), S_OK);
    EXPECT_EQ(block,
              QByteArray(reinterpret_cast<const char*>(image.dib.data()), qsizetype(image.dib.size())));
}

TEST(SymbolLibraries, EditsAndDeletionsSurviveASave)
{
    Library lib;
    lib.Add(MakeImage(lib.dir, QStringLiteral("gate.png"), 8, 8, qRgb(0, 0, 0)));
    lib.Add(MakeImage(lib.dir, QStringLiteral("check.png"), 8, 8, qRgb(0, 0, 0)));
    const int gate = lib.catalogue.FindSymbol(0, QStringLiteral("gate"));
    const int check = lib.catalogue.FindSymbol(0, QStringLiteral("check"));
    EXPECT_FALSE(lib.catalogue.IsLibraryModified(0));
    lib.catalogue.SetSymbolName(0, gate, QStringLiteral("gate"));
    EXPECT_FALSE(lib.catalogue.IsLibraryModified(0)) << "an unchanged name changes nothing";
    const QString description(150, u'd');
    lib.catalogue.SetSymbolDescription(0, gate, description);
    lib.catalogue.SetSymbolText1(0, gate, QStringLiteral("first ä"));
    lib.catalogue.SetSymbolText4(0, gate, QStringLiteral("second"));
    // Changes the shown name only: the stream is still called gate after the save.
    lib.catalogue.SetSymbolName(0, gate, QStringLiteral("Gate valve"));
    lib.catalogue.SetLibraryName(0, QStringLiteral("Renamed"));
    // Only a mark until SaveLibrary runs, which then drops the symbol from the library and its
    // image from Data.
    lib.catalogue.MarkSymbolDeleted(0, check);
    EXPECT_TRUE(lib.catalogue.IsLibraryModified(0));
    EXPECT_TRUE(lib.catalogue.IsSymbolDeleted(0, check));
    ASSERT_TRUE(lib.catalogue.SaveLibrary(0));
    EXPECT_FALSE(lib.catalogue.IsLibraryModified(0));

    ASSERT_TRUE(lib.catalogue.ScanFolder(lib.dir.Path()));
    EXPECT_EQ(lib.catalogue.GetLibraryName(0), QStringLiteral("Renamed"));
    ASSERT_TRUE(lib.catalogue.LoadSymbols(0, FALSE));
    ASSERT_EQ(lib.catalogue.GetSymbolCount(0), 1);
    EXPECT_STREQ(lib.catalogue.GetSymbolName(0, 0), "Gate valve");
    EXPECT_EQ(lib.catalogue.GetSymbolDescription(0, 0), description);
    EXPECT_EQ(lib.catalogue.GetSymbolText1(0, 0), QStringLiteral("first ä"));
    EXPECT_EQ(lib.catalogue.GetSymbolText4(0, 0), QStringLiteral("second"));
    EXPECT_EQ(lib.catalogue.GetSymbolStreamName(0, 0), QStringLiteral("gate"));

    CompoundFile f;
    ASSERT_TRUE(f.Read(lib.path));
    EXPECT_FALSE(f.Root().Find(QStringLiteral("Data"))->Find(QStringLiteral("check")));
    // CreateLibrary put the creation time in these 64 bytes; a save leaves them zeroed.
    EXPECT_EQ(f.Root().Find(QStringLiteral("Header"))->Data().mid(372, 64), QByteArray(64, '\0'));

    // Un-marking restores; a second mark of the same value changes nothing.
    lib.catalogue.SetSymbolDeleted(0, 0, FALSE);
    EXPECT_FALSE(lib.catalogue.IsLibraryModified(0));
    lib.catalogue.SetSymbolDeleted(0, 0, TRUE);
    EXPECT_TRUE(lib.catalogue.IsLibraryModified(0));
}

TEST(SymbolLibraries, WritersReportBrokenLibraries)
{
    qx::test::TempFolder dir;
    qx::test::RecordingPrompt prompt;
    // Both files have a Header, which is enough to be listed. a.ols, index 0, lacks Data; b.ols,
    // index 1, lacks Library as well, and that is the one reported.
    CompoundFile noData;
    noData.Root().CreateStream(QStringLiteral("Header"), QByteArray(440, '\0'));
    noData.Root().CreateStorage(QStringLiteral("Library"));
    ASSERT_TRUE(noData.Write(dir.File(QStringLiteral("a.ols"))));
    CompoundFile noLibrary;
    noLibrary.Root().CreateStream(QStringLiteral("Header"), QByteArray(440, '\0'));
    ASSERT_TRUE(noLibrary.Write(dir.File(QStringLiteral("b.ols"))));
    CSymbolLibraries catalogue;
    ASSERT_TRUE(catalogue.ScanFolder(dir.Path()));
    ASSERT_EQ(catalogue.GetSymbolLibraryCount(), 2);
    const Image image = MakeImage(dir, QStringLiteral("x.png"), 4, 4, qRgb(0, 0, 0));
    // A missing storage gives 0 and a message, whereas a missing file gives E_FAIL further down.
    // E_FAIL is not zero, so a caller has to compare with 1 to detect success.
    EXPECT_EQ(catalogue.AddSymbol(0, image.path, image.dib, 96), 0);
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Can't open symbol data"));
    EXPECT_EQ(catalogue.AddSymbol(1, image.path, image.dib, 96), 0);
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Can't open symbol library"));
    EXPECT_EQ(catalogue.AddSymbol(0, image.path, {}, 96), 0) << "still no data storage";

    CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("none/c.ols")), QStringLiteral("x"), {}, {});
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Can't create library"));
    QFile::remove(dir.File(QStringLiteral("a.ols")));
    EXPECT_EQ(catalogue.AddSymbol(0, image.path, image.dib, 96), E_FAIL);
    EXPECT_FALSE(catalogue.LoadSymbols(0, TRUE)) << "no file to copy";
}

TEST(SymbolLibraries, DamagedSymbolStreamsStayBounded)
{
    qx::test::TempFolder dir;
    CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("d.ols")), QStringLiteral("d"), {}, {});
    CompoundFile f;
    ASSERT_TRUE(f.Read(dir.File(QStringLiteral("d.ols"))));
    QByteArray header(234, '\0');
    std::memcpy(header.data(), "broken", 6);
    auto put = [&](int offset, std::uint32_t v) { std::memcpy(header.data() + offset, &v, 4); };
    put(202, 7); // all three texts
    put(206, 0); // nothing stored, yet a huge preview
    put(210, 0xFFFFFFF0u);
    put(214, 10);
    // Claims 2147483647 bytes for an image whose stored size is 10, the length of the Data stream
    // created below.
    put(218, 0x7FFFFFFFu);
    auto library = f.Root().Find(QStringLiteral("Library"));
    // Where the texts would start there are four bytes, 0x7FFFFFFF in little-endian order, and
    // then the stream ends. The description has to come back empty rather than be read past the
    // end.
    library->CreateStream(QStringLiteral("broken"), header + QByteArray("\xff\xff\xff\x7f", 4));
    library->CreateStorage(QStringLiteral("notasymbol"));
    f.Root().Find(QStringLiteral("Data"))->CreateStream(QStringLiteral("broken"), QByteArray(10, 'z'));
    ASSERT_TRUE(f.Write(dir.File(QStringLiteral("d.ols"))));

    CSymbolLibraries catalogue;
    ASSERT_TRUE(catalogue.ScanFolder(dir.Path()));
    // Loading succeeds in spite of the bad sizes; they come to light when the preview or the image
    // is asked for, and both calls then return E_OUTOFMEMORY.
    ASSERT_TRUE(catalogue.LoadSymbols(0, FALSE));
    ASSERT_EQ(catalogue.GetSymbolCount(0), 1) << "only streams are symbols";
    EXPECT_TRUE(catalogue.GetSymbolDescription(0, 0).isEmpty());
    QByteArray block;
    DWORD size = 0;
    std::uint16_t dpi = 0;
    EXPECT_EQ(catalogue.GetSymbolPreview(0, 0, block, size), E_OUTOFMEMORY);
    EXPECT_EQ(catalogue.GetSymbolData(0, 0, block, size, dpi), E_OUTOFMEMORY);
    EXPECT_EQ(size, 0u);
}
