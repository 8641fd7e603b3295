/*
 * Builds trees of storages and streams in memory, turns them into compound file bytes and checks
 * that the same tree comes back. Trees are compared through Listing, which reduces each to sorted
 * lines of path, size and MD5, so a lost, misplaced or altered element shows as a differing line.
 * SampleFile supplies the common tree for the round trip, the outside reader, the damaged files
 * and the rewrite. The fixed offsets in some tests belong to the format's 512-byte header and
 * 128-byte directory entries.
 */
#include "util/CompoundFile.h"

#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>

using qx::util::CompoundElement;
using qx::util::CompoundFile;

namespace {

// Repeatable bytes that depend on position and seed: Pattern(440, 1) starts with 7, then 38. The
// step of 31 alone would repeat every 256 bytes; the i / 251 term makes neighbouring 512-byte
// sectors differ, so swapped sectors change the MD5.
QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

// A text listing of a tree: one line per element, "path size md5" for streams.
void List(const CompoundElement& storage, const QString& prefix, QStringList& lines)
{
    for (const auto& e : storage.Elements()) {
        const QString path = prefix + e->Name();
        if (e->IsStorage()) {
            lines << path + QStringLiteral("/");
            // The storage has its own line before its contents, so an empty one is not lost from
            // the listing.
            List(*e, path + QStringLiteral("/"), lines);
        } else {
            lines << path + u' ' + QString::number(e->Data().size()) + u' ' +
                         QCryptographicHash::hash(e->Data(), QCryptographicHash::Md5).toHex();
        }
    }
}

// Sorting takes the order of enumeration out of the comparison; that order has a test of its own.
QStringList Listing(const CompoundFile& f)
{
    QStringList lines;
    List(f.Root(), QString(), lines);
    lines.sort();
    return lines;
}

// Sizes on both sides of the mini-stream cutoff and of sector boundaries, nested storages, and
// enough elements to need several directory sectors.
CompoundFile SampleFile()
{
    CompoundFile f;
    auto lib = f.Root().CreateStorage(QStringLiteral("Library"));
    auto data = f.Root().CreateStorage(QStringLiteral("Data"));
    f.Root().CreateStream(QStringLiteral("Header"), Pattern(440, 1));
    // Streams under 4096 bytes are kept in 64-byte mini sectors, larger ones in 512-byte sectors.
    // A stream of size 0 takes up no sector at all.
    const int sizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 20000};
    int seed = 2;
    for (int size : sizes) {
        // The seed moves on with every stream, so two streams of equal size still differ and a
        // mix-up between them is noticed.
        lib->CreateStream(QStringLiteral("s%1").arg(size), Pattern(size, seed++));
        data->CreateStream(QStringLiteral("d%1").arg(size), Pattern(size, seed++));
    }
    auto deep = data->CreateStorage(QStringLiteral("Deep"))->CreateStorage(QStringLiteral("Deeper"));
    // 31 characters is the longest name the format allows.
    deep->CreateStream(QString(31, u'x'), Pattern(100, 99));
    // With these the tree has 49 directory entries, the root included. At four to a sector they
    // fill 13 sectors.
    for (int i = 0; i < 20; ++i)
        deep->CreateStream(QStringLiteral("n%1").arg(i), Pattern(i * 10, i));
    return f;
}

} // namespace

TEST(CompoundFile, WrittenTreeReadsBackWhole)
{
    const CompoundFile f = SampleFile();
    const QByteArray bytes = f.Serialize();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.size() % 512, 0);
    CompoundFile back;
    QString why;
    ASSERT_TRUE(back.Parse(bytes, &why)) << why.toStdString();
    EXPECT_EQ(Listing(back), Listing(f));
}

TEST(CompoundFile, ElementsEnumerateInDirectoryOrderAndMatchWithoutCase)
{
    CompoundFile f;
    for (const char* n : {"Library", "Header", "Data", "ab", "AA", "b"})
        f.Root().CreateStream(QString::fromLatin1(n));
    QStringList names;
    for (const auto& e : f.Root().Elements())
        names << e->Name();
    // Shorter names come first, and names of equal length compare without case: hence "b" before
    // "AA", and "Data" before "Header".
    EXPECT_EQ(names, QStringList({"b", "AA", "ab", "Data", "Header", "Library"}));
    ASSERT_TRUE(f.Root().Find(QStringLiteral("LIBRARY")));
    // Creating under a name that differs only in case replaces the element.
    f.Root().CreateStorage(QStringLiteral("HEADER"));
    EXPECT_EQ(f.Root().Elements().size(), 6u);
    EXPECT_TRUE(f.Root().Find(QStringLiteral("header"))->IsStorage());
    // A name may not be empty, hold one of the four reserved characters or, as the last one with
    // its 32, exceed 31 characters.
    for (const char* bad : {"", "a/b", "a\\b", "a:b", "a!b", "12345678901234567890123456789012"})
        EXPECT_FALSE(f.Root().CreateStream(QString::fromLatin1(bad))) << bad;
}

