#include "platform/ZeroPages.h"

#include <array>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

namespace qx::detail {

namespace {

// Tables given back, kept for the next table of the same size: a batch makes and drops a
// drawing's tables for every file, and mapping them afresh each time cost two calls to the
// system per table and faults on every page used again. A kept table's pages are already in
// place; clearing them costs less than any of that.
constexpr std::size_t kMostKept = 8;

struct Kept {
    std::mutex lock;
    std::array<void*, kMostKept> pages{};
    std::array<std::size_t, kMostKept> bytes{};
    std::size_t count = 0;
};

Kept& TheKept()
{
    static Kept kept;
    return kept;
}

} // namespace

void* MapZeroPages(std::size_t bytes) noexcept
{
    Kept& kept = TheKept();
    void* reused = nullptr;
    {
        const std::lock_guard<std::mutex> hold(kept.lock);
        for (std::size_t i = 0; i < kept.count; ++i)
            if (kept.bytes[i] == bytes) {
                reused = kept.pages[i];
                --kept.count;
                kept.pages[i] = kept.pages[kept.count];
                kept.bytes[i] = kept.bytes[kept.count];
                break;
            }
    }
    if (reused)
        return std::memset(reused, 0, bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapZeroPages(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    Kept& kept = TheKept();
    {
        const std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.count < kMostKept) {
            kept.pages[kept.count] = p;
            kept.bytes[kept.count] = bytes;
            ++kept.count;
            return;
        }
    }
    ::munmap(p, bytes);
}

} // namespace qx::detail
