/*
 * Writes settings, saves them and reads them back, checking that names, kinds and bytes survive.
 * Most tests go through the shared store of qx::Profile(), with a TempProfile declared first so
 * that the store's file lies in a temporary folder. The round trips call Flush and then Reopen
 * before reading, in that order, because a value has to be saved before it can be read afresh. The
 * last tests open stores of their own on a given file.
 */
#include "platform/ProfileStore.h"

#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(ProfileStore, DwordValuesReadBackAsSignedInts)
{
    qx::test::TempProfile profile;
    qx::ProfileStore& store = qx::Profile();
    EXPECT_TRUE(store.WriteProfileInt("Settings", "Neg", -1));
    // This is 2^32 - 1, the largest number 32 bits hold; read as signed it is 4294967295 -
    // 4294967296 = -1.
    EXPECT_TRUE(store.WriteProfileString("Settings", "Max", "4294967295"));
    EXPECT_TRUE(store.WriteProfileInt("Settings", "Big", INT32_MIN));
    EXPECT_TRUE(store.WriteProfileString("Settings", "Text", "twelve"));
    // One more than 32 bits hold: it reads as the default 5, where cutting it to 32 bits would
    // have given 0.
    EXPECT_TRUE(store.WriteProfileString("Settings", "TooBig", "4294967296"));
    ASSERT_TRUE(store.Flush());
    store.Reopen();
    EXPECT_EQ(store.GetProfileInt("Settings", "Neg", 5), -1);
    EXPECT_EQ(store.GetProfileInt("Settings", "Max", 5), -1);
    EXPECT_EQ(store.GetProfileInt("Settings", "Big", 5), INT32_MIN);
    EXPECT_EQ(store.GetProfileInt("Settings", "Text", 5), 5);
    EXPECT_EQ(store.GetProfileInt("Settings", "TooBig", 5), 5);
    EXPECT_EQ(store.GetProfileInt("Settings", "Missing", 7), 7);
    // Read as text, an integer shows its unsigned form, so -1 comes back as 4294967295.
    EXPECT_EQ(store.GetProfileString("Settings", "Neg"), QStringLiteral("4294967295"));
}

