// Symbol library files as other programs and other writers meet them: names the container cannot
// hold, damaged blocks, one writer at a time (also across processes), and files written by
// another implementation of the container.
#include "markup/OleFileManager.h"
#include "markup/SymbolLibraries.h"

#include "platform/PackedDib.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "util/CompoundFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <span>

using qx::markup::COleFileManager;
using qx::markup::CSymbolLibraries;
using qx::util::CompoundFile;

namespace {

// Checks symbol libraries from the outside: the tests let a CSymbolLibraries catalogue write a
// library, then inspect or alter the file through CompoundFile, python's olefile, a perl writer or
// a second process, and read it back. Library supplies a fresh folder with one scanned library, so
// index 0 is the one under test. The tests with two processes start this same executable again
// through StartChild, which passes mode and path in an environment variable that
// SymbolLibraryChild.Run reads. Where a python or perl module is absent, the checks that need it
// are skipped.
constexpr const char* kSystemPython = "/usr/bin/python3";
// Doubles as a switch: when it is unset or empty the child test skips itself, otherwise it holds
// the mode, a bar and a path.
constexpr const char* kChildVariable = "QX_SYMBOL_LIBRARY_CHILD";
// Parent and child both add this many, so the shared library has to end with 2 * 20 = 40 symbols.
constexpr int kAddsPerProcess = 20;

// Fills the whole image with one colour, so callers tell images apart by colour or size, and a
// larger image shrinks well under zlib.
std::vector<std::uint8_t> SmallDib(QRgb colour, int width = 6, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return qx::PackedDib::FromQImage(image).Release();
}

// Makes a deep copy, so the result stays valid after the vector is gone, as when a temporary is
// passed in.
QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Writes little-endian whatever the host's byte order. The array must already reach offset + 4.
void Put32(QByteArray& b, int offset, std::uint32_t v)
{
    // Lowest byte first: 6952 is 0x1B28 and is stored as 28 1B 00 00.
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char(v >> (8 * i));
}
std::uint32_t Get32(const QByteArray& b, int offset)
{
    // memcpy avoids an unaligned read, which matters for offsets such as 206 and 210. The bytes
    // are taken in host order, so this mirrors Put32 on a little-endian machine.
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

QByteArray Compress(const QByteArray& bytes)
{
    // The worst-case size for this input, so the output buffer cannot be too small. compress2 then
    // replaces length with the size it really used.
    uLongf length = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(length), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), 9),
              Z_OK);
    // Cuts the unused tail; otherwise the padding would be counted in the stored sizes that the
    // tests write into symbol headers.
    out.truncate(qsizetype(length));
    return out;
}

bool HavePythonModule(const char* module)
{
    // Lets a separate interpreter try the import. A missing module gives a non-zero exit code and
    // a missing interpreter never finishes, so both answer false.
    QProcess check;
    check.start(QString::fromLatin1(kSystemPython),
                {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)});
    return check.waitForFinished(30000) && check.exitCode() == 0;
}

