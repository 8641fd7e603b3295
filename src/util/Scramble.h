// XOR scrambling of texts stored in markup files (layer passwords). Each routine is its own
// inverse. This hides a password from a casual look at the file; it is no encryption.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <span>

namespace qx::util {

// The byte mask of the fixed wide routine, and the default byte mask of markup files' narrow
// passwords. Files written with it must stay readable, so it never changes.
constexpr BYTE kScrambleByteMask = 0xA7;

// XORs the first count units (at most the whole text) with the mask.
void XorScrambleW(std::span<char16_t> text, WORD mask, std::size_t count);
// XORs the first count bytes (at most the whole text) with the low byte of the mask.
void XorScrambleBytes(std::span<char> text, int mask, std::size_t count);
// XORs the low byte of the first count units with kScrambleByteMask; the second argument has no
// effect. Returns count.
std::size_t XorScrambleWFixed(std::span<char16_t> text, int unused, std::size_t count);

} // namespace qx::util
