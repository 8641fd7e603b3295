/*
 * Trims white space in place and converts font text between bytes and UTF-16. The public trimming
 * functions only choose a template by text type: the Impl ones work on NUL-terminated buffers, the
 * Str ones on Qt strings, and both ask IsBlank, which rests on IsCWhiteSpace. The conversions look
 * the character set up in a fixed table and pass the resulting code page to the platform layer.
 */
#include "util/TextHelpers.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <string>

namespace qx::util {

namespace {

bool IsBlank(char c)
{
    return IsCWhiteSpace(static_cast<unsigned char>(c));
}
bool IsBlank(char16_t c)
{
    return IsCWhiteSpace(c);
}
bool IsBlank(QChar c)
{
    return IsCWhiteSpace(c.unicode());
}

template <typename Char> Char* TrimLeftImpl(Char* text)
{
    if (!text)
        return text;
    const std::size_t len = std::char_traits<Char>::length(text);
    std::size_t skip = 0;
    while (skip < len && IsBlank(text[skip]))
        ++skip;
    // The count len - skip + 1 takes the NUL along: "  ab" has len 4 and skip 2, so three
    // characters move. The ranges may overlap, which move allows and copy does not.
    if (skip > 0)
        std::char_traits<Char>::move(text, text + skip, len - skip + 1);
    return text;
}

template <typename Char> Char* TrimRightImpl(Char* text)
{
    if (!text)
        return text;
    std::size_t len = std::char_traits<Char>::length(text);
    // Stopping at length 1 spares the first character: "   " becomes " ", while an empty text
    // stays empty.
    while (len > 1 && IsBlank(text[len - 1]))
        text[--len] = Char(0);
    return text;
}

template <typename Char> Char* RemoveWhiteSpaceImpl(Char* text)
{
    if (!text)
        return text;
    Char* out = text;
    // The write position never passes the read position, so no character is overwritten before it
    // is read. The new NUL goes in last, as the loop ends on the old one.
    for (const Char* in = text; *in; ++in) {
        if (!IsBlank(*in))
            *out++ = *in;
    }
    *out = Char(0);
    return text;
}

template <typename Str> Str& TrimLeftStr(Str& text)
{
    qsizetype skip = 0;
    while (skip < text.size() && IsBlank(text[skip]))
        ++skip;
    text.remove(0, skip);
    return text;
}

template <typename Str> Str& TrimRightStr(Str& text)
{
    qsizetype len = text.size();
    while (len > 1 && IsBlank(text[len - 1]))
        --len;
    text.truncate(len);
    return text;
}

template <typename Str> Str& RemoveWhiteSpaceStr(Str& text)
{
    // out counts the characters kept so far and so ends as the new length: "a b" gives 2 and is
    // cut to "ab".
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsBlank(text[i]))
            text[out++] = text[i];
    }
    text.truncate(out);
    return text;
}

struct CharsetCodePage {
    int charset;
    int codePage;
};

constexpr CharsetCodePage kCharsetCodePages[] = {
    {128, 932},  // SHIFTJIS_CHARSET
    {129, 949},  // HANGUL_CHARSET
    {130, 1361}, // JOHAB_CHARSET
    {134, 936},  // GB2312_CHARSET
    {136, 950},  // CHINESEBIG5_CHARSET
    {161, 1253}, // GREEK_CHARSET
    {162, 1254}, // TURKISH_CHARSET
    {177, 1255}, // HEBREW_CHARSET
    {178, 1256}, // ARABIC_CHARSET
    {186, 1257}, // BALTIC_CHARSET
    {204, 1251}, // RUSSIAN_CHARSET
    {222, 874},  // THAI_CHARSET
    {238, 1250}, // EASTEUROPE_CHARSET
};

} // namespace

bool IsCWhiteSpace(char16_t c)
{
    // The range runs from 9 to 13, which takes in line feed, vertical tab and form feed; a
    // no-break space (0xA0) does not count.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

char16_t* TrimLeftW(char16_t* text)
{
    return TrimLeftImpl(text);
}
char* TrimLeftA(char* text)
{
    return TrimLeftImpl(text);
}
char16_t* TrimRightW(char16_t* text)
{
    return TrimRightImpl(text);
}
char* TrimRightA(char* text)
{
    return TrimRightImpl(text);
}
char16_t* RemoveWhiteSpaceW(char16_t* text)
{
    return RemoveWhiteSpaceImpl(text);
}
char* RemoveWhiteSpaceA(char* text)
{
    return RemoveWhiteSpaceImpl(text);
}
QString& TrimLeftW(QString& text)
{
    return TrimLeftStr(text);
}
QString& TrimRightW(QString& text)
{
    return TrimRightStr(text);
}
QString& RemoveWhiteSpaceW(QString& text)
{
    return RemoveWhiteSpaceStr(text);
}
QByteArray& TrimLeftA(QByteArray& text)
{
    return TrimLeftStr(text);
}
QByteArray& TrimRightA(QByteArray& text)
{
    return TrimRightStr(text);
}
QByteArray& RemoveWhiteSpaceA(QByteArray& text)
{
    return RemoveWhiteSpaceStr(text);
}

int CharsetToCodePage(int charset)
{
    const auto* end = std::end(kCharsetCodePages);
    const auto* it = std::find_if(std::begin(kCharsetCodePages), end,
                                  [charset](const CharsetCodePage& e) { return e.charset == charset; });
    // Set 204 gives 1251; set 0 has no row and gives 0, which FontCodePage turns into
    // kAnsiCodePage before a conversion.
    return it == end ? 0 : it->codePage;
}

namespace {

// Code page 0 is the ANSI code page.
int FontCodePage(int charset)
{
    const int codePage = CharsetToCodePage(charset);
    return codePage == 0 ? qx::kAnsiCodePage : codePage;
}

} // namespace

QString ConvertToWideForFont(int charset, QByteArrayView text)
{
    return qx::ConvertFromCodePage(FontCodePage(charset), text);
}

QByteArray ConvertToNarrowForFont(int charset, QStringView text)
{
    return qx::ConvertToCodePage(FontCodePage(charset), text.toString());
}

} // namespace qx::util
