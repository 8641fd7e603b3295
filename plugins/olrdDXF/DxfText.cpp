// Text of a DXF as the sink's text groups want it: Windows-1252, formatting codes removed.
#include "DxfDrawing.h"

#include <cctype>
#include <cstdint>

namespace qx::dxf {

namespace {

// Unicode of Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char To1252(std::uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] != 0 && kHigh1252[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence at s[i]; a malformed one reads as its first byte's 1252 character, so
// a file that claims UTF-8 but is not keeps its text.
std::uint32_t NextUtf8(const std::string& s, std::size_t& i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int n = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (c < 0x80 || n == 0 || i + n >= s.size()) {
        ++i;
        return c;
    }
    std::uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += n + 1;
    return cp;
}

} // namespace

std::string DxfTextTo1252(const std::string& text, bool utf8)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // \U+XXXX: a Unicode character in any version's file.
        if (text[i] == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+') {
            std::uint32_t cp = 0;
            bool ok = true;
            for (int k = 3; k < 7; ++k) {
                const int d = HexDigit(text[i + k]);
                ok = ok && d >= 0;
                cp = cp * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
            }
            if (ok) {
                out += To1252(cp);
                i += 7;
                continue;
            }
        }
        // %%d degree, %%p plus-minus, %%c diameter, %%% percent; %%u and %%o (under- and
        // overline switches) have no form in a text group and are dropped.
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
            const char* repl = c == 'd'   ? "\xB0"
                               : c == 'p' ? "\xB1"
                               : c == 'c' ? "\xD8"
                               : c == '%' ? "%"
                                          : nullptr;
            if (repl || c == 'u' || c == 'o') {
                if (repl)
                    out += repl;
                i += 3;
                continue;
            }
        }
        if (utf8) {
            out += To1252(NextUtf8(text, i));
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

std::string StripMText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '}')
            continue;
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char code = text[++i];
        switch (code) {
        case 'P':
        case 'n':
            out += '\n';
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            break;
        case 'U':
        case 'u':
            // A Unicode escape is left for the code page conversion.
            out += '\\';
            out += code;
            break;
        case 'S': {
            // Stacked text up to ';': numerator and denominator split by ^, / or #.
            for (++i; i < text.size() && text[i] != ';'; ++i)
                out += text[i] == '^' || text[i] == '#' ? '/' : text[i];
            break;
        }
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            break; // switches without an argument
        default:
            // Codes with an argument (\f, \H, \W, \Q, \T, \A, \C, \c, \p ...) run to ';'.
            while (i + 1 < text.size() && text[i + 1] != ';')
                ++i;
            if (i + 1 < text.size())
                ++i;
            break;
        }
    }
    return out;
}

} // namespace qx::dxf