TEST(ProfileStore, BinaryValuesKeepEveryByte)
{
    qx::test::TempProfile profile;
    qx::ProfileStore& store = qx::Profile();
    // 0.1 and -1/3 have no exact binary form and 1e-310 is below the normal range of a double, so
    // a detour through rounded text could change them.
    const double values[] = {0.1, -1.0 / 3.0, 1e-310, 6.02214076e23};
    ASSERT_TRUE(store.WriteProfileBinary("Export", "Scale", values, sizeof values));
    const QByteArray odd("\0\x01@ByteArray(\n\r\xFF", 15);
    ASSERT_TRUE(store.WriteProfileBinary("Export", "Odd", odd));
    ASSERT_TRUE(store.Flush());
    store.Reopen();
    QByteArray back;
    ASSERT_TRUE(store.GetProfileBinary("Export", "Scale", back));
    ASSERT_EQ(back.size(), static_cast<qsizetype>(sizeof values));
    double read[4];
    // The bytes are copied out because the array's data need not be aligned for doubles.
    std::memcpy(read, back.constData(), sizeof read);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&read[i], &values[i], sizeof(double)), 0) << i;
    ASSERT_TRUE(store.GetProfileBinary("Export", "Odd", back));
    EXPECT_EQ(back, odd);

    // Kinds do not mix: a string is not binary, binary is no string or number.
    store.WriteProfileString("Export", "Name", "abc");
    EXPECT_FALSE(store.GetProfileBinary("Export", "Name", back));
    EXPECT_EQ(store.GetProfileString("Export", "Odd", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(store.GetProfileInt("Export", "Odd", 3), 3);
}

TEST(ProfileStore, DoublesAreEightLittleEndianBytesAndReadBackExactly)
{
    qx::test::TempProfile profile;
    qx::ProfileStore& store = qx::Profile();
    for (const double v : {0.1, -1.0 / 3.0, 1e-310, 6.02214076e23, -0.0}) {
        ASSERT_TRUE(store.WriteProfileDouble("Markup (Unicode)", "DimOffset", v));
        store.Flush();
        store.Reopen();
        // The default 7.0 is none of the values written, so a failed read cannot pass for a good
        // one.
        const double back = store.GetProfileDouble("Markup (Unicode)", "DimOffset", 7.0);
        // Comparing bytes tells -0.0 from 0.0, which == takes as equal.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
    QByteArray bytes;
    ASSERT_TRUE(store.WriteProfileDouble("Markup (Unicode)", "One", 1.0));
    ASSERT_TRUE(store.GetProfileBinary("Markup (Unicode)", "One", bytes));
    // 1.0 is 0x3FF0000000000000; with the lowest byte first that is six zeros, then F0 and 3F. The
    // length is given because a plain C string would end at the first zero.
    EXPECT_EQ(bytes, QByteArray("\0\0\0\0\0\0\xF0\x3F", 8));

    // Anything but exactly eight bytes, and a value of another kind, reads as the default.
    store.WriteProfileBinary("Markup (Unicode)", "Short", QByteArray("\0\0\0\0", 4));
    // The first eight of these nine bytes would read as 0.0, so getting 2.5 shows that a longer
    // value is refused and not cut.
    store.WriteProfileBinary("Markup (Unicode)", "Long", QByteArray(9, '\0'));
    store.WriteProfileString("Markup (Unicode)", "Text", "1.5");
    for (const char* name : {"Short", "Long", "Text", "Missing"})
        EXPECT_EQ(store.GetProfileDouble("Markup (Unicode)", name, 2.5), 2.5) << name;
}

TEST(ProfileStore, NamesAreKeptExactlyAsWritten)
{
    qx::test::TempProfile profile;
    qx::ProfileStore& store = qx::Profile();
    // The names differ only in case or hold characters that commonly separate or escape things in
    // settings files, such as slashes, percent signs, equals signs and brackets.
    const QString sections[] = {"Workspace (Unicode)", "workspace (unicode)", "General",
                                "a/b\\c%2F",           "Ünïcode ☃",           "Recent File List"};
    const QString entries[] = {"File1", "file1", "FILE1", "with space", "x=y;z", "%25 / \\", "@at", "#hash"};
    // The running number makes the 6 x 8 = 48 values distinct, 0 to 47. If two names fell
    // together, the later write would replace the earlier value and the read below would show it.
    int n = 0;
    for (const QString& s : sections)
        for (const QString& e : entries)
            ASSERT_TRUE(store.WriteProfileString(s, e, s + u'|' + e + QString::number(n++)));
    // Blanks at the ends, a comma, line breaks, a backslash and a quote are what a line-based text
    // file could lose without quoting.
    store.WriteProfileString("Strings", "Padded", "  lead, and trail  ");
    store.WriteProfileString("Strings", "Lines", "one\ntwo\\three\"");
    ASSERT_TRUE(store.Flush());
    store.Reopen();
    // The count starts again and the loops run in the same order as the writes, so that each name
    // meets its own number.
    n = 0;
    for (const QString& s : sections) {
        EXPECT_TRUE(store.HasSection(s)) << s.toStdString();
        for (const QString& e : entries)
            EXPECT_EQ(store.GetProfileString(s, e), s + u'|' + e + QString::number(n++));
        // Both lists are sorted, since the order in which the store returns names is not part of
        // the check.
        QStringList names = store.ValueNames(s);
        names.sort();
        QStringList want(std::begin(entries), std::end(entries));
        want.sort();
        EXPECT_EQ(names, want) << s.toStdString();
    }
    QStringList all = store.SectionNames();
    // The six sections of the array and "Strings".
    EXPECT_EQ(all.size(), 7);
    EXPECT_TRUE(all.contains("a/b\\c%2F"));
    EXPECT_EQ(store.GetProfileString("Strings", "Padded"), QStringLiteral("  lead, and trail  "));
    EXPECT_EQ(store.GetProfileString("Strings", "Lines"), QStringLiteral("one\ntwo\\three\""));
}

TEST(ProfileStore, ValuesAndSectionsCanBeRemoved)
{
    qx::test::TempProfile profile;
    qx::ProfileStore& store = qx::Profile();
    store.WriteProfileInt("A", "x", 1);
    store.WriteProfileInt("A", "y", 2);
    store.WriteProfileInt("B", "x", 3);
    EXPECT_TRUE(store.HasValue("A", "x"));
    // Value names are case-sensitive: x exists, X does not.
    EXPECT_FALSE(store.HasValue("A", "X"));
    store.DeleteValue("A", "x");
    EXPECT_FALSE(store.HasValue("A", "x"));
    EXPECT_TRUE(store.HasValue("A", "y"));
    store.DeleteSection("A");
    EXPECT_FALSE(store.HasSection("A"));
    // B has a value of the same name, which the removal of section A must leave alone.
    EXPECT_EQ(store.GetProfileInt("B", "x", 0), 3);
    // Empty names name nothing.
    EXPECT_FALSE(store.WriteProfileInt("", "x", 1));
    EXPECT_FALSE(store.WriteProfileInt("A", "", 1));
    EXPECT_EQ(store.GetProfileInt("", "x", 9), 9);
}

TEST(ProfileStore, TheFolderFollowsTheEnvironmentAndAStoreOfItsOwnIsIndependent)
{
    // Declared outside the block so that the first file's name outlives its profile and can be
    // compared with the second's.
    QString first;
    {
        qx::test::TempProfile profile;
        qx::Profile().WriteProfileString("S", "k", "v");
        ASSERT_TRUE(qx::Profile().Flush());
        first = qx::Profile().FileName();
        EXPECT_TRUE(first.startsWith(profile.Folder()));
        EXPECT_TRUE(QFile::exists(first));
        // This store reads the file for itself, so the value has to be flushed before it is
        // opened.
        qx::ProfileStore other(first);
        EXPECT_EQ(other.GetProfileString("S", "k"), QStringLiteral("v"));
    }
    qx::test::TempProfile second;
    // No Reopen is called here: the shared store follows the new folder by itself and no longer
    // shows the old value.
    EXPECT_NE(qx::Profile().FileName(), first);
    EXPECT_FALSE(qx::Profile().HasValue("S", "k"));
}

} // namespace

namespace {

TEST(ProfileStore, AMalformedLineIsDroppedAndTheSaveReportedAsDone)
{
    qx::test::TempFolder folder;
    // Two lines are malformed: one has no name before its equals sign, the other opens a section
    // without closing it. The entry before them must survive the save.
    const QString file = folder.Write("Profile.ini", "[S]\nkept=1\n=no name here\n[broken\nother=2\n");
    qx::ProfileStore store(file);
    EXPECT_TRUE(store.WriteProfileInt("S", "added", 3));
    EXPECT_TRUE(store.Flush());
    // A second store on the same file shows what was really saved, not what the first one holds in
    // memory.
    qx::ProfileStore reread(file);
    EXPECT_EQ(reread.GetProfileInt("S", "kept", 0), 1);
    EXPECT_EQ(reread.GetProfileInt("S", "added", 0), 3);
    // Nothing was written through this store, and Flush still reports success.
    EXPECT_TRUE(reread.Flush());
}

} // namespace