// The streams olefile lists in one storage of the file, sorted.
QStringList OleStreams(const QString& path, const QString& storage)
{
    QProcess python;
    // After -c the path is argv[1] and the storage argv[2]. olefile lists a stream as its path
    // parts, so e[0] is the storage and e[1] the stream; the filter runs first, which keeps
    // one-part entries such as Header away from e[1].
    python.start(
        QString::fromLatin1(kSystemPython),
        {QStringLiteral("-c"),
         QStringLiteral("import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\n"
                        "print('\\n'.join(sorted(e[1] for e in ole.listdir() if e[0]==sys.argv[2])))"),
         path, storage});
    // The failure is recorded but does not end the test; the caller goes on with an empty list.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    // print adds a final newline, and an empty listing is a lone newline; skipping empty parts
    // keeps both from turning into a nameless stream.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A folder with one new library, scanned.
struct Library {
    // Has to stay the first member: path is built from it, and as members are destroyed in reverse
    // order the catalogue goes before the folder does.
    qx::test::TempFolder dir;
    QString path = dir.File(QStringLiteral("lib.ols"));
    CSymbolLibraries catalogue;
    Library()
    {
        // The file must exist before the scan, or the catalogue would have no library 0.
        CSymbolLibraries::CreateLibrary(path, QStringLiteral("Lib"), QString(), QString());
        // An EXPECT because gtest's fatal assertions return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(catalogue.ScanFolder(dir.Path()));
    }
};

// A colon and an exclamation mark are not allowed in compound file names. The symbol must keep its
// display name "a:b!" while its streams are stored as "a_b_".
TEST(SymbolLibraryFiles, NamesTheContainerCannotHoldGetStreamNamesItCan)
{
    Library lib;
    const auto dib = SmallDib(qRgb(10, 20, 30));
    ASSERT_EQ(lib.catalogue.AddSymbol(0, lib.dir.File(QStringLiteral("a:b!.png")), dib, 100), 1);
    ASSERT_TRUE(lib.catalogue.LoadSymbols(0, TRUE));
    // Asks in capitals for a symbol added in lower case, so this also checks that the lookup
    // ignores case.
    const int symbol = lib.catalogue.FindSymbol(0, QStringLiteral("A:B!"));
    ASSERT_GE(symbol, 0);
    EXPECT_STREQ(lib.catalogue.GetSymbolName(0, symbol), "a:b!");
    EXPECT_EQ(lib.catalogue.GetSymbolStreamName(0, symbol), "a_b_");
    QByteArray block;
    DWORD size = 0;
    std::uint16_t dpi = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolData(0, symbol, block, size, dpi), S_OK);
    EXPECT_EQ(block, Bytes(dib));
    // Stands after the checks that need no python, so those have run even where the rest is
    // skipped.
    if (!HavePythonModule("olefile"))
        GTEST_SKIP() << "python3-olefile is not installed";
    // Comparing whole lists also shows that no second stream, for example under another spelling,
    // was left in the storage.
    EXPECT_EQ(OleStreams(lib.path, QStringLiteral("Library")), QStringList{QStringLiteral("a_b_")});
    EXPECT_EQ(OleStreams(lib.path, QStringLiteral("Data")), QStringList{QStringLiteral("a_b_")});
}

// Gives false for a block that cannot be parsed or has another size, so true means a real 48 by 48
// image with no other colour in it.
bool IsWhite48(const QByteArray& block)
{
    const qx::PackedDib dib =
        qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()), std::size_t(block.size()));
    // The loops below read a fixed 48 by 48 area, so the size has to be settled first.
    if (!dib || dib.Width() != 48 || dib.RowCount() != 48)
        return false;
    const QImage image = dib.ToQImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Uses one good symbol as the template: its header is copied, altered and written back beside it
