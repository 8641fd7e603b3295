#include "platform/Format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <cmath>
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

namespace {

constexpr long long kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// v x 10^decimals rounded to an integer exactly as printf rounds the binary value of v (half to
// even on an exact tie), for values whose scaled magnitude stays well inside 2^52, without a
// decimal expansion.
bool ScaledRound(double v, int decimals, unsigned long long& n)
{
    const double scale = static_cast<double>(kPowers[decimals]);
    // printf rounds the magnitude; the sign is written apart.
    const double a = std::fabs(v * scale);
    if (!(a < 4.0e15))
        return false;
    unsigned long long k = static_cast<unsigned long long>(a);
    // Exact: the fraction of a non-negative double below 2^52, and its distance from one half. A
    // distance that is not zero is a multiple of the product's unit in the last place, larger than
    // the product's rounding error, so it alone decides.
    const double half = (a - static_cast<double>(k)) - 0.5;
    if (half > 0) {
        ++k;
    } else if (half == 0) {
        // On the midpoint as computed: the rounding error of the product decides, recovered
        // exactly with a fused multiply-add; an exact tie goes to the even neighbour.
        const double e = std::fma(std::fabs(v), scale, -a);
        if (e > 0 || (e == 0 && (k & 1)))
            ++k;
    }
    n = k;
    return true;
}

} // namespace

void AppendFixed(std::string& out, double v, int decimals)
{
    // The common case of a writer's coordinates: an integer's digits with the point put in.
    unsigned long long m = 0;
    if (decimals >= 0 && decimals <= 6 && ScaledRound(v, decimals, m)) {
        char text[32];
        char* end = text + sizeof text;
        char* p = end;
        const bool negative = std::signbit(v);
        for (int i = 0; i < decimals; ++i) {
            *--p = static_cast<char>('0' + m % 10);
            m /= 10;
        }
        if (decimals > 0)
            *--p = '.';
        do {
            *--p = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
        if (negative)
            *--p = '-';
        out.append(p, end);
        return;
    }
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
