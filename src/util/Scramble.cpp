/*
 * XORs texts in place, stopping at the smaller of the count and the text's length, so a repeat
 * with the same mask and count restores them.
 */
#include "util/Scramble.h"

#include <algorithm>

namespace qx::util {

void XorScrambleW(std::span<char16_t> text, WORD mask, std::size_t count)
{
    for (std::size_t i = 0, n = std::min(count, text.size()); i < n; ++i)
        text[i] = static_cast<char16_t>(text[i] ^ mask);
}

void XorScrambleBytes(std::span<char> text, int mask, std::size_t count)
{
    const auto m = static_cast<BYTE>(mask);
    for (std::size_t i = 0, n = std::min(count, text.size()); i < n; ++i)
        text[i] = static_cast<char>(static_cast<BYTE>(text[i]) ^ m);
}

std::size_t XorScrambleWFixed(std::span<char16_t> text, int /*unused*/, std::size_t count)
{
    for (std::size_t i = 0, n = std::min(count, text.size()); i < n; ++i)
        text[i] = static_cast<char16_t>(text[i] ^ kScrambleByteMask);
    // The requested count, even when the text was shorter and fewer units changed.
    return count;
}

} // namespace qx::util
