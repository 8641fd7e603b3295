/*
 * Bit order reversal goes through a table built at compile time, and the change search compares 64
 * pixels at once instead of one by one.
 */
#include "codec/G4Bits.h"

#include <array>
#include <bit>

namespace {

constexpr std::array<BYTE, 256> BuildReverseTable()
{
    std::array<BYTE, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            if (v & (1 << i))
                r |= 0x80 >> i;
        t[v] = static_cast<BYTE>(r);
    }
    return t;
}
constexpr auto kReverse = BuildReverseTable();

} // namespace

BYTE qx::g4::ReverseBits(BYTE value)
{
    return kReverse[value];
}

void qx::g4::ReverseBits(BYTE* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        data[i] = kReverse[data[i]];
}

int qx::g4::FindChanges(const BYTE* row, int width, int* changes)
{
    int n = 0;
    std::uint64_t previous = 0; // colour of the pixel before the current word
    const int words = static_cast<int>(WordPaddedBytes(width) / 8);
    for (int w = 0; w < words; ++w) {
        // The leftmost pixel lands in the top bit, so leading zeros count pixels: a row starting
        // 00110000 gives changes 2 and 4.
        const std::uint64_t v = LoadBigEndian64(row + 8 * w);
        // Bit set where a pixel differs from its left neighbour.
        std::uint64_t diff = v ^ ((v >> 1) | (previous << 63));
        // The word's last pixel is the left neighbour of the next word's first.
        previous = v & 1;
        const int base = 64 * w;
        while (diff) {
            const int lead = std::countl_zero(diff);
            const int position = base + lead;
            // Padding bits may differ too; positions ascend, so the first one past the row ends
            // the search.
            if (position >= width)
                return n;
            changes[n++] = position;
            diff ^= (std::uint64_t{1} << 63) >> lead;
        }
    }
    return n;
}