// under four new names, so a single reload covers the damaged symbols and their intact neighbour.
TEST(SymbolLibraryFiles, DamagedBlocksGiveAWhitePreviewOrNoImage)
{
    Library lib;
    // A full image that compresses well, so the good symbol's blocks are both zlib streams.
    const auto dib = SmallDib(qRgb(200, 0, 0), 60, 40);
    // The preview is drawn from the image file: a red one, so a good preview is not white.
    QImage red(60, 40, QImage::Format_RGB888);
    red.fill(qRgb(200, 0, 0));
    const QString good = lib.dir.File(QStringLiteral("good.png"));
    ASSERT_TRUE(red.save(good));
    ASSERT_EQ(lib.catalogue.AddSymbol(0, good, dib, 150), 1);
    CompoundFile f;
    ASSERT_TRUE(f.Read(lib.path));
    auto library = f.Root().Find(QStringLiteral("Library"));
    auto data = f.Root().Find(QStringLiteral("Data"));
    const QByteArray goodStream = library->Find(QStringLiteral("good"))->Data();
    // The symbol stream is a 234-byte header followed by the stored preview. Four sizes in the
    // header matter here: 206 stored preview, 210 unpacked preview, 214 stored image, 218 unpacked
    // image.
    const QByteArray goodHeader = goodStream.left(234);
    const std::uint32_t previewSize = Get32(goodHeader, 210);
    // A 40-byte bitmap header and 48 rows of 48 three-byte pixels: 40 + 6912 = 6952.
    ASSERT_EQ(previewSize, 6952u);
    // Stored smaller than unpacked means compressed, which the uncompress call below relies on.
    ASSERT_LT(Get32(goodHeader, 206), previewSize);
    ASSERT_LT(Get32(goodHeader, 214), Get32(goodHeader, 218));
    QByteArray preview(qsizetype(previewSize), '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes unpacked.
    uLongf length = previewSize;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(preview.data()), &length,
                         reinterpret_cast<const Bytef*>(goodStream.constData() + 234),
                         uLong(Get32(goodHeader, 206))),
              Z_OK);

    // Each damaged symbol: its name, its symbol stream, its data stream.
    struct Damage {
        const char* name;
        QByteArray storedPreview;
        // Zero stands for "use the real length of storedPreview"; another value goes into the
        // header as it is.
        std::uint32_t storedPreviewSize;
        QByteArray storedData;
        // The unpacked image size the header claims, which need not agree with what storedData
        // yields.
        std::uint32_t dataSize;
        // True where the preview is damaged and a white one must take its place; false where the
        // good preview must come back unchanged.
        bool whitePreview;
        HRESULT image;
    };
    // A bitmap header without its pixels: it claims 100000 by 100000 at 24 bits, about 30 GB,
    // inside a block of 100 bytes.
    QByteArray hugeDib(100, '\0');
    Put32(hugeDib, 0, 40);
    Put32(hugeDib, 4, 100000);
    Put32(hugeDib, 8, 100000);
    // One byte is enough for these 16-bit fields, as the array starts zeroed and the values 1 and
    // 24 fit the low byte.
    hugeDib[12] = 1;
    hugeDib[14] = 24;
    const QByteArray full = Bytes(dib);
    // The first two cases damage only the preview: one unpacks to 100 bytes instead of 6952, the
    // other stores 7000 bytes, more than the unpacked size. The last two damage only the image: a
    // header far larger than its block, and data that unpacks to one byte less than claimed. The
    // undamaged half has to load as usual.
    const Damage cases[] = {
        {"shortpreview", Compress(preview.left(100)), 0, Compress(full), std::uint32_t(full.size()), true,
         S_OK},
        {"bigstored", QByteArray(7000, '\x11'), 7000, Compress(full), std::uint32_t(full.size()), true, S_OK},
        {"hugeimage", Compress(preview), 0, hugeDib, 100, false, E_FAIL},
        {"shortimage", Compress(preview), 0, Compress(full.chopped(1)), std::uint32_t(full.size()), false,
         E_FAIL},
    };
    for (const Damage& d : cases) {
        // A copy for this case; writing to it detaches it, so goodHeader stays intact for the next
        // one.
        QByteArray header = goodHeader;
        // Clears the name area, so the name copied in next is zero-terminated and nothing of
        // "good" remains. The size fields from 206 on are not touched.
        std::memset(header.data(), 0, 200);
        std::memcpy(header.data(), d.name, std::strlen(d.name));
        // The unpacked preview size at 210 is left alone, so every case still claims 6952 bytes
        // there.
        Put32(header, 206, d.storedPreviewSize ? d.storedPreviewSize : std::uint32_t(d.storedPreview.size()));
        Put32(header, 214, std::uint32_t(d.storedData.size()));
        Put32(header, 218, d.dataSize);
        library->CreateStream(QString::fromLatin1(d.name), header + d.storedPreview);
        data->CreateStream(QString::fromLatin1(d.name), d.storedData);
    }
    ASSERT_TRUE(f.Write(lib.path));

    // The streams were added behind the catalogue's back, so it has to read the library again
    // before it can find them.
    ASSERT_TRUE(lib.catalogue.LoadSymbols(0, TRUE));
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        const int symbol = lib.catalogue.FindSymbol(0, QString::fromLatin1(d.name));
        ASSERT_GE(symbol, 0);
        QByteArray block;
        DWORD size = 0;
        // A damaged preview is no error to the caller: the call must succeed and hand over a
        // replacement.
        ASSERT_EQ(lib.catalogue.GetSymbolPreview(0, symbol, block, size), S_OK);
        if (d.whitePreview)
            EXPECT_TRUE(IsWhite48(block));
        else
            EXPECT_EQ(block, preview);
        std::uint16_t dpi = 0;
        EXPECT_EQ(lib.catalogue.GetSymbolData(0, symbol, block, size, dpi), d.image);
    }
    // The intact symbol is checked last, to show that damaged neighbours in the same storages do
    // not affect it.
    const int goodSymbol = lib.catalogue.FindSymbol(0, QStringLiteral("good"));
    QByteArray block;
    DWORD size = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolPreview(0, goodSymbol, block, size), S_OK);
    EXPECT_EQ(block, preview);
    EXPECT_FALSE(IsWhite48(block));
    std::uint16_t dpi = 0;
    ASSERT_EQ(lib.catalogue.GetSymbolData(0, goodSymbol, block, size, dpi), S_OK);
    EXPECT_EQ(block, full);
    EXPECT_EQ(dpi, 150);
}