TEST(CompoundFile, LargeFileNeedsDifatSectors)
{
    // More than 109 FAT sectors (109 x 128 sectors of 512 bytes) need the chained DIFAT.
    CompoundFile f;
    // 8 MiB are 16384 sectors, which need 128 FAT sectors; the header has room to list 109.
    f.Root().CreateStream(QStringLiteral("big"), Pattern(8 * 1024 * 1024, 5));
    f.Root().CreateStream(QStringLiteral("small"), Pattern(100, 6));
    const QByteArray bytes = f.Serialize();
    std::uint32_t difatCount = 0;
    // The header keeps its count of DIFAT sectors at offset 72. The copy reads it right on a
    // little-endian machine.
    std::memcpy(&difatCount, bytes.constData() + 72, 4);
    EXPECT_GT(difatCount, 0u);
    CompoundFile back;
    ASSERT_TRUE(back.Parse(bytes));
    EXPECT_EQ(Listing(back), Listing(f));
}

TEST(CompoundFile, OutsideReaderSeesTheSameTree)
{
    // Debian's olefile module is the judge of the layout we write.
    constexpr const char* kSystemPython = "/usr/bin/python3";
    QProcess check;
    check.start(kSystemPython, {"-c", "import olefile"});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        GTEST_SKIP() << "python3-olefile is not installed";

    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("sample.ols"));
    const CompoundFile f = SampleFile();
    ASSERT_TRUE(f.Write(path));
    // raise_defects makes the module throw on faults it would otherwise pass over. The script
    // prints the same line form as List, so the two must be changed together.
    const char* script = R"(
import hashlib, sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
out = []
for entry in ole.listdir(streams=True, storages=True):
    path = '/'.join(entry)
    if ole.get_type(entry) == olefile.STGTY_STORAGE:
        out.append(path + '/')
    else:
        data = ole.openstream(entry).read()
        out.append('%s %d %s' % (path, len(data), hashlib.md5(data).hexdigest()))
print('\n'.join(sorted(out)))
)";
    QProcess p;
    p.start(kSystemPython, {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, Listing(f));
}

TEST(CompoundFile, DamagedFilesAreRefused)
{
    const QByteArray good = SampleFile().Serialize();
    auto put32 = [](QByteArray b, int offset, std::uint32_t v) {
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    std::uint32_t firstDir = 0;
    std::memcpy(&firstDir, good.constData() + 48, 4);
    // The header takes the first 512 bytes, so sector n starts at (n + 1) * 512. The first
    // directory sector begins with the root's entry.
    const int dirOffset = int((firstDir + 1) * 512);
    std::uint32_t fatSector = 0;
    // Offset 76 is the first entry of the header's list of FAT sectors.
    std::memcpy(&fatSector, good.constData() + 76, 4);
    const int fatOffset = int((fatSector + 1) * 512);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Each case damages one thing in a good file. In the root's entry, offset 76 is the child's
    // number and 120 the size of the mini stream. The loop makes the directory sector's FAT entry
    // point to itself; it lies in the first FAT sector only while firstDir is below 128.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(512)},
        {"cut short", good.left(good.size() / 2)},
        {"bad signature", put32(good, 0, 0)},
        {"odd sector size", put32(good, 30, 0x00060008)},
        {"FAT sector beyond the file", put32(good, 76, 0x00FFFFFF)},
        {"huge FAT count", put32(good, 44, 0x7FFFFFFF)},
        {"directory chain loops", put32(good, fatOffset + 4 * int(firstDir), firstDir)},
        {"root holds itself", put32(good, dirOffset + 76, 0)},
        {"root child out of range", put32(good, dirOffset + 76, 100000)},
        {"mini stream size beyond the file", put32(good, dirOffset + 120, 0x7FFFFFF0)},
    };
    for (const Case& c : cases) {
        CompoundFile f;
        QString why;
        EXPECT_FALSE(f.Parse(c.bytes, &why)) << c.what;
        // A refusal must also give its reason.
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST(CompoundFile, WriteReplacesTheFileWhole)
{
    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("a.ols"));
    CompoundFile f = SampleFile();
    ASSERT_TRUE(f.Write(path));
    const qint64 before = QFileInfo(path).size();
    f.Root().Destroy(QStringLiteral("Data"));
    ASSERT_TRUE(f.Write(path));
    // The smaller size shows that no tail of the longer first file is left behind.
    EXPECT_LT(QFileInfo(path).size(), before);
    CompoundFile back;
    ASSERT_TRUE(back.Read(path));
    EXPECT_EQ(Listing(back), Listing(f));
    // Write does not create a missing folder; it reports failure.
    EXPECT_FALSE(f.Write(dir.File(QStringLiteral("missing/x.ols"))));
}
