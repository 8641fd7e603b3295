// Batch list files: what the writer puts into the file byte for byte, and what the reader takes
// out of batch lists, project files of both versions and plain lists.
#include "batch/BatchList.h"

#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using qx::test::TempFolder;

// Writes each UTF-16 unit low byte first and adds no byte order mark, so the expected bytes do not
// depend on the machine. For example é, U+00E9, becomes E9 00.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// bytes.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(BatchList, WritesUtf16LinesWithoutMarkAndReadsThemBack)
{
    TempFolder dir;
    // The rows cover a blank in the path, a character outside ASCII and a name without an
    // extension.
    const std::vector<QString> rows = {QStringLiteral("/a/x.plt"), QStringLiteral("/b c/é.tif"),
                                       QStringLiteral("/d/noext")};
    const QString path = dir.File(QStringLiteral("list.qbl"));
    ASSERT_TRUE(qx::batch::WriteBatchList(path, rows));
    EXPECT_EQ(ReadAll(path),
              Utf16(QStringLiteral("Quorvex Batch List (Unicode)\n/a/x.plt\n/b c/é.tif\n/d/noext\n")));

    // Starts with a row of its own to show that reading replaces the contents of the vector.
    std::vector<QString> read = {QStringLiteral("old row")};
    ASSERT_TRUE(qx::batch::ReadBatchList(path, read));
    EXPECT_EQ(read, rows);
}

TEST(BatchList, FailedSaveKeepsTheOldList)
{
    TempFolder dir;
    const QString path = dir.File(QStringLiteral("list.qbl"));
    ASSERT_TRUE(qx::batch::WriteBatchList(path, {QStringLiteral("/old.plt")}));
    const QByteArray before = ReadAll(path);
    EXPECT_FALSE(
        qx::batch::WriteBatchList(dir.File(QStringLiteral("missing/list.qbl")), {QStringLiteral("/x")}));
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    // Only the folder loses its write permission; the list file stays writable. A writer that
    // opened the old list in place would therefore succeed and change it, while here the save has
    // to fail and leave every byte.
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = qx::batch::WriteBatchList(path, {QStringLiteral("/new.plt")});
    // Given back before the checks, since files in a folder without write permission cannot be
    // deleted when the test cleans up.
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
}

TEST(BatchList, ReadsEveryLayoutItKnows)
{
    // One slash and 299 letters make a path of 300 characters, which has to come back as a single
    // row and not in pieces.
    const QString longPath = QStringLiteral("/") + QString(299, u'p');
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<QString> rows;
    };
    // The rows tell which lines count as header. Both project layouts lose their title and the
    // "Files" line, a batch list loses its title only, and a plain list has no header, so its
    // first line is already a row. In the Windows-1252 case the byte E9 has to become é.
    const std::vector<Case> cases = {
        {"project 2.0 skips its count line",
         Utf16(QStringLiteral("Quorvex Project File 2.0\nFiles : 2\n/a.plt\n/b.plt\n")),
         {QStringLiteral("/a.plt"), QStringLiteral("/b.plt")}},
        {"project v.1.0 in Windows-1252 skips two lines",
         QByteArray("Quorvex Project File v.1.0\r\nFiles : 1\r\n/caf\xE9.plt\r\n"),
         {QString::fromUtf8("/café.plt")}},
        {"plain list takes every line, trailing blanks cut",
         QByteArray("/a.plt  \n/b.plt\t\n/c.plt"),
         {QStringLiteral("/a.plt"), QStringLiteral("/b.plt"), QStringLiteral("/c.plt")}},
        {"a long line is one row",
         longPath.toLatin1() + "\n/next.plt\n",
         {longPath, QStringLiteral("/next.plt")}},
        {"an empty line is a row",
         Utf16(QStringLiteral("Quorvex Batch List (Unicode)\n/a.plt\n\n/b.plt\n")),
         {QStringLiteral("/a.plt"), QString(), QStringLiteral("/b.plt")}},
        {"header only", Utf16(QStringLiteral("Quorvex Batch List (Unicode)\n")), {}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        // Each case is written under the same name without an extension, so the reader can tell
        // the layouts apart by their content only.
        const QString path = dir.Write(QStringLiteral("list"), c.bytes);
        std::vector<QString> rows = {QStringLiteral("old")};
        ASSERT_TRUE(qx::batch::ReadBatchList(path, rows)) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }

    // A failed read must leave the caller's rows alone, unlike a good one, which replaces them.
    std::vector<QString> rows = {QStringLiteral("kept")};
    EXPECT_FALSE(qx::batch::ReadBatchList(dir.File(QStringLiteral("missing.qbl")), rows));
    EXPECT_FALSE(qx::batch::ReadBatchList(dir.Path(), rows)) << "a folder is no list";
    EXPECT_EQ(rows, std::vector<QString>{QStringLiteral("kept")});
}

} // namespace