// Starts this test program again as the second writer: `mode` is "hold" (open the library and
// keep it until stdin closes) or "add" (add symbols).
std::unique_ptr<QProcess> StartChild(const QString& mode, const QString& path)
{
    // Ownership goes to the caller. Destroying a QProcess kills a child that is still running, so
    // a test that ends early leaves no process behind.
    auto child = std::make_unique<QProcess>();
    // Starts from the parent's own environment, so the child keeps whatever the program needs to
    // run, with one variable added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), mode + u'|' + path);
    child->setProcessEnvironment(env);
    // Errors go straight to the parent's stderr, which leaves stdout to the messages the parent
    // waits for.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter limits the child to its own test; without it the child would run the whole suite
    // and start children itself.
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SymbolLibraryChild.Run")});
    EXPECT_TRUE(child->waitForStarted(30000));
    return child;
}

TEST(SymbolLibraryFiles, AnOpenLibraryCannotBeOpenedASecondTime)
{
    Library lib;
    qx::test::RecordingPrompt prompt;
    {
        // Both managers live only in this scope. The second still has the file open at its end,
        // and it must let go before the child process can open the library.
        COleFileManager first;
        ASSERT_TRUE(first.OpenRootStorage(lib.path));
        COleFileManager second;
        EXPECT_FALSE(second.OpenRootStorage(lib.path));
        // Compares the complete list, so exactly one message may have appeared, and none for the
        // first, successful open.
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Error OPENING Root Storage File")});
        // Writing through the first keeps the file its own, new file and all.
        ASSERT_TRUE(first.WriteStream(nullptr, QStringLiteral("Extra"), "x", 1));
        EXPECT_FALSE(second.OpenRootStorage(lib.path));
        first.Close();
        EXPECT_TRUE(second.OpenRootStorage(lib.path));
    }

    // The same from another process that holds the file.
    prompt.texts.clear();
    auto child = StartChild(QStringLiteral("hold"), lib.path);
    // The child's test framework writes its own lines first.
    QByteArray said;
    // Output can arrive in pieces, so it is collected until the word is complete. The loop also
    // ends when the child exits or stays silent for 60 seconds, and the assertion then shows what
    // was read.
    while (!said.contains("held\n") && child->waitForReadyRead(60000))
        said += child->readAllStandardOutput();
    ASSERT_TRUE(said.contains("held\n")) << said.toStdString();
    COleFileManager manager;
    EXPECT_FALSE(manager.OpenRootStorage(lib.path));
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Error OPENING Root Storage File")});
    // End of input is the child's signal to stop holding the file.
    child->closeWriteChannel();
    // Waiting for the exit ensures that the lock is gone before the open below is tried.
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0);
    // The same manager that was refused must succeed now, so a failed open may not leave it
    // unusable.
    EXPECT_TRUE(manager.OpenRootStorage(lib.path));
}

TEST(SymbolLibraryFiles, TwoProcessesAddingAtOnceKeepEverySymbol)
{
    Library lib;
    // The "add" mode scans a folder, so it gets the folder, whereas "hold" gets the library file
    // itself.
    auto child = StartChild(QStringLiteral("add"), lib.dir.Path());
    const auto dib = SmallDib(qRgb(0, 90, 0));
    // The names differ from the child's, so no add replaces another. Each call has to report 1
    // even when the other process is busy with the file.
    for (int i = 0; i < kAddsPerProcess; ++i)
        ASSERT_EQ(lib.catalogue.AddSymbol(0, QStringLiteral("/none/parent%1.png").arg(i), dib, 96), 1) << i;
    ASSERT_TRUE(child->waitForFinished(120000));
    EXPECT_EQ(child->exitCode(), 0);

    // Runs after the child has ended, so both sets of 20 are in the file before the count is
    // taken.
    ASSERT_TRUE(lib.catalogue.LoadSymbols(0, TRUE));
    EXPECT_EQ(lib.catalogue.GetSymbolCount(0), 2 * kAddsPerProcess);
    if (!HavePythonModule("olefile"))
        GTEST_SKIP() << "python3-olefile is not installed";
    // Both storages must hold 40 streams, so neither half of a symbol may have been lost.
    EXPECT_EQ(OleStreams(lib.path, QStringLiteral("Library")).size(), 2 * kAddsPerProcess);
    EXPECT_EQ(OleStreams(lib.path, QStringLiteral("Data")).size(), 2 * kAddsPerProcess);
}

