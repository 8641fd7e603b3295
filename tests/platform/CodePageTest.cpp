#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

TEST(CodePage, AnsiIsWindows1252BothWays)
{
    const QByteArray bytes("\x80\x9F\xE4\xFF A\x81\x8D\x8F\x90\x9D");
    const QString text = qx::AnsiToUnicode(bytes);
    EXPECT_EQ(text, QString::fromUtf8("\u20AC\u0178\u00E4\u00FF A\u0081\u008D\u008F\u0090\u009D"));
    EXPECT_EQ(qx::UnicodeToAnsi(text), bytes);
    // What the page cannot hold becomes '?', a surrogate pair once; C1 controls the page does
    // define elsewhere do not pass as their own byte.
    EXPECT_EQ(qx::UnicodeToAnsi(QString::fromUtf8("a\u4E2Db\U0001F600c\u0080")), QByteArray("a?b?c?"));
    EXPECT_EQ(qx::UnicodeToAnsi(QString(QChar(0xD800)) + u'x'), QByteArray("?x"));
    EXPECT_TRUE(qx::AnsiToUnicode(QByteArray()).isEmpty());
}

TEST(CodePage, FontCodePagesByNumber)
{
    struct Case {
        int codePage;
        QByteArray bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {932, QByteArray("\x93\xFA\x96\x7B"), "\u65E5\u672C"},
        {936, QByteArray("\xD6\xD0\xCE\xC4"), "\u4E2D\u6587"},
        {949, QByteArray("\xC7\xD1"), "\uD55C"},
        {950, QByteArray("\xA4\xA4"), "\u4E2D"},
        {1250, QByteArray("\x8A\xE8"), "\u0160\u010D"},
        {1251, QByteArray("\xC6\xFF"), "\u0416\u044F"},
        {1253, QByteArray("\xC1\xF9"), "\u0391\u03C9"},
        {1254, QByteArray("\xD0\xFE"), "\u011E\u015F"},
        {1255, QByteArray("\xE0\xFA"), "\u05D0\u05EA"},
        {1256, QByteArray("\xC7\xE1"), "\u0627\u0644"},
        {1257, QByteArray("\xC0\xE0"), "\u0104\u0105"},
        {874, QByteArray("\xA1"), "\u0E01"},
        {1258, QByteArray("\xD0"), "\u0110"},
        // An unknown number reads as the ANSI page.
        {12345, QByteArray("\x80"), "\u20AC"},
    };
    for (const Case& c : cases) {
        const QString text = qx::ConvertFromCodePage(c.codePage, c.bytes);
        EXPECT_EQ(text, QString::fromUtf8(c.utf8)) << c.codePage;
        EXPECT_EQ(qx::ConvertToCodePage(c.codePage, text), c.bytes) << c.codePage;
    }
    EXPECT_EQ(qx::CodePageCharset(12345), nullptr);
    EXPECT_STREQ(qx::CodePageCharset(1252), "CP1252");
}

TEST(CodePage, BrokenMultiByteTextDoesNotStopTheRest)
{
    // A lead byte without its trail in the middle and at the end.
    EXPECT_EQ(qx::ConvertFromCodePage(932, QByteArray("a\x93 b\x93")), QString::fromUtf8("a\uFFFD b\uFFFD"));
    EXPECT_EQ(qx::ConvertFromCodePage(65001, QByteArray("\xC3(\xE2\x82")),
              QString::fromUtf8("\uFFFD(\uFFFD\uFFFD"));
    // A long text grows the buffers.
    const QString big(100000, QChar(0x4E2D));
    EXPECT_EQ(qx::ConvertFromCodePage(936, qx::ConvertToCodePage(936, big)), big);
}

} // namespace

namespace {

// What the system converter itself makes of the bytes, with nothing of ours in between.
QString SystemReading(const char* charset, const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QStringLiteral("<no converter>");
    QByteArray out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv(cd, nullptr, nullptr, &dst, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return QStringLiteral("<refused>");
    return QString(reinterpret_cast<const QChar*>(out.constData()), (out.size() - qsizetype(outLeft)) / 2);
}

} // namespace

TEST(CodePage, AsciiTextReadsAsTheSystemConverterReadsIt)
{
    // Every byte below 128 on its own and all of them in one text, through every code page
    // (a page that reads some of them otherwise, such as JOHAB's won sign, must keep doing so).
    QByteArray all;
    for (int b = 1; b < 128; ++b)
        all += char(b);
    const int pages[] = {437,  850,  874,  932,  936,  949,  950,   1250,  1251,  1252, 1253,
                         1254, 1255, 1256, 1257, 1258, 1361, 10000, 20127, 28591, 65001};
    for (const int page : pages) {
        EXPECT_EQ(qx::ConvertFromCodePage(page, all), SystemReading(qx::CodePageCharset(page), all)) << page;
        for (int b = 0; b < 128; ++b) {
            const QByteArray one(1, char(b));
            ASSERT_EQ(qx::ConvertFromCodePage(page, one), SystemReading(qx::CodePageCharset(page), one))
                << page << " byte " << b;
        }
    }
}

TEST(CodePage, AnsiPageMatchesTheSystemConverterForEveryByteAndCharacter)
{
    // Each defined byte reads as the system's converter reads it; an undefined one (refused by
    // the converter) as the character of its own number.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString system = SystemReading("CP1252", one);
        const QString expected = system == QStringLiteral("<refused>") ? QString(QChar(char16_t(b))) : system;
        ASSERT_EQ(qx::AnsiToUnicode(one), expected) << "byte " << b;
    }
    // Each character of the basic plane the converter can write becomes that byte; every other
    // one becomes '?', except the five undefined bytes' own characters.
    iconv_t cd = iconv_open("CP1252", "UTF-16LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        char16_t unit = char16_t(u);
        char* in = reinterpret_cast<char*>(&unit);
        size_t inLeft = 2;
        char out[8] = {};
        char* dst = out;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool written = iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1);
        const bool undefined = u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
        const QByteArray expected =
            written ? QByteArray(out, dst - out) : QByteArray(1, undefined ? char(u) : '?');
        ASSERT_EQ(qx::UnicodeToAnsi(QString(QChar(unit))), expected) << "character " << u;
    }
    iconv_close(cd);
}
