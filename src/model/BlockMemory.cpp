#include "model/BlockMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QX_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_BLOCKS_ASAN 1
#endif
#endif
#ifdef QX_BLOCKS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace qx::model {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;

// Memory the allocator has not handed out stays poisoned under the address sanitizer, so a write
// past the end of a block is still caught although the blocks share one mapping.
void Poison(void* p, std::size_t bytes)
{
#ifdef QX_BLOCKS_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void Unpoison(void* p, std::size_t bytes)
{
#ifdef QX_BLOCKS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

std::size_t RoundUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

} // namespace

BlockMemory::~BlockMemory()
{
    for (const Chunk& c : m_chunks) {
        Unpoison(c.base, c.bytes);
        ::munmap(c.base, c.bytes);
    }
}

std::int32_t* BlockMemory::Allocate(std::size_t words)
{
    if (words == 0 || words > (SIZE_MAX - kHugePage) / 8)
        return nullptr;
    const std::size_t bytes = RoundUp(words * sizeof(std::int32_t), 64);
    if (static_cast<std::size_t>(m_end - m_next) < bytes) {
        const std::size_t chunkBytes = RoundUp(std::max(m_nextChunkBytes, bytes), kHugePage);
        try {
            m_chunks.reserve(m_chunks.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // Over-map by one huge page so the chunk can start on a huge-page boundary.
        const std::size_t mapBytes = chunkBytes + kHugePage;
        void* raw = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<std::byte*>(raw);
        auto* aligned = reinterpret_cast<std::byte*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
        const std::size_t head = static_cast<std::size_t>(aligned - start);
        if (head)
            ::munmap(start, head);
        const std::size_t tail = mapBytes - head - chunkBytes;
        if (tail)
            ::munmap(aligned + chunkBytes, tail);
#ifdef MADV_HUGEPAGE
        // Only advice: where huge pages are off the chunk simply faults in small pages.
        ::madvise(aligned, chunkBytes, MADV_HUGEPAGE);
#endif
        Poison(aligned, chunkBytes);
        m_chunks.push_back({aligned, chunkBytes});
        m_next = aligned;
        m_end = aligned + chunkBytes;
        m_nextChunkBytes = std::min(kMaxChunkBytes, m_nextChunkBytes * 2);
    }
    std::byte* p = m_next;
    m_next += bytes;
    Unpoison(p, words * sizeof(std::int32_t));
    return reinterpret_cast<std::int32_t*>(p);
}

} // namespace qx::model
