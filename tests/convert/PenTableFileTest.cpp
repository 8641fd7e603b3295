// Pen table files: what the dialog saves reads back the same, older and foreign files.
#include "convert/PenTableFile.h"

#include "export/ExportTestSupport.h"
#include "support/TempFolder.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using Table = std::array<PENTABLEENTRY, kPenTableEntries>;

// No test here expects width 9.5 or colour 0x123456 after a read, so an entry the reader fails to
// touch shows up at once. Number 77 marks entries the reader was told not to renumber.
Table Scribbled()
{
    Table t;
    for (int i = 0; i < kPenTableEntries; ++i)
        t[i] = PENTABLEENTRY{77, 3, 9.5, 0x123456u};
    return t;
}

// The flag mirrors the last argument of ReadPenTableFile. TRUE numbers the entries by their index,
// FALSE leaves their numbers alone, so the 77 from Scribbled must still stand.
void ExpectReset(const Table& t, bool numbersSet)
{
    for (int i = 0; i < kPenTableEntries; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].number, numbersSet ? i : 77);
        EXPECT_EQ(t[i].style, -1);
        EXPECT_DOUBLE_EQ(t[i].width, 0.01);
        EXPECT_EQ(t[i].color, 0xFFFFFFFFu);
    }
}

TEST(PenTableFile, ResetTableWritesKeepValuesAndReadsBackReset)
{
    qx::test::TempFolder dir;
    Table reset;
    qx::convert::ResetPenTable(reset, TRUE);
    const QString path = dir.File(QStringLiteral("reset.qpt"));
    {
        // German writes a decimal comma. The file must hold 0.0100 with a point all the same, and
        // the old locale is back before the file is read.
        qx::test::ScopedLocale german("de_DE.UTF-8");
        ASSERT_TRUE(qx::convert::WritePenTableFile(path, reset));
    }
    const std::string text = qx::test::ReadFileBytes(path);
    // The three heading lines take 25, 11 and 23 bytes, 59 together, so this pins them down to
    // their line ends.
    EXPECT_EQ(text.substr(0, 59), "Quorvex Pen Table v.2.0\r\nPens: 256\r\nPen\tWidth\tStyle\tColor\r\n");
    // Pen 255 is the last of the 256. The line breaks on both sides make the match a whole row,
    // and the unset colour 0xFFFFFFFF must appear unsigned, as 4294967295 and not as -1.
    EXPECT_NE(text.find("\r\n255\t0.0100\t-1\t4294967295\r\n"), std::string::npos);

    Table t = Scribbled();
    ASSERT_TRUE(ReadPenTableFile(path, t, FALSE));
    ExpectReset(t, false);
}

TEST(PenTableFile, ValuesSurviveWriteAndRead)
{
    qx::test::TempFolder dir;
    Table written;
    qx::convert::ResetPenTable(written, TRUE);
    // 0.35 mm is 0.013779... inch. The file keeps four decimals, so this width is rounded to
    // 0.0138 and the exact value is lost.
    written[3] = PENTABLEENTRY{3, 1, 0.35 / 25.4, 255u};
    written[200] = PENTABLEENTRY{200, 4, 0.5, 0x00FF00u};
    const QString path = dir.File(QStringLiteral("t.qpt"));
    ASSERT_TRUE(qx::convert::WritePenTableFile(path, written));
    EXPECT_NE(qx::test::ReadFileBytes(path).find("\r\n3\t0.0138\t1\t255\r\n"), std::string::npos);

    Table t = Scribbled();
    ASSERT_TRUE(ReadPenTableFile(path, t, TRUE));
    EXPECT_EQ(t[3].number, 3);
    EXPECT_EQ(t[3].style, 1);
    EXPECT_DOUBLE_EQ(t[3].width, 0.0138);
    EXPECT_EQ(t[3].color, 255u);
    EXPECT_EQ(t[200].style, 4);
    EXPECT_DOUBLE_EQ(t[200].width, 0.5);
    EXPECT_EQ(t[200].color, 0x00FF00u);
    // Pen 4 stands right after a changed pen and must still be reset, so a row that lands one
    // entry too far is noticed.
    EXPECT_EQ(t[4].color, 0xFFFFFFFFu);
}

