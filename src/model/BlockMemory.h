// Memory for the display list's record blocks. A large plot fills hundreds of megabytes of
// blocks in one go; taken one 64 KiB block at a time from the heap, every 4 KiB page of them costs
// a fault on first write. The blocks are cut instead from large mappings that the system may back
// with huge pages, and once a list has grown large the next mapping is faulted in (zeroed by the
// system) on another core while the reader fills the current one.
#pragma once

#include "platform/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::model {

class BlockMemory {
public:
    BlockMemory() = default;
    ~BlockMemory();
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;

    // Room for `words` words, uninitialised, living as long as this object; null when the system
    // has no memory left.
    std::int32_t* Allocate(std::size_t words);
    // Gives back the mapping made ready ahead of need: the list is complete.
    void ReleaseSpare();

private:
    struct Chunk {
        void* base = nullptr;
        std::size_t bytes = 0;
    };
    // `huge`: advise the system to back the mapping with huge pages.
    static Chunk Map(std::size_t bytes, bool huge);
    static void Unmap(const Chunk& c);
    // Keeps the list's first mapping for the next list, to be zeroed up to `usedEnd` (all of it
    // when null) when taken; false when it is not of the kept size or one is kept already.
    static bool Keep(const Chunk& c, const std::byte* usedEnd);
    // The kept mapping, zeroed where its last list used it; empty when none is kept.
    static Chunk TakeKept();
    bool NextChunk(std::size_t bytes);

    std::vector<Chunk> m_chunks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    // Mappings grow with the list: a small drawing stays small, a huge one takes few mappings.
    std::size_t m_nextChunkBytes = std::size_t{2} << 20;
    // The next mapping, being faulted in on another thread.
    Chunk m_spare;
    qx::CPoolTask m_spareReady;
};

} // namespace qx::model
