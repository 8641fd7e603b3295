/*
 * Tests the table of texts that are looked up by group and id. ParseLine takes one line such as
 * 3-40 "Length" and adds its text, LoadFile does the same for a whole file, and GetString returns
 * the text or an empty one. The line forms are tried without a file, while the loading tests write
 * theirs through the fixture into a temporary folder. The last test reads the shipped resource
 * file from the source tree, so it depends on QX_SOURCE_DIR being set by the build.
 */
#include "app/TranslationStrings.h"

#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class TranslationStrings : public ::testing::Test {
protected:
    // The file name is the same on each call, so a test has to load one content before it writes
    // the next.
    QString Write(const QByteArray& content) { return m_dir.Write("Quorvex.TextResources", content); }
    qx::test::TempFolder m_dir;
};

} // namespace

TEST_F(TranslationStrings, LineForms)
{
    struct Case {
        const char* line;
        int group, id;
        const char* text; // nullptr: the line defines nothing
    };
    // The text runs from the first quote to the next one, and whatever follows is ignored. Only \n
    // is turned into a line break; other backslashes stay as they are. A number ends at its first
    // non-digit, so "12x" counts as 12, and a huge one stops at 2147483647 instead of wrapping. In
    // the nullptr rows the two numbers are the key under which a wrongly accepted line would be
    // likely to appear.
    const Case cases[] = {
        {"1-23 \"Hello\"", 1, 23, "Hello"},
        {" 3 - 40 \"Length\"", 3, 40, "Length"},
        {"3 - 40\"  spaced  \"", 3, 40, "  spaced  "},
        {"0-1 \"\"", 0, 1, ""},
        {"1-2 \"two\\nlines\"", 1, 2, "two\nlines"},
        {"1-2 \"keep\\t\\\\x\"", 1, 2, "keep\\t\\\\x"},
        {"1-2 \"cut\"here\" tail", 1, 2, "cut"},
        {"12x-3 \"digits first\"", 12, 3, "digits first"},
        {"1-2-3 \"x\"", 1, 2, nullptr},
        {"-1-2 \"x\"", 1, 2, nullptr},
        {"1 \"no dash\"", 0, 1, nullptr},
        {"-5 \"x\"", 0, 5, nullptr},
        {"; 1-2 \"comment\"", 1, 2, nullptr},
        {"  ;1-2 \"comment after blanks\"", 1, 2, nullptr},
        {"1-2 \"unterminated", 1, 2, nullptr},
        {"1-2 no quotes", 1, 2, nullptr},
        {"a-2 \"x\"", 0, 2, nullptr},
        {"\"x\"", 0, 0, nullptr},
        {"99999999999-1 \"huge\"", 2147483647, 1, "huge"},
    };
    for (const Case& c : cases) {
        // Several rows share the key 1-2, so each needs an empty table; otherwise the text of an
        // earlier row would answer for one that defines nothing.
        CTranslationStrings t;
        t.ParseLine(QString::fromUtf8(c.line));
        const QString& got = t.GetString(c.group, c.id);
        if (c.text)
            EXPECT_EQ(got, QString::fromUtf8(c.text)) << c.line;
        else
            EXPECT_TRUE(got.isEmpty()) << c.line;
    }
}

