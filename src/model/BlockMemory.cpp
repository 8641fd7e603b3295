#include "model/BlockMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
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
// Also the most a spare mapping holds beyond what the list uses. The spare and the rest of the
// mapping being filled are both faulted in, up to twice this in memory the list does not use yet:
// mappings of two huge pages keep that small beside a large plot's list.
constexpr std::size_t kMaxChunkBytes = std::size_t{4} << 20;
// A list that has taken this many mappings is a large load: the next one is prepared ahead.
constexpr std::size_t kChunksBeforeAhead = 3;

// A list's first mapping (one huge page's worth, in small pages), kept for the next list instead
// of going back to the system. A run of many small drawings would otherwise map, fault in and
// unmap one per drawing; unmapping takes down the mapping's page tables and flushes the address
// translations of every core the process ran on, which costs a converting process more than the
// drawing itself. Only the pages a drawing wrote are in memory. The next list finds the mapping
// as a fresh one would be: it is zeroed when taken again, not when kept, because a process that
// converts one drawing and ends would otherwise write every page the list had reserved, unwritten
// ones too, each a page fault, for nobody. How far it was used is noted in its first bytes.
std::atomic<void*> g_keptFirst{nullptr};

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

std::size_t RoundUp(std::size_t v, std::size_t to)
{
    return (v + to - 1) / to * to;
}

// Faults the mapping in, so the system zeroes its pages here and not under the reader.
void Populate(void* base, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (::madvise(base, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Older systems: one write per page (the memory is zero and nobody uses it yet).
    auto* p = static_cast<volatile std::byte*>(base);
    for (std::size_t at = 0; at < bytes; at += 4096)
        p[at] = std::byte{0};
}

} // namespace

BlockMemory::Chunk BlockMemory::Map(std::size_t bytes, bool huge)
{
    // Over-map by one huge page so the chunk can start on a huge-page boundary.
    const std::size_t mapBytes = bytes + kHugePage;
    void* raw = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    auto* start = static_cast<std::byte*>(raw);
    auto* aligned = reinterpret_cast<std::byte*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    const std::size_t head = static_cast<std::size_t>(aligned - start);
    if (head)
        ::munmap(start, head);
    const std::size_t tail = mapBytes - head - bytes;
    if (tail)
        ::munmap(aligned + bytes, tail);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off the chunk simply faults in small pages.
    if (huge)
        ::madvise(aligned, bytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return {aligned, bytes};
}

void BlockMemory::Unmap(const Chunk& c)
{
    Unpoison(c.base, c.bytes);
    ::munmap(c.base, c.bytes);
}

BlockMemory::~BlockMemory()
{
    ReleaseSpare();
    for (std::size_t i = 0; i < m_chunks.size(); ++i)
        if (i != 0 || !Keep(m_chunks[0], m_chunks.size() == 1 ? m_next : nullptr))
            Unmap(m_chunks[i]);
}

bool BlockMemory::Keep(const Chunk& c, const std::byte* usedEnd)
{
    if (c.bytes != kHugePage || g_keptFirst.load(std::memory_order_relaxed) != nullptr)
        return false;
    // A list that went on to further mappings may have used all of its first one.
    const std::size_t used =
        usedEnd ? static_cast<std::size_t>(usedEnd - static_cast<std::byte*>(c.base)) : c.bytes;
    Unpoison(c.base, sizeof used);
    std::memcpy(c.base, &used, sizeof used);
    Poison(c.base, c.bytes);
    void* none = nullptr;
    return g_keptFirst.compare_exchange_strong(none, c.base);
}

BlockMemory::Chunk BlockMemory::TakeKept()
{
    void* kept = g_keptFirst.exchange(nullptr);
    if (!kept)
        return {};
    std::size_t used = 0;
    Unpoison(kept, sizeof used);
    std::memcpy(&used, kept, sizeof used);
    used = std::max(used, sizeof used);
    Unpoison(kept, used);
    std::memset(kept, 0, used);
    return {kept, kHugePage};
}

void BlockMemory::ReleaseSpare()
{
    m_spareReady.Wait();
    m_spareReady = {};
    if (m_spare.base)
        ::munmap(m_spare.base, m_spare.bytes);
    m_spare = {};
}

bool BlockMemory::NextChunk(std::size_t bytes)
{
    try {
        m_chunks.reserve(m_chunks.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Chunk c = m_chunks.empty() && bytes <= kHugePage ? TakeKept() : Chunk{};
    if (c.base) {
        // The last list's first mapping, zeroed.
    } else if (m_spare.base && m_spare.bytes >= bytes) {
        m_spareReady.Wait();
        m_spareReady = {};
        c = m_spare;
        m_spare = {};
    } else {
        ReleaseSpare();
        // The first mapping stays in small pages: a small drawing writes a few kilobytes of it,
        // and a huge page would have the system zero all 2 MiB of it on the first write.
        c = Map(RoundUp(std::max(m_nextChunkBytes, bytes), kHugePage), !m_chunks.empty());
        if (!c.base)
            return false;
    }
    Poison(c.base, c.bytes);
    m_chunks.push_back(c);
    m_next = static_cast<std::byte*>(c.base);
    m_end = m_next + c.bytes;
    m_nextChunkBytes = std::min(kMaxChunkBytes, m_nextChunkBytes * 2);
    if (m_chunks.size() >= kChunksBeforeAhead) {
        m_spare = Map(m_nextChunkBytes, true);
        if (m_spare.base) {
            try {
                const Chunk spare = m_spare;
                m_spareReady = qx::RunOnWorker([spare] { Populate(spare.base, spare.bytes); });
            } catch (const std::exception&) {
                // No memory for the task: the chunk faults in as it is used.
                m_spareReady = {};
            }
        }
    }
    return true;
}

std::int32_t* BlockMemory::Allocate(std::size_t words)
{
    if (words == 0 || words > (SIZE_MAX - kHugePage) / 8)
        return nullptr;
    const std::size_t bytes = RoundUp(words * sizeof(std::int32_t), 64);
    if (static_cast<std::size_t>(m_end - m_next) < bytes && !NextChunk(bytes))
        return nullptr;
    std::byte* p = m_next;
    m_next += bytes;
    Unpoison(p, words * sizeof(std::int32_t));
    return reinterpret_cast<std::int32_t*>(p);
}

} // namespace qx::model