TEST(SymbolLibraryFiles, LibraryFromAnotherWriterLoadsInDirectoryOrder)
{
    QProcess check;
    // -M loads the module and -e1 runs a trivial program, so exit code 0 means that the module is
    // installed.
    check.start(QStringLiteral("/usr/bin/perl"),
                {QStringLiteral("-MOLE::Storage_Lite"), QStringLiteral("-e1")});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        GTEST_SKIP() << "libole-storage-lite-perl is not installed";

    // Our own library gives the streams; the other writer puts them into a file of its own,
    // adding the symbols in the order Zeta, alpha, B.
    Library source;
    // The order of creation; images is filled in parallel, so an index into one fits the other.
    const char* const names[] = {"Zeta", "alpha", "B"};
    std::vector<QByteArray> images;
    for (int i = 0; i < 3; ++i) {
        // Colour and size change with i, from 5 by 3 up to 7 by 5, so an image returned for the
        // wrong symbol would not compare equal.
        images.push_back(Bytes(SmallDib(qRgb(40 * i, 100, 200 - 40 * i), 5 + i, 3 + i)));
        const auto& image = images.back();
        ASSERT_EQ(source.catalogue.AddSymbol(
                      0, QStringLiteral("/none/%1.png").arg(QLatin1String(names[i])),
                      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(image.constData()),
                                                    std::size_t(image.size())),
                      72),
                  1);
    }
    CompoundFile ours;
    ASSERT_TRUE(ours.Read(source.path));
    // One plain file per stream. The prefixes L_ and D_ keep a symbol's two streams apart, as they
    // share one name inside the container.
    qx::test::TempFolder parts;
    parts.Write(QStringLiteral("Header"), ours.Root().Find(QStringLiteral("Header"))->Data());
    for (const char* name : names) {
        parts.Write(QStringLiteral("L_") + QLatin1String(name),
                    ours.Root().Find(QStringLiteral("Library"))->Find(QLatin1String(name))->Data());
        parts.Write(QStringLiteral("D_") + QLatin1String(name),
                    ours.Root().Find(QStringLiteral("Data"))->Find(QLatin1String(name))->Data());
    }
    qx::test::TempFolder foreign;
    const QString path = foreign.File(QStringLiteral("foreign.ols"));
    // Reads the parts back whole and rebuilds the same tree: Header at the root, then Library and
    // Data, both filled in the order of @names.
    const char* script = R"(
use strict; use OLE::Storage_Lite;
my ($dir, $out) = @ARGV;
sub slurp { local $/; open(my $f, '<:raw', "$dir/$_[0]") or die; my $d = <$f>; close $f; return $d; }
sub u { return OLE::Storage_Lite::Asc2Ucs($_[0]); }
my @names = ('Zeta', 'alpha', 'B');
my @lib = map { OLE::Storage_Lite::PPS::File->new(u($_), slurp("L_$_")) } @names;
my @data = map { OLE::Storage_Lite::PPS::File->new(u($_), slurp("D_$_")) } @names;
my $root = OLE::Storage_Lite::PPS::Root->new(undef, undef, [
    OLE::Storage_Lite::PPS::File->new(u('Header'), slurp('Header')),
    OLE::Storage_Lite::PPS::Dir->new(u('Library'), undef, undef, \@lib),
    OLE::Storage_Lite::PPS::Dir->new(u('Data'), undef, undef, \@data)]);