TEST_F(TranslationStrings, ParseNumber)
{
    // -7 is no possible result, so finding it again after the failures proves that the output was
    // left alone. Leading blanks and signs are refused, which means a caller has to strip blanks
    // first.
    int n = -7;
    EXPECT_TRUE(CTranslationStrings::ParseNumber("12", n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(CTranslationStrings::ParseNumber("12x", n));
    EXPECT_EQ(n, 12);
    n = -7;
    EXPECT_FALSE(CTranslationStrings::ParseNumber("", n));
    EXPECT_FALSE(CTranslationStrings::ParseNumber(" 1", n));
    EXPECT_FALSE(CTranslationStrings::ParseNumber("-1", n));
    EXPECT_FALSE(CTranslationStrings::ParseNumber("+1", n));
    EXPECT_EQ(n, -7);
}

TEST_F(TranslationStrings, FileLoadingFirstDefinitionWinsAndBytesAreWindows1252)
{
    // Byte 0x80 separates the encodings: it is the euro sign in Windows-1252 but a control
    // character in Latin-1. The lines mix both kinds of line break, and the last has none.
    const QString path = Write("; texts\r\n"
                               "\r\n"
                               "1-1 \"first\"\r\n"
                               "1-1 \"second\"\r\n"
                               "3-40 \"Caf\xe9 \x80 10\"\n"
                               "   \t\n"
                               "5-0 \"last line without a line break\"");
    CTranslationStrings t;
    EXPECT_TRUE(t.LoadFile(path));
    EXPECT_EQ(t.GetString(1, 1), "first");
    EXPECT_EQ(t.GetString(3, 40), QString::fromUtf16(u"Caf\u00e9 \u20ac 10"));
    EXPECT_EQ(t.GetString(5, 0), "last line without a line break");

    // A second file adds to the table and does not replace what is there.
    const QString& kept = t.GetString(1, 1);
    // The first definition also wins across files, so "other" is dropped. Adding 1-2 must not move
    // the stored text of 1-1, or the reference taken above would dangle; this limits which
    // container can hold the table.
    EXPECT_TRUE(t.LoadFile(Write("1-1 \"other\"\n1-2 \"new\"\n")));
    EXPECT_EQ(kept, "first"); // the reference handed out before stays valid
    EXPECT_EQ(t.GetString(1, 2), "new");
}

TEST_F(TranslationStrings, MissingFileLeavesEveryLookupEmpty)
{
    CTranslationStrings t;
    EXPECT_FALSE(t.LoadFile(m_dir.File("none.TextResources")));
    EXPECT_TRUE(t.GetString(0, 0).isEmpty());
    EXPECT_TRUE(t.GetString(1, 23).isEmpty());
    EXPECT_TRUE(t.GetString(-1, -1).isEmpty());
}

TEST_F(TranslationStrings, NulByteEndsItsLine)
{
    CTranslationStrings t;
    // The length of 42 is given because a plain C string would end at the first NUL. In the first
    // line the NUL comes before the closing quote, leaving an unterminated text; in the second it
    // comes after, so the definition is already whole.
    EXPECT_TRUE(t.LoadFile(Write(QByteArray("1-1 \"cut\0off\"\n3-3 \"kept\"\0tail\n2-2 \"after\"\n", 42))));
    EXPECT_TRUE(t.GetString(1, 1).isEmpty());
    EXPECT_EQ(t.GetString(3, 3), "kept");
    EXPECT_EQ(t.GetString(2, 2), "after");
}

TEST_F(TranslationStrings, LongLinesAreReadInPiecesOf1023Bytes)
{
    // 3000 bytes: pieces of 1023, 1023 and 954. Each piece is parsed as a line of its own, so a
    // definition that starts the second piece counts, and the first piece (a definition whose
    // closing quote lies in a later piece) defines nothing.
    QByteArray line = "1-1 \"";
    // The opening takes 5 bytes, so 1018 letters fill the first piece exactly. The blanks after
    // the second definition do the same for the next piece; one byte more or less would shift
    // where the third begins.
    line += QByteArray(1023 - line.size(), 'a');
    QByteArray second = "2-2 \"second piece\"";
    second += QByteArray(1023 - second.size(), ' ');
    QByteArray third = "3-3 \"";
    // 954 bytes less the 5 of the opening and the closing quote leave 948 letters, the length
    // expected below.
    third += QByteArray(954 - third.size() - 1, 'c');
    third += '"';
    const QByteArray all = line + second + third;
    ASSERT_EQ(all.size(), 3000);
    CTranslationStrings t;
    EXPECT_TRUE(t.LoadFile(Write(all + "\n4-4 \"after\"\n")));
    EXPECT_TRUE(t.GetString(1, 1).isEmpty());
    EXPECT_EQ(t.GetString(2, 2), "second piece");
    EXPECT_EQ(t.GetString(3, 3), QString(948, u'c'));
    EXPECT_EQ(t.GetString(4, 4), "after");
}

TEST_F(TranslationStrings, ShippedFileDefinesEveryLineAndTheFixedFilterOrders)
{
    const QString path = QStringLiteral(QX_SOURCE_DIR "/src/res/Quorvex.TextResources");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CTranslationStrings all;
    ASSERT_TRUE(all.LoadFile(path));
    // Every line that is neither empty nor a comment must define its key (no text is empty), and
    // no key may be defined twice.
    int definitions = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        ++definitions;
        // A table holding just this line gives the line's own text. In the full table the first
        // definition wins, so a later line that reuses a key with another text no longer matches.
        CTranslationStrings one;
        one.ParseLine(QString::fromLatin1(line));
        // The key is read here without the class, to have something independent to look up. This
        // expects no blanks around the dash: in 3-40 "Length" the dash is at 1 and the first blank
        // at 4, so the id is the 2 characters "40".
        const int dash = line.indexOf('-');
        const int group = line.left(dash).toInt();
        const int id = line.mid(dash + 1, line.indexOf(' ') - dash - 1).toInt();
        EXPECT_FALSE(one.GetString(group, id).isEmpty()) << line.constData();
        EXPECT_EQ(all.GetString(group, id), one.GetString(group, id))
            << "defined twice: " << line.constData();
    }
    // Without a minimum, a file that had lost its content would pass the loop above unnoticed.
    EXPECT_GT(definitions, 200);

    EXPECT_EQ(all.GetString(3, 16), "Line");
    EXPECT_EQ(all.GetString(0, 56), QString(QChar(0x00B0))); // the degree sign, byte 0xB0
    EXPECT_FALSE(all.GetString(100, 0).isEmpty());
    EXPECT_FALSE(all.GetString(1, 3).isEmpty());
    // Export Markup and Save As (markup) pick the format by the filter's position.
    const QStringList exportFilter = all.GetString(0, 19).split(u'|');
    // Each format takes two parts, its label and then its pattern, so label i is at 2 * i and six
    // formats need 12 parts. The assertion stops the test before the loop could index past a
    // shorter list.
    ASSERT_GE(exportFilter.size(), 12);
    const char* exportOrder[] = {"DWF", "DXF", "HP-GL/2", "CGM", "SVG", "RedlineXML"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(exportFilter[2 * i].startsWith(exportOrder[i])) << exportFilter[2 * i].toStdString();
    const QStringList saveFilter = all.GetString(0, 20).split(u'|');
    // Three formats need six parts, with the labels at 0, 2 and 4.
    ASSERT_GE(saveFilter.size(), 6);
    EXPECT_TRUE(saveFilter[0].contains("10"));
    EXPECT_TRUE(saveFilter[2].contains("9"));
    EXPECT_TRUE(saveFilter[4].startsWith("XML"));
}
