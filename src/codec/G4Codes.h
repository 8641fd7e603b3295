// The modified Huffman run-length code words and the two-dimensional mode codes of the Group 4
// fax scheme. The coder writes from these tables and the decoder builds its lookup tables from
// them, so a code word exists in exactly one place.
#pragma once

#include <array>
#include <cstdint>

namespace qx::g4 {

// A code word: its bits right-aligned in `bits`, `length` bits long.
struct CodeWord {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
};

constexpr CodeWord Code(const char* text)
{
    CodeWord c;
    for (; *text; ++text) {
        c.bits = static_cast<std::uint16_t>((c.bits << 1) | (*text == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}

// Terminating codes for runs 0 to 63.
inline constexpr std::array<CodeWord, 64> kWhiteTerminating = {
    Code("00110101"), Code("000111"),   Code("0111"),     Code("1000"),     Code("1011"),
    Code("1100"),     Code("1110"),     Code("1111"),     Code("10011"),    Code("10100"),
    Code("00111"),    Code("01000"),    Code("001000"),   Code("000011"),   Code("110100"),
    Code("110101"),   Code("101010"),   Code("101011"),   Code("0100111"),  Code("0001100"),
    Code("0001000"),  Code("0010111"),  Code("0000011"),  Code("0000100"),  Code("0101000"),
    Code("0101011"),  Code("0010011"),  Code("0100100"),  Code("0011000"),  Code("00000010"),
    Code("00000011"), Code("00011010"), Code("00011011"), Code("00010010"), Code("00010011"),
    Code("00010100"), Code("00010101"), Code("00010110"), Code("00010111"), Code("00101000"),
    Code("00101001"), Code("00101010"), Code("00101011"), Code("00101100"), Code("00101101"),
    Code("00000100"), Code("00000101"), Code("00001010"), Code("00001011"), Code("01010010"),
    Code("01010011"), Code("01010100"), Code("01010101"), Code("00100100"), Code("00100101"),
    Code("01011000"), Code("01011001"), Code("01011010"), Code("01011011"), Code("01001010"),
    Code("01001011"), Code("00110010"), Code("00110011"), Code("00110100"),
};

inline constexpr std::array<CodeWord, 64> kBlackTerminating = {
    Code("0000110111"),   Code("010"),          Code("11"),           Code("10"),
    Code("011"),          Code("0011"),         Code("0010"),         Code("00011"),
    Code("000101"),       Code("000100"),       Code("0000100"),      Code("0000101"),
    Code("0000111"),      Code("00000100"),     Code("00000111"),     Code("000011000"),
    Code("0000010111"),   Code("0000011000"),   Code("0000001000"),   Code("00001100111"),
    Code("00001101000"),  Code("00001101100"),  Code("00000110111"),  Code("00000101000"),
    Code("00000010111"),  Code("00000011000"),  Code("000011001010"), Code("000011001011"),
    Code("000011001100"), Code("000011001101"), Code("000001101000"), Code("000001101001"),
    Code("000001101010"), Code("000001101011"), Code("000011010010"), Code("000011010011"),
    Code("000011010100"), Code("000011010101"), Code("000011010110"), Code("000011010111"),
    Code("000001101100"), Code("000001101101"), Code("000011011010"), Code("000011011011"),
    Code("000001010100"), Code("000001010101"), Code("000001010110"), Code("000001010111"),
    Code("000001100100"), Code("000001100101"), Code("000001010010"), Code("000001010011"),
    Code("000000100100"), Code("000000110111"), Code("000000111000"), Code("000000100111"),
    Code("000000101000"), Code("000001011000"), Code("000001011001"), Code("000000101011"),
    Code("000000101100"), Code("000001011010"), Code("000001100110"), Code("000001100111"),
};

// Make-up codes for runs 64 × (i + 1): 64 to 1728 per colour, then the extended codes 1792 to
// 2560 that both colours share.
inline constexpr int kMakeUpCount = 40;
inline constexpr int kLongestMakeUp = 64 * kMakeUpCount; // 2560

inline constexpr std::array<CodeWord, kMakeUpCount> kWhiteMakeUp = {
    Code("11011"),        Code("10010"),        Code("010111"),       Code("0110111"),
    Code("00110110"),     Code("00110111"),     Code("01100100"),     Code("01100101"),
    Code("01101000"),     Code("01100111"),     Code("011001100"),    Code("011001101"),
    Code("011010010"),    Code("011010011"),    Code("011010100"),    Code("011010101"),
    Code("011010110"),    Code("011010111"),    Code("011011000"),    Code("011011001"),
    Code("011011010"),    Code("011011011"),    Code("010011000"),    Code("010011001"),
    Code("010011010"),    Code("011000"),       Code("010011011"),    Code("00000001000"),
    Code("00000001100"),  Code("00000001101"),  Code("000000010010"), Code("000000010011"),
    Code("000000010100"), Code("000000010101"), Code("000000010110"), Code("000000010111"),
    Code("000000011100"), Code("000000011101"), Code("000000011110"), Code("000000011111"),
};

inline constexpr std::array<CodeWord, kMakeUpCount> kBlackMakeUp = {
    Code("0000001111"),    Code("000011001000"),  Code("000011001001"),  Code("000001011011"),
    Code("000000110011"),  Code("000000110100"),  Code("000000110101"),  Code("0000001101100"),
    Code("0000001101101"), Code("0000001001010"), Code("0000001001011"), Code("0000001001100"),
    Code("0000001001101"), Code("0000001110010"), Code("0000001110011"), Code("0000001110100"),
    Code("0000001110101"), Code("0000001110110"), Code("0000001110111"), Code("0000001010010"),
    Code("0000001010011"), Code("0000001010100"), Code("0000001010101"), Code("0000001011010"),
    Code("0000001011011"), Code("0000001100100"), Code("0000001100101"), Code("00000001000"),
    Code("00000001100"),   Code("00000001101"),   Code("000000010010"),  Code("000000010011"),
    Code("000000010100"),  Code("000000010101"),  Code("000000010110"),  Code("000000010111"),
    Code("000000011100"),  Code("000000011101"),  Code("000000011110"),  Code("000000011111"),
};

// The longest run code of each colour, which sizes the decoder's lookup tables.
inline constexpr int kWhiteLongest = 12;
inline constexpr int kBlackLongest = 13;

// Two-dimensional coding modes. Vertical modes are numbered by a1 - b1 + 3 so that V0 is 3.
enum Mode : std::uint8_t {
    kModeVL3 = 0,
    kModeVL2,
    kModeVL1,
    kModeV0,
    kModeVR1,
    kModeVR2,
    kModeVR3,
    kModePass,
    kModeHorizontal,
    kModeEndOfBlock,
    kModeInvalid
};

// Mode codes by mode number (end of block and invalid carry no code of their own here).
inline constexpr std::array<CodeWord, 9> kModeCodes = {
    Code("0000010"), Code("000010"),  Code("010"),  Code("1"),   Code("011"),
    Code("000011"),  Code("0000011"), Code("0001"), Code("001"),
};

// The end of the coded data: two end-of-line codes.
inline constexpr CodeWord kEndOfBlock = Code("000000000001");

} // namespace qx::g4