$root->save($out) or die;
)";
    QProcess perl;
    perl.start(QStringLiteral("/usr/bin/perl"),
               {QStringLiteral("-e"), QString::fromLatin1(script), parts.Path(), path});
    ASSERT_TRUE(perl.waitForFinished(30000));
    ASSERT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();

    CSymbolLibraries catalogue;
    ASSERT_TRUE(catalogue.ScanFolder(foreign.Path()));
    // The file is called foreign.ols, so this name can only have come with the copied streams.
    EXPECT_EQ(catalogue.GetLibraryName(0), "Lib");
    ASSERT_TRUE(catalogue.LoadSymbols(0, FALSE));
    ASSERT_EQ(catalogue.GetSymbolCount(0), 3);
    // Compound file directories sort by name length first: B has 1 character, Zeta 4 and alpha 5.
    // That is neither the order of creation nor the alphabet's.
    const char* const listed[] = {"B", "Zeta", "alpha"};
    for (int symbol = 0; symbol < 3; ++symbol) {
        SCOPED_TRACE(listed[symbol]);
        EXPECT_STREQ(catalogue.GetSymbolName(0, symbol), listed[symbol]);
        // Turns the listed name back into its place in creation order to pick the right image; "B"
        // is listed first but was created third.
        const auto at = std::find_if(std::begin(names), std::end(names),
                                     [&](const char* n) { return std::strcmp(n, listed[symbol]) == 0; });
        QByteArray block;
        DWORD size = 0;
        std::uint16_t dpi = 0;
        ASSERT_EQ(catalogue.GetSymbolData(0, symbol, block, size, dpi), S_OK);
        EXPECT_EQ(block, images[std::size_t(at - std::begin(names))]);
        EXPECT_EQ(dpi, 72);
    }
}

