/*
 * Runs its number formatting and parsing checks under the C locale and again under German, whose
 * decimal separator is a comma. The fixture switches the process-wide locale before a test and
 * puts the old one back afterwards. CFormat is held to literal text, and AppendFixed is then
 * compared with what CFormat gives, so the second check leans on the first.
 */
#include "platform/Format.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

struct LocaleCase {
    const char* locale;
};

class FormatUnderLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        // The pointer setlocale returns may be overwritten by a later call, so the name is copied
        // into a string before the locale changes.
        m_old = std::setlocale(LC_ALL, nullptr);
        // A null result leaves the locale as it was. The skip keeps the test body from running,
        // but TearDown still runs, so m_old must already be set here.
        if (!std::setlocale(LC_ALL, GetParam().locale))
            GTEST_SKIP() << "locale not installed: " << GetParam().locale;
    }
    void TearDown() override { std::setlocale(LC_ALL, m_old.c_str()); }
    std::string m_old;
};

TEST_P(FormatUnderLocale, NumbersKeepThePointAndTheSameBytes)
{
    EXPECT_EQ(qx::CFormat("%2.4f", 2.5), "2.5000");
    EXPECT_EQ(qx::CFormat("%2.8f", 0.123456789), "0.12345679");
    EXPECT_EQ(qx::CFormat("%d|%02x|%.2f", -7, 10, 1234.5), "-7|0a|1234.50");
    EXPECT_EQ(qx::CFormatQ("%.2f", 0.5), QStringLiteral("0.50"));
    bool ok = false;
    EXPECT_DOUBLE_EQ(qx::CParseDouble("2.75", &ok), 2.75);
    EXPECT_TRUE(ok);
    qx::CParseDouble("abc", &ok);
    EXPECT_FALSE(ok);
}

TEST_P(FormatUnderLocale, LongOutputIsWrittenWhole)
{
    // The result is 1001 characters, so output cut at a shorter buffer would fail.
    const std::string big(1000, 'x');
    EXPECT_EQ(qx::CFormat("%s%d", big.c_str(), 1), big + "1");
}

// The writers' fast number text must be byte for byte what the C-locale formatter gives: ties that
// round to even, values just beside a tie, negative values that round to zero, very large and
// non-finite values, and a seeded sweep over the ranges drawings use.
TEST_P(FormatUnderLocale, AppendedNumbersMatchTheFormatterByteForByte)
{
    // At two decimals 0.125 is an exact tie and gives 0.12, while 2.675 is stored just below its
    // tie and gives 2.67. A small negative such as -0.001 keeps its sign as -0.00.
    const double tricky[] = {0.0,
                             -0.0,
                             0.125,
                             -0.125,
                             0.375,
                             2.675,
                             1.005,
                             0.005,
                             -0.005,
                             -0.001,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             1e15,
                             -4.5e13,
                             1e300,
                             -1e300,
                             5e-324,
                             1e-300,
                             12345.675,
                             99.995,
                             0.0049999999999999,
                             7.0,
                             -0.5 + std::ldexp(1.0, -55),
                             -0.49999999999999994};
    const double special[] = {std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // A failed ASSERT_EQ leaves only this lambda, so the loops go on to the next value.
    const auto expectSame = [](double v, int decimals) {
        std::string text;
        qx::AppendFixed(text, v, decimals);
        ASSERT_EQ(text, qx::CFormat("%.*f", decimals, v)) << decimals;
    };
    for (int decimals = 0; decimals <= 7; ++decimals) {
        for (double v : tricky)
            expectSame(v, decimals);
        for (double v : special)
            expectSame(v, decimals);
    }
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(20);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = 2 + i % 2;
        switch (i % 4) {
        case 0: // hundredths of plotter coordinates, as PDF points
            // Spans about -141800 to 141800.
            expectSame(static_cast<double>(static_cast<std::int64_t>(rng() % 400000000) - 200000000) / 100.0 *
                           0.0709,
                       decimals);
            break;
        case 1: // exact binary fractions: the ties
            expectSame(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 8.0,
                       decimals);
            break;
        case 2:
            // The shift leaves 53 bits, which a double holds exactly.
            expectSame(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)), decimals);
            break;
        default: { // any finite bit pattern
            double v;
            const std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            // Infinities and NaNs were covered by the special values above.
            if (std::isfinite(v))
                expectSame(v, decimals);
        }
        }
    }
    // The lowest 64-bit value is written as a subtraction because its digits alone do not fit a
    // long long. The second call must add its 0 after the first number, not replace it.
    std::string text;
    qx::AppendInt(text, -9223372036854775807LL - 1);
    qx::AppendInt(text, 0);
    EXPECT_EQ(text, "-92233720368547758080");
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatUnderLocale,
                         ::testing::Values(LocaleCase{"C"}, LocaleCase{"de_DE.UTF-8"}));

} // namespace
