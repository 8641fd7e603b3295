// Record-block memory handed from one list to the next: a list whose memory was used before must
// find it as a fresh mapping would be, and lists alive at once never share a byte.
#include "model/BlockMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using qx::model::BlockMemory;

constexpr std::size_t kBlockWords = 16 * 1024; // 64 KiB, the size the display list takes

struct Block {
    std::int32_t* words;
    std::size_t count;
};

// Fills `total` words in blocks of `block` words, every word written with `value`.
std::vector<Block> Fill(BlockMemory& memory, std::size_t total, std::size_t block, std::int32_t value)
{
    std::vector<Block> blocks;
    for (std::size_t done = 0; done < total; done += block) {
        const std::size_t n = std::min(block, total - done);
        std::int32_t* p = memory.Allocate(n);
        if (!p)
            return {};
        std::fill_n(p, n, value);
        blocks.push_back({p, n});
    }
    return blocks;
}

bool Overlap(const Block& a, const Block& b)
{
    return a.words < b.words + b.count && b.words < a.words + a.count;
}

TEST(BlockMemory, ListsAfterAnEarlierOneFindTheirMemoryZeroed)
{
    struct Case {
        const char* what;
        std::size_t words; // written by the earlier list
        std::size_t block;
    };
    const Case cases[] = {
        {"a small drawing", 3 * 1000 + 17, 1000},
        {"a list that went on past its first mapping", 3 * kBlockWords * 16, kBlockWords},
        {"a list whose first block is larger than a huge page", 600 * 1024, 600 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            BlockMemory earlier;
            ASSERT_FALSE(Fill(earlier, c.words, c.block, 0x5A5A5A5A).empty());
        }
        // The next list reads all it is given before writing it: two mappings' worth.
        BlockMemory next;
        std::size_t nonZero = 0;
        for (int i = 0; i < 64; ++i) {
            const std::int32_t* p = next.Allocate(kBlockWords);
            ASSERT_NE(p, nullptr);
            nonZero += static_cast<std::size_t>(
                std::count_if(p, p + kBlockWords, [](std::int32_t w) { return w != 0; }));
        }
        EXPECT_EQ(nonZero, 0u);
    }
}

TEST(BlockMemory, ListsAliveAtOnceDoNotShareMemory)
{
    // Lists come and go in turn while others live on, as drawings open and close in a window.
    std::vector<std::pair<std::unique_ptr<BlockMemory>, std::vector<Block>>> lists;
    for (int round = 0; round < 6; ++round) {
        auto memory = std::make_unique<BlockMemory>();
        auto blocks = Fill(*memory, (round % 3 + 1) * kBlockWords, kBlockWords / 2, round + 1);
        ASSERT_FALSE(blocks.empty());
        lists.emplace_back(std::move(memory), std::move(blocks));
        if (round % 2 == 1)
            lists.erase(lists.begin());
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::int32_t value = lists[i].second.front().words[0];
        for (const Block& b : lists[i].second) {
            EXPECT_TRUE(std::all_of(b.words, b.words + b.count, [&](std::int32_t w) { return w == value; }));
            for (std::size_t j = i + 1; j < lists.size(); ++j)
                for (const Block& other : lists[j].second)
                    EXPECT_FALSE(Overlap(b, other));
        }
    }
}

} // namespace
