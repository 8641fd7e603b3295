#include "platform/ZeroPages.h"

#include <sys/mman.h>

namespace qx::detail {

void* MapZeroPages(std::size_t bytes) noexcept
{
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapZeroPages(void* p, std::size_t bytes) noexcept
{
    if (p)
        ::munmap(p, bytes);
}

} // namespace qx::detail
