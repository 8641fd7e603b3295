// Memory for the display list's record blocks. A large plot fills hundreds of megabytes of
// blocks in one go; taken one 64 KiB block at a time from the heap, every 4 KiB page of them costs
// a fault on first write. The blocks are cut instead from large mappings that the system may back
// with huge pages, so a load takes one fault per 2 MiB.
#pragma once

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

private:
    struct Chunk {
        void* base;
        std::size_t bytes;
    };
    std::vector<Chunk> m_chunks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    // Mappings grow with the list: a small drawing stays small, a huge one takes few mappings.
    std::size_t m_nextChunkBytes = std::size_t{2} << 20;
};

} // namespace qx::model
