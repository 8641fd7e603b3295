#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <utility>

namespace qx {

namespace {

struct CodePageName {
    int number;
    const char* charset;
    bool singleByte;
    // Bytes 0x00-0x7F are the ASCII characters of the same number.
    bool asciiBelow128 = false;
};

// The Windows code pages that fonts and stored texts name, and the iconv charset of each.
constexpr CodePageName kCodePages[] = {
    {437, "CP437", true},
    {850, "CP850", true},
    {874, "WINDOWS-874", true, true},
    {932, "CP932", false},
    {936, "CP936", false},
    {949, "CP949", false},
    {950, "CP950", false},
    {1250, "CP1250", true, true},
    {1251, "CP1251", true, true},
    {1252, "CP1252", true, true},
    {1253, "CP1253", true, true},
    {1254, "CP1254", true, true},
    {1255, "CP1255", true, true},
    {1256, "CP1256", true, true},
    {1257, "CP1257", true, true},
    {1258, "CP1258", true, true},
    {1361, "JOHAB", false},
    {10000, "MACINTOSH", true},
    {20127, "ASCII", true, true},
    {28591, "ISO-8859-1", true, true},
    {65001, "UTF-8", false, true},
};

const CodePageName& Lookup(int codePage)
{
    for (const CodePageName& c : kCodePages)
        if (c.number == codePage)
            return c;
    return Lookup(kAnsiCodePage);
}

// One converter per code page and direction and thread: opening one costs more than most texts.
class Converters {
public:
    ~Converters()
    {
        for (auto& [key, cd] : m_open)
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
    }
    iconv_t Get(const char* charset, bool toUnicode)
    {
        const auto key = std::make_pair(std::string(charset), toUnicode);
        auto it = m_open.find(key);
        if (it == m_open.end())
            it = m_open
                     .emplace(key,
                              toUnicode ? iconv_open("UTF-16LE", charset) : iconv_open(charset, "UTF-16LE"))
                     .first;
        else
            iconv(it->second, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        return it->second;
    }

private:
    std::map<std::pair<std::string, bool>, iconv_t> m_open;
};

iconv_t Converter(const char* charset, bool toUnicode)
{
    thread_local Converters converters;
    return converters.Get(charset, toUnicode);
}

// Windows-1252 is the program's own page and the one nearly every stored text uses: it is read and
// written through this table rather than iconv, whose first use loads two converter modules. Bytes
// 0x00-0x7F and 0xA0-0xFF are the characters of the same number; of 0x80-0x9F these are the
// characters, 0 where the page defines none (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr char16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// An undefined byte reads as the character of the same number, as the converter's replacement does.
QString AnsiBytesToText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t high = b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : char16_t{0};
        *out++ = QChar(high ? high : char16_t{b});
    }
    return text;
}

// The byte of a character, or -1 when the page cannot hold it. The five undefined bytes go back
// to their byte, as their characters came from them.
int AnsiByte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100))
        return unit;
    if (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D)
        return unit;
    for (int i = 0; i < 32; ++i)
        if (kAnsiHigh[i] == unit)
            return 0x80 + i;
    return -1;
}

QByteArray AnsiTextToBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        const int b = AnsiByte(unit);
        if (b >= 0) {
            bytes.append(static_cast<char>(b));
            continue;
        }
        // A surrogate pair is one character the page cannot hold: one '?' for both units.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

struct Replacement {
    std::size_t skip;  // input bytes replaced
    QByteArray output; // what stands for them
};

// Runs iconv over the whole input, growing the output as needed, replacing what the converter
// refuses, and ending in the initial state (which also flushes a character held back to combine).
template <typename Replace>
QByteArray Convert(iconv_t cd, const char* input, std::size_t size, Replace replace)
{
    QByteArray out(static_cast<qsizetype>(size * 2 + 16), Qt::Uninitialized);
    std::size_t used = 0;
    char* in = const_cast<char*>(input);
    std::size_t inLeft = size;
    bool flushing = false;
    for (;;) {
        char* dst = out.data() + used;
        std::size_t outLeft = static_cast<std::size_t>(out.size()) - used;
        const std::size_t rc =
            flushing ? iconv(cd, nullptr, nullptr, &dst, &outLeft) : iconv(cd, &in, &inLeft, &dst, &outLeft);
        const int err = errno;
        used = static_cast<std::size_t>(dst - out.data());
        if (rc != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing || inLeft == 0)
            break;
        const Replacement r = replace(in, inLeft);
        const std::size_t skip = std::min(r.skip, inLeft);
        in += skip;
        inLeft -= skip;
        while (static_cast<std::size_t>(out.size()) - used < static_cast<std::size_t>(r.output.size()))
            out.resize(out.size() * 2);
        std::memcpy(out.data() + used, r.output.constData(), static_cast<std::size_t>(r.output.size()));
        used += static_cast<std::size_t>(r.output.size());
        flushing = inLeft == 0;
    }
    out.resize(static_cast<qsizetype>(used));
    return out;
}

} // namespace

const char* CodePageCharset(int codePage)
{
    for (const CodePageName& c : kCodePages)
        if (c.number == codePage)
            return c.charset;
    return nullptr;
}

QString ConvertFromCodePage(int codePage, QByteArrayView bytes)
{
    const CodePageName& page = Lookup(codePage);
    if (bytes.isEmpty())
        return QString();
    // Most stored texts are plain ASCII, which these pages read as it stands: no converter needed.
    if (page.asciiBelow128 &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (page.number == kAnsiCodePage)
        return AnsiBytesToText(bytes);
    iconv_t cd = Converter(page.charset, true);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes.data(), bytes.size());
    const QByteArray units =
        Convert(cd, bytes.data(), static_cast<std::size_t>(bytes.size()), [&](const char* at, std::size_t) {
            // An undefined byte or a broken or cut sequence: one byte is replaced and skipped.
            const auto b = static_cast<unsigned char>(*at);
            const char16_t unit = page.singleByte ? char16_t{b} : u'\uFFFD';
            return Replacement{1, QByteArray(reinterpret_cast<const char*>(&unit), 2)};
        });
    return QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2);
}

QByteArray ConvertToCodePage(int codePage, const QString& text)
{
    const CodePageName& page = Lookup(codePage);
    if (text.isEmpty())
        return QByteArray();
    if (page.number == kAnsiCodePage)
        return AnsiTextToBytes(text);
    iconv_t cd = Converter(page.charset, false);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text.toLatin1();
    return Convert(cd, reinterpret_cast<const char*>(text.constData()),
                   static_cast<std::size_t>(text.size()) * 2, [&](const char* at, std::size_t left) {
                       // A character the page cannot hold (a surrogate pair counts as one), or a
                       // lone surrogate.
                       char16_t unit = 0;
                       std::memcpy(&unit, at, 2);
                       std::size_t skip = 2;
                       if (unit >= 0xD800 && unit < 0xDC00 && left >= 4) {
                           char16_t next = 0;
                           std::memcpy(&next, at + 2, 2);
                           if (next >= 0xDC00 && next < 0xE000)
                               skip = 4;
                       }
                       // Windows-1252 leaves five bytes undefined and reads them as the C1
                       // controls of the same number; those go back to their byte.
                       const bool undefinedAnsi =
                           page.number == kAnsiCodePage &&
                           (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D);
                       return Replacement{skip, QByteArray(1, undefinedAnsi ? static_cast<char>(unit) : '?')};
                   });
}

QByteArray ToUtf16Le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString FromUtf16Le(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));
    return text;
}

} // namespace qx
