/*
 * Turns bytes into Base64 characters and back. The encoder takes three bytes at a time into four
 * characters, writing into a buffer sized beforehand with Base64EncodedLength; Base64EncodeText
 * does both steps and returns a string. Both decoders, for narrow and for UTF-16 text, run through
 * one template, driven by a lookup table built at compile time from the encoder's own alphabet. No
 * state is kept between calls.
 */
#include "markup/Base64.h"

#include <array>
#include <limits>

namespace qx::markup {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 19 groups of four characters a line.
constexpr std::size_t kLineLength = 76;

// Inverts kAlphabet: each of its characters gets its 6-bit value, and the other entries hold -1,
// which DecodeT takes as "skip".
constexpr std::array<signed char, 256> MakeDecodeTable()
{
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

template <class Char> bool DecodeT(const Char* text, std::size_t count, BYTE* output, std::size_t* length)
{
    if (!text || !output || !length)
        return false;
    std::size_t out = 0;
    unsigned group = 0;
    int k = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Made unsigned first, since a negative char would index before the table; UTF-16 units
        // from 256 up have no entry and are skipped.
        const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
        const int v = c < 256 ? kDecode[c] : -1;
        if (v < 0)
            continue;
        group = (group << 6) | static_cast<unsigned>(v);
        if (++k == 4) {
            output[out++] = static_cast<BYTE>(group >> 16);
            output[out++] = static_cast<BYTE>(group >> 8);
            output[out++] = static_cast<BYTE>(group);
            group = 0;
            k = 0;
        }
    }
    // A final group of k characters holds 6k bits: (6k) / 8 whole bytes.
    if (k > 1) {
        // Moves the bits up to where a full group has them. "QQ" gives 16 * 64 + 16 = 1040, which
        // shifted by 12 is 0x410000, so the one byte written is 0x41. A single leftover character
        // holds only 6 bits and yields nothing.
        group <<= 6 * (4 - k);
        output[out++] = static_cast<BYTE>(group >> 16);
        if (k > 2)
            output[out++] = static_cast<BYTE>(group >> 8);
    }
    *length = out;
    return true;
}

} // namespace

std::size_t Base64EncodedLength(std::size_t count, unsigned flags)
{
    if (count > std::numeric_limits<std::size_t>::max() / 8)
        return 0;
    // An upper bound built in steps: 4 bytes give 16 / 3 = 5, the remainder adds 1, and rounding
    // up to whole groups makes 8.
    std::size_t len = count * 4 / 3;
    if (!(flags & kBase64NoPadding))
        len += count % 3;
    const std::size_t rest = len % kLineLength;
    if (rest % 4)
        len += 4 - rest % 4;
    // Reserves two characters for each line, though Base64Encode writes one line feed.
    if (!(flags & kBase64NoLineBreaks))
        len += 2 * (len / kLineLength + 1);
    return len;
}

bool Base64Encode(const BYTE* bytes, std::size_t count, char* output, std::size_t* length, unsigned flags)
{
    if (!bytes || !output || !length)
        return false;
    const bool breaks = !(flags & kBase64NoLineBreaks);
    std::size_t out = 0;
    std::size_t column = 0;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned g = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        output[out++] = kAlphabet[(g >> 18) & 63];
        output[out++] = kAlphabet[(g >> 12) & 63];
        output[out++] = kAlphabet[(g >> 6) & 63];
        output[out++] = kAlphabet[g & 63];
        column += 4;
        if (breaks && column == kLineLength) {
            output[out++] = '\n';
            column = 0;
        }
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        // The absent bytes count as zero bits: one byte left gives two characters, two give three.
        unsigned g = unsigned(bytes[i]) << 16;
        if (rest == 2)
            g |= unsigned(bytes[i + 1]) << 8;
        output[out++] = kAlphabet[(g >> 18) & 63];
        output[out++] = kAlphabet[(g >> 12) & 63];
        if (rest == 2)
            output[out++] = kAlphabet[(g >> 6) & 63];
        if (!(flags & kBase64NoPadding)) {
            output[out++] = '=';
            if (rest == 1)
                output[out++] = '=';
        }
    }
    *length = out;
    return true;
}

std::string Base64EncodeText(const BYTE* bytes, std::size_t count, unsigned flags)
{
    std::string text(Base64EncodedLength(count, flags), '\0');
    std::size_t length = 0;
    // Lets a null pointer pass Base64Encode's null check with a count of 0, so the result is an
    // empty string.
    static const BYTE kNone = 0;
    Base64Encode(bytes ? bytes : &kNone, bytes ? count : 0, text.data(), &length, flags);
    // Cuts off the room that was reserved but not written.
    text.resize(length);
    return text;
}

bool Base64Decode(const char* text, std::size_t count, BYTE* output, std::size_t* length)
{
    return DecodeT(text, count, output, length);
}

bool Base64Decode(const char16_t* text, std::size_t count, BYTE* output, std::size_t* length)
{
    return DecodeT(text, count, output, length);
}

} // namespace qx::markup
