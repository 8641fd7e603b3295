// Pictures of hundreds of megabytes (a raster page at print resolution) in memory of their own,
// asked of the system in huge pages where it gives them on request: the system then clears and
// maps a page of 2 MB at a time instead of 4 KB, and drawing down the rows of such a picture,
// whose rows lie tens of kilobytes apart, does not miss the processor's address cache on
// every row.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qx {

// A new picture of that size and format, its pixels not yet set (as QImage's own constructor
// leaves them); null when memory runs out. Small pictures are made as QImage makes them.
QImage NewLargeImage(int width, int height, QImage::Format format);

// Memory of that many bytes, uninitialised, in huge pages when it is large enough for one; freed
// with std::free. Null when memory runs out.
void* AllocateLarge(std::size_t bytes);

// Vectors that grow to megabytes of fresh memory, each 4 KiB page of which would cost a fault on
// its first write, keep their elements in AllocateLarge's memory.
template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (void* memory = AllocateLarge(n * sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace qx
