#include "platform/ZeroPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct Slot {
    std::int32_t a;
    double b;
    char name[20];
};

// Large enough to span several pages, so that slots on pages never touched before are read too.
using Table = qx::ZeroPages<Slot, 1000>;

bool IsZero(const Slot& s)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
    return std::all_of(bytes, bytes + sizeof s, [](unsigned char c) { return c == 0; });
}

TEST(ZeroPages, StartsZeroedKeepsWritesAndEachTableIsItsOwn)
{
    Table first;
    EXPECT_EQ(Table::size(), 1000u);
    EXPECT_EQ(first.end() - first.begin(), 1000);
    EXPECT_EQ(first.data(), &first[0]);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), IsZero));

    first[0].a = 7;
    first[999].b = 2.5;
    first[500].name[3] = 'x';
    Table second;
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), IsZero));
    second[999].b = -1;

    const Table& view = first;
    EXPECT_EQ(view[0].a, 7);
    EXPECT_EQ(view[999].b, 2.5);
    EXPECT_EQ(view[500].name[3], 'x');
    EXPECT_EQ(std::count_if(view.begin(), view.end(), IsZero), 997);
    EXPECT_EQ(&view.at(999), &view[999]);
    EXPECT_THROW(view.at(1000), std::out_of_range);
}

// A table given back is kept for the next of its size, which must still find every slot zero,
// the written ones and those never touched alike.
TEST(ZeroPages, ATableMadeAfterOneIsGoneStartsZeroed)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Table>> tables;
        for (int i = 0; i < 12; ++i) {
            tables.push_back(std::make_unique<Table>());
            EXPECT_TRUE(std::all_of(tables.back()->begin(), tables.back()->end(), IsZero))
                << round << ' ' << i;
            for (Slot& slot : *tables.back()) {
                slot.a = i + 1;
                slot.name[19] = 'z';
            }
        }
    }
    qx::ZeroPages<char, 10> small;
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](char c) { return c == 0; }));
}

} // namespace