// A version-4 compound file (4096-byte sectors) as another writer makes one: the FAT in sector 0,
// the directory in sector 1, then the two streams, each long enough to live in whole sectors.
QByteArray Version4File(const QByteArray& alpha, const QByteArray& beta)
{
    constexpr int kSector = 4096;
    constexpr std::uint32_t kFree = 0xFFFFFFFFu, kEnd = 0xFFFFFFFEu, kFatSector = 0xFFFFFFFDu;
    // Rounds up to whole sectors: 5000 bytes take (5000 + 4095) / 4096 = 2, and 4096 bytes take
    // exactly 1.
    const auto sectorsOf = [](const QByteArray& b) {
        return std::uint32_t((b.size() + kSector - 1) / kSector);
    };
    // With streams of 5000 and 4096 bytes, Alpha has sectors 2 and 3, Beta has sector 4, and total
    // is 5.
    const std::uint32_t alphaStart = 2, betaStart = alphaStart + sectorsOf(alpha);
    const std::uint32_t total = betaStart + sectorsOf(beta);
    // The header fills a sector of its own, so sector n starts at (n + 1) * 4096; that is the
    // reason for the + 1 here and in the copies at the end.
    QByteArray file((total + 1) * kSector, '\0');
    auto put16 = [&](int at, std::uint16_t v) {
        file[at] = char(v);
        file[at + 1] = char(v >> 8);
    };
    auto put32 = [&](int at, std::uint32_t v) { Put32(file, at, v); };
    std::memcpy(file.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(24, 0x3E);
    put16(26, 4);
    put16(28, 0xFFFE);
    // Sizes are given as powers of two: 12 means sectors of 4096 bytes, and the 6 below means mini
    // sectors of 64.
    put16(30, 12);
    put16(32, 6);
    put32(40, 1);    // directory sectors
    put32(44, 1);    // FAT sectors
    put32(48, 1);    // first directory sector
    put32(56, 4096); // mini stream cutoff
    put32(60, kEnd); // no mini FAT
    put32(68, kEnd); // no DIFAT sectors
    put32(76, 0);    // the FAT is sector 0
    // The header lists up to 109 FAT sectors. Only the first slot is used, and zero in the others
    // would name sector 0 again.
    for (int i = 1; i < 109; ++i)
        put32(76 + 4 * i, kFree);
    const int fat = kSector;
    for (int i = 0; i < kSector / 4; ++i)
        put32(fat + 4 * i, kFree);
    // The FAT marks its own sector, and the entry after it ends the directory's chain of one
    // sector.
    put32(fat, kFatSector);
    put32(fat + 4, kEnd);
    // Links each sector to the next and ends the chain at a stream's last one. For the sizes
    // above: 2 to 3, 3 ends, 4 ends.
    for (std::uint32_t s = alphaStart; s < total; ++s)
        put32(fat + 4 * int(s), s + 1 == betaStart || s + 1 == total ? kEnd : s + 1);
    const int dir = 2 * kSector;
    // Marks the links of all 32 directory entries as unused, because a zero there would point at
    // entry 0, the root.
    for (int e = 0; e < kSector / 128; ++e)
        for (int f : {68, 72, 76})
            put32(dir + 128 * e + f, kFree);
    const auto entry = [&](int index, const QString& name, int type, std::uint32_t left, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size) {
        const int at = dir + 128 * index;
        for (int i = 0; i < name.size(); ++i)
            put16(at + 2 * i, name[i].unicode());
        // The name length counts bytes and includes the terminator, so "Beta" gives 2 * (4 + 1) =
        // 10.
        put16(at + 64, std::uint16_t(2 * (name.size() + 1)));
        file[at + 66] = char(type);
        file[at + 67] = 1;
        put32(at + 68, left);
        put32(at + 76, child);
        put32(at + 116, start);
        put32(at + 120, size);
    };
    // "Beta" sorts before "Alpha" (shorter names first): it is Alpha's left child.
    entry(0, QStringLiteral("Root Entry"), 5, kFree, 1, kEnd, 0);
    // The root's child link leads here, and Beta is reached only through this entry's left link,
    // so a reader that ignores siblings would miss it.
    entry(1, QStringLiteral("Alpha"), 2, 2, kFree, alphaStart, std::uint32_t(alpha.size()));
    entry(2, QStringLiteral("Beta"), 2, kFree, kFree, betaStart, std::uint32_t(beta.size()));
    // Replaces as many bytes as it inserts, so the file keeps its size and the rest of the last
    // sector stays zero.
    file.replace((alphaStart + 1) * kSector, alpha.size(), alpha);
    file.replace((betaStart + 1) * kSector, beta.size(), beta);
    return file;
}

TEST(SymbolLibraryFiles, FourKilobyteSectorFilesOpen)
{
    // 5000 bytes need a chain of two sectors, while 4096 is exactly the cutoff, the smallest size
    // that still lives in ordinary sectors.
    QByteArray alpha(5000, '\0'), beta(4096, '\0');
    for (int i = 0; i < alpha.size(); ++i)
        alpha[i] = char(i * 7);
    for (int i = 0; i < beta.size(); ++i)
        beta[i] = char(255 - i % 251);
    qx::test::TempFolder dir;
    const QString path = dir.Write(QStringLiteral("v4.ols"), Version4File(alpha, beta));
    CompoundFile f;
    QString why;
    ASSERT_TRUE(f.Read(path, &why)) << why.toStdString();
    ASSERT_TRUE(f.Root().Find(QStringLiteral("Alpha")));
    ASSERT_TRUE(f.Root().Find(QStringLiteral("Beta")));
    EXPECT_EQ(f.Root().Find(QStringLiteral("Alpha"))->Data(), alpha);
    EXPECT_EQ(f.Root().Find(QStringLiteral("Beta"))->Data(), beta);
    COleFileManager manager;
    EXPECT_TRUE(manager.OpenRootStorage(path));
}

// The second process of the tests above; it does nothing when the test program runs as usual.
TEST(SymbolLibraryChild, Run)
{
    const QString task = qEnvironmentVariable(kChildVariable);
    if (task.isEmpty())
        GTEST_SKIP() << "run by the tests above only";
    const QString mode = task.section(u'|', 0, 0);
    // Takes everything after the first bar, so a path that contains bars itself survives.
    const QString path = task.section(u'|', 1);
    if (mode == QStringLiteral("hold")) {
        COleFileManager manager;
        // A failed assertion makes the child's exit code non-zero, which the parent checks.
        ASSERT_TRUE(manager.OpenRootStorage(path));
        std::fputs("held\n", stdout);
        // stdout is buffered when it is a pipe; unflushed, the word would stay here while the
        // parent waits for it.
        std::fflush(stdout);
        // Until the parent closes our input.
        char c = 0;
        // Blocks without using the processor, and ends when the parent closes the pipe or goes
        // away.
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        return;
    }
    // Reached for modes other than "hold". The scan finds the parent's library as index 0.
    CSymbolLibraries catalogue;
    ASSERT_TRUE(catalogue.ScanFolder(path));
    const auto dib = SmallDib(qRgb(0, 0, 90));
    for (int i = 0; i < kAddsPerProcess; ++i)
        ASSERT_EQ(catalogue.AddSymbol(0, QStringLiteral("/none/child%1.png").arg(i), dib, 96), 1) << i;
}

} // namespace
