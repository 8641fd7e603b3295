// A fixed array of plain records that starts as all zero bytes, in pages of its own from the
// system. A large table of which a run uses a few slots (markup layers, saved views, the points
// of a gesture) would otherwise be cleared in full when its owner is made: every one of its pages
// written, each a page fault, although most are never read. Pages of a fresh mapping read as zero
// and cost nothing until first used. A table given back is kept, a few at most, for the next one
// of its size, which finds it cleared.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace qx {

namespace detail {
// `bytes` of zeroed memory on pages of their own; null when the system has none.
void* MapZeroPages(std::size_t bytes) noexcept;
void UnmapZeroPages(void* p, std::size_t bytes) noexcept;
} // namespace detail

// `T` must be a record whose value-initialised form is all zero bytes (numbers 0, pointers null,
// no other default member values): the slots are never constructed, only found zeroed.
template <class T, std::size_t N> class ZeroPages {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

public:
    ZeroPages() : m_data(static_cast<T*>(detail::MapZeroPages(kBytes)))
    {
        if (!m_data)
            throw std::bad_alloc();
    }
    ~ZeroPages() { detail::UnmapZeroPages(m_data, kBytes); }
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;

    static constexpr std::size_t size() { return N; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    // Checked like std::array's: an index past the end throws std::out_of_range.
    T& at(std::size_t i) { return m_data[Checked(i)]; }
    const T& at(std::size_t i) const { return m_data[Checked(i)]; }
    T* begin() { return m_data; }
    T* end() { return m_data + N; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + N; }

private:
    static std::size_t Checked(std::size_t i)
    {
        if (i >= N)
            throw std::out_of_range("ZeroPages::at");
        return i;
    }

    static constexpr std::size_t kBytes = sizeof(T) * N;
    T* m_data;
};

} // namespace qx
