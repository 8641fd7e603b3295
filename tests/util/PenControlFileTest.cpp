#include "util/PenControlFile.h"

#include "support/TempFolder.h"

#include <array>
#include <gtest/gtest.h>

using namespace qx::util;

namespace {

class PenControlFile : public ::testing::Test {
protected:
    void SetUp() override { m_flags.fill(1); }
    QString Write(const QByteArray& content) { return m_dir.Write("pens.pcf", content); }
    std::array<int, 256> AllVisible() const
    {
        std::array<int, 256> a;
        a.fill(1);
        return a;
    }

    qx::test::TempFolder m_dir;
    std::array<int, 256> m_flags;
};

} // namespace

TEST_F(PenControlFile, AppliesEntries)
{
    const QString path = Write("Quorvex Pen Control v.2.0\r\nPens: 4\r\nPen\tVisible\r\n"
                               "0\t0\r\n7 0\r\n300\t0\r\n255\t2\r\n9\t0\r\n");
    EXPECT_TRUE(ReadPenControlFile(path, m_flags));
    auto expected = AllVisible();
    expected[0] = 0;
    expected[7] = 0;
    expected[255] = 2; // stored as read
    // Pen 300 is out of range and ignored; the fifth entry lies beyond the count.
    EXPECT_EQ(m_flags, expected);
}

TEST_F(PenControlFile, MissingFileAndBadHeadings)
{
    EXPECT_TRUE(ReadPenControlFile(m_dir.File("none.pcf"), m_flags));
    EXPECT_EQ(m_flags, AllVisible());

    EXPECT_FALSE(
        ReadPenControlFile(Write("Other Pen Control v.2.0\nPens: 1\nPen\tVisible\n0\t0\n"), m_flags));
    EXPECT_EQ(m_flags, AllVisible());
    EXPECT_FALSE(
        ReadPenControlFile(Write("Quorvex Pen Control v.2.0\nPens:\nPen\tVisible\n0\t0\n"), m_flags));
    EXPECT_FALSE(ReadPenControlFile(Write("Quorvex Pen Control v.2.0\n"), m_flags));
    EXPECT_EQ(m_flags, AllVisible());
    // The heading only has to be contained in the first line.
    EXPECT_TRUE(ReadPenControlFile(Write("# Quorvex Pen Control v.2.0 saved\nPens: 1\nPen\tVisible\n3\t0\n"),
                                   m_flags));
    EXPECT_EQ(m_flags[3], 0);
}

TEST_F(PenControlFile, MissingFieldsKeepThePreviousLinesValues)
{
    // Line 2 lacks its flag: pen 5 gets the previous flag 0. Line 3 has no pen: it repeats pen 5.
    // The leading line without a flag and no earlier entry is ignored.
    const QString path = Write("Quorvex Pen Control v.2.0\nPens: 5\nPen\tVisible\n"
                               "1\n4\t0\n5\n\tx\n6\t99999999999\n");
    EXPECT_TRUE(ReadPenControlFile(path, m_flags));
    auto expected = AllVisible();
    expected[4] = 0;
    expected[5] = 0;
    expected[6] = 2147483647; // saturated, not wrapped
    EXPECT_EQ(m_flags, expected);
}

TEST_F(PenControlFile, CountBeyondTheFileStopsAtItsEnd)
{
    EXPECT_TRUE(ReadPenControlFile(Write("Quorvex Pen Control v.2.0\nPens: 2000000000\nPen\tVisible\n2\t0"),
                                   m_flags));
    EXPECT_EQ(m_flags[2], 0);
    EXPECT_TRUE(
        ReadPenControlFile(Write("Quorvex Pen Control v.2.0\nPens: -3\nPen\tVisible\n8\t0\n"), m_flags));
    EXPECT_EQ(m_flags[8], 1);
}
