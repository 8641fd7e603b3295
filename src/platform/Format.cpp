#include "platform/Format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <locale.h>
#include <vector>

namespace qx {

namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches this thread to the C locale for the lifetime of the guard.
class CLocaleGuard {
public:
    CLocaleGuard() : m_old(uselocale(CLocale())) {}
    ~CLocaleGuard() { uselocale(m_old); }
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

private:
    locale_t m_old;
};

std::string VFormat(const char* fmt, va_list args)
{
    CLocaleGuard guard;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

} // namespace

std::string CFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormat(fmt, args);
    va_end(args);
    return s;
}

QString CFormatQ(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormat(fmt, args);
    va_end(args);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void AppendFixed(std::string& out, double v, int decimals)
{
    // Shortest-form conversion with a fixed precision gives exactly the digits printf gives in the
    // C locale (both round the exact binary value), also for -0, infinities and NaN.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        out.append(text, r.ptr);
        return;
    }
    out += CFormat("%.*f", decimals, v);
}

void AppendInt(std::string& out, long long v)
{
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

double CParseDouble(const char* text, bool* ok)
{
    if (!text) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    char* end = nullptr;
    const double v = strtod_l(text, &end, CLocale());
    if (ok) {
        while (end && *end && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        *ok = end != text && end && *end == '\0';
    }
    return v;
}

} // namespace qx