TEST(PenTableFile, AWriteCutShortKeepsTheOldTable)
{
    qx::test::TempFolder dir;
    Table table;
    qx::convert::ResetPenTable(table, TRUE);
    const QString path = dir.File(QStringLiteral("t.qpt"));
    ASSERT_TRUE(qx::convert::WritePenTableFile(path, table));
    const std::string before = qx::test::ReadFileBytes(path);
    // The second table has to differ from the first. Otherwise a write that went through would
    // leave the same bytes, and the comparison below would prove nothing.
    table[7].color = 0x123456u;
    BOOL written = TRUE;
    {
        // A full table takes about 6 kB, 256 rows of some 24 bytes, so a limit of 1024 stops the
        // write partway. The limit ends with this block, before the old file is read again.
        qx::test::FileSizeLimit limit(1024);
        written = qx::convert::WritePenTableFile(path, table);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(qx::test::ReadFileBytes(path), before);
}

TEST(PenTableFile, OlderForeignAndShortFiles)
{
    // The pen is the index of the entry looked at; style, width and colour are what it must hold
    // after the read, whether the read succeeds or not.
    struct Case {
        const char* name;
        QByteArray bytes;
        BOOL result;
        int pen;
        int style;
        double width;
        std::uint32_t color;
    };
    // Three lines come before the first row. Only the header's text matters, as the cases with x
    // and y in the second and third line show, and blanks separate the columns as well as tabs do.
    const Case cases[] = {
        // Version 1 has no colour column: colours keep the drawing's.
        {"v1",
         "Quorvex Pen Table v.1.0\r\nPens: 256\r\nPen\tWidth\tStyle\r\n0\t0.0200\t2\t255\r\n1\t0.5\t3\r\n",
         TRUE, 1, 3, 0.5, 0xFFFFFFFFu},
        {"v1 ignores a fourth column", "Quorvex Pen Table v.1.0\nx\ny\n0\t0.0200\t2\t255\n", TRUE, 0, 2, 0.02,
         0xFFFFFFFFu},
        {"header after other text", "xx Quorvex Pen Table v.2.0 yy\nx\ny\n0 0.25  1 16\n", TRUE, 0, 1, 0.25,
         16u},
        {"missing tokens stay reset", "Quorvex Pen Table v.2.0\nx\ny\n0\t0.3\n", TRUE, 0, -1, 0.3,
         0xFFFFFFFFu},
        {"missing lines stay reset", "Quorvex Pen Table v.2.0\nx\ny\n0\t0.3\t1\t5\n", TRUE, 9, -1, 0.01,
         0xFFFFFFFFu},
        {"numbers that do not parse read as 0", "Quorvex Pen Table v.2.0\nx\ny\n0\tabc\tdef\tghi\n", TRUE, 0,
         0, 0.0, 0u},
        {"no header", "Pen Table\nPens: 256\nPen\tWidth\tStyle\tColor\n0\t0.3\t1\t5\n", FALSE, 0, -1, 0.01,
         0xFFFFFFFFu},
        {"empty file", "", FALSE, 0, -1, 0.01, 0xFFFFFFFFu},
    };
    qx::test::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.Write(QStringLiteral("c.qpt"), c.bytes);
        // Each case starts from a fresh scribbled table, so a reset value can't be left over from
        // the case before.
        Table t = Scribbled();
        EXPECT_EQ(ReadPenTableFile(path, t, FALSE), c.result);
        EXPECT_EQ(t[c.pen].style, c.style);
        EXPECT_DOUBLE_EQ(t[c.pen].width, c.width);
        EXPECT_EQ(t[c.pen].color, c.color);
        // The rows begin with a pen number, yet with FALSE it must not reach the table.
        EXPECT_EQ(t[c.pen].number, 77);
    }
}

TEST(PenTableFile, UnreadableFileLeavesTheTableReset)
{
    qx::test::TempFolder dir;
    // The second path is the folder itself: it exists but can't be read as a file, so both kinds
    // of failed open are covered.
    for (const QString& path : {dir.File(QStringLiteral("missing.qpt")), dir.Path()}) {
        Table t = Scribbled();
        EXPECT_FALSE(ReadPenTableFile(path, t, TRUE));
        ExpectReset(t, true);
    }
}

TEST(PenTableFile, AnOverlongLineCountsAsOneLine)
{
    qx::test::TempFolder dir;
    // The line is 411 characters long before its end. A reader that took it in pieces could see
    // the trailing 99 as a row of its own and give pen 1 the wrong values. As a fifth column it is
    // ignored, and the colour stays 7.
    const QByteArray longLine = "0\t0.5\t2\t7" + QByteArray(400, ' ') + "99\n";
    const QString path =
        dir.Write(QStringLiteral("l.qpt"), "Quorvex Pen Table v.2.0\nx\ny\n" + longLine + "1\t0.25\t3\t8\n");
    Table t = Scribbled();
    ASSERT_TRUE(ReadPenTableFile(path, t, FALSE));
    EXPECT_EQ(t[0].color, 7u);
    EXPECT_EQ(t[1].style, 3);
    EXPECT_EQ(t[1].color, 8u);
}

} // namespace
