#include "platform/Format.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

struct LocaleCase {
    const char* locale;
};

class FormatUnderLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        m_old = std::setlocale(LC_ALL, nullptr);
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
    const std::string big(1000, 'x');
    EXPECT_EQ(qx::CFormat("%s%d", big.c_str(), 1), big + "1");
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatUnderLocale,
                         ::testing::Values(LocaleCase{"C"}, LocaleCase{"de_DE.UTF-8"}));

} // namespace
