/*
 * Checks white space trimming, the mapping from font charsets to code pages, and text conversion
 * through those pages. One table drives the narrow, wide, QString and QByteArray trimming forms,
 * so they have to agree on what white space is. The conversion tests build on the mapping: the
 * charset number selects the code page, and that decides which character a byte stands for.
 */
#include "util/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qx::util;

TEST(TextHelpers, TrimsInPlace)
{
    struct Case {
        const char* in;
        const char* left;
        const char* right;
        const char* removed;
    };
    // Removing white space also takes it out of the middle, so " \t a b \r\n" becomes "ab", while
    // the two trims touch one end each.
    const Case cases[] = {
        {"   ", "", " ", ""}, // TrimRight never removes the first character
        {"", "", "", ""},
        {" \t a b \r\n", "a b \r\n", " \t a b", "ab"},
        {"x", "x", "x", "x"},
        {"\va\f", "a\f", "\va", "a"},
        {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"}, // only the C locale's white space
    };
    for (const Case& c : cases) {
        // The functions change the buffer they get, so it is filled again before each call. The
        // returned pointer is what gets compared, as the left-trimmed text need not be read from
        // the old start.
        std::string a = c.in;
        EXPECT_STREQ(TrimLeftA(a.data()), c.left) << '"' << c.in << '"';
        a = c.in;
        EXPECT_STREQ(TrimRightA(a.data()), c.right) << '"' << c.in << '"';
        a = c.in;
        EXPECT_STREQ(RemoveWhiteSpaceA(a.data()), c.removed) << '"' << c.in << '"';

        // The wide and the QString forms agree with the narrow ones.
        const QString q = QString::fromLatin1(c.in);
        // fromLatin1 maps each byte to the code point of the same number, so the 0xA0 row also
        // puts a no-break space through the wide forms.
        std::u16string w(reinterpret_cast<const char16_t*>(q.utf16()), q.size());
        EXPECT_EQ(QString::fromUtf16(TrimLeftW(w.data())), QString::fromLatin1(c.left));
        w.assign(reinterpret_cast<const char16_t*>(q.utf16()), q.size());
        EXPECT_EQ(QString::fromUtf16(TrimRightW(w.data())), QString::fromLatin1(c.right));
        w.assign(reinterpret_cast<const char16_t*>(q.utf16()), q.size());
        EXPECT_EQ(QString::fromUtf16(RemoveWhiteSpaceW(w.data())), QString::fromLatin1(c.removed));
        QString s = q;
        EXPECT_EQ(TrimLeftW(s), QString::fromLatin1(c.left));
        s = q;
        EXPECT_EQ(TrimRightW(s), QString::fromLatin1(c.right));
        s = q;
        EXPECT_EQ(RemoveWhiteSpaceW(s), QString::fromLatin1(c.removed));
        QByteArray b = c.in;
        EXPECT_EQ(TrimRightA(b), QByteArray(c.right));
    }
    // A null pointer is accepted and comes back as null.
    EXPECT_EQ(TrimLeftW(static_cast<char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(TrimRightA(static_cast<char*>(nullptr)), nullptr);
    EXPECT_EQ(RemoveWhiteSpaceW(static_cast<char16_t*>(nullptr)), nullptr);
    // A no-break space is not white space in wide texts either.
    QString nbsp = QString::fromUtf16(u"\u00a0a\u2003");
    // Three characters mean that the leading U+00A0 stayed; trimming it would leave two.
    EXPECT_EQ(TrimLeftW(nbsp).size(), 3);
}

TEST(TextHelpers, CharsetToCodePage)
{
    // 0 is the answer for the ANSI page and also for charsets without a page of their own, even
    // negative ones, so a caller cannot tell an unknown charset from ANSI.
    const std::pair<int, int> cases[] = {
        {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
        {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {0, 0}, // ANSI
        {163, 0},                                                                            // Vietnamese
        {1, 0},      {2, 0},      {255, 0},    {-1, 0},
    };
    for (const auto& [charset, codePage] : cases)
        EXPECT_EQ(CharsetToCodePage(charset), codePage) << charset;
}

TEST(TextHelpers, FontTextUsesTheCharsetsCodePage)
{
    // Greek alpha is 0xE1 in 1253, Cyrillic a is 0xE0 in 1251, the euro sign 0x80 in the ANSI page.
    EXPECT_EQ(ConvertToWideForFont(161, "\xe1"), QString::fromUtf16(u"\u03b1"));
    EXPECT_EQ(ConvertToWideForFont(204, "\xe0"), QString::fromUtf16(u"\u0430"));
    EXPECT_EQ(ConvertToWideForFont(0, "\x80"), QString::fromUtf16(u"\u20ac"));
    EXPECT_EQ(ConvertToNarrowForFont(161, QString::fromUtf16(u"\u03b1")), QByteArray("\xe1"));
    EXPECT_EQ(ConvertToNarrowForFont(0, QString::fromUtf16(u"\u20ac\u00e9")), QByteArray("\x80\xe9"));
    // Shift-JIS: a two-byte character round-trips.
    const QString hiragana = QString::fromUtf16(u"\u3042");
    const QByteArray sjis = ConvertToNarrowForFont(128, hiragana);
    // Both bytes belong to one character, so a conversion that worked byte by byte would fail
    // here.
    EXPECT_EQ(sjis, QByteArray("\x82\xa0"));
    EXPECT_EQ(ConvertToWideForFont(128, sjis), hiragana);
    // A font record picks its code page through lfCharSet.
    struct Font {
        // This type is local to the test, so the overloads must be templates that ask for no more
        // than an lfCharSet member.
        BYTE lfCharSet;
    };
    EXPECT_EQ(ConvertToWideForFont(Font{161}, "\xe1"), QString::fromUtf16(u"\u03b1"));
    EXPECT_EQ(ConvertToNarrowForFont(Font{204}, QString::fromUtf16(u"\u0430")), QByteArray("\xe0"));
}
