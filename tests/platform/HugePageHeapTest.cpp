#include "platform/HugePageHeap.h"

#include <gtest/gtest.h>

namespace {

// The heap's huge pages are added to the settings the C library is given, after the user's own;
// any word of the user's on them, on or off, stands.
TEST(HugePageHeap, AddsHugePagesToTheSettingsUnlessTheUserDecided)
{
    struct Case {
        const char* settings;
        const char* expected; // null: left as they are
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb_x=3", "glibc.malloc.hugetlb_x=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", nullptr},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", nullptr},
        {"glibc.malloc.hugetlb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(none)");
        const std::optional<std::string> got = qx::SettingsWithHugePageHeap(c.settings);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
}

} // namespace
