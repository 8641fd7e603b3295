// Base64 with the standard alphabet, as the data blocks of XML markup files carry it.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <string>

namespace qx::markup {

enum : unsigned {
    kBase64NoPadding = 0x1,
    kBase64NoLineBreaks = 0x2,
};

// Room Base64Encode needs for count bytes with these flags (never less than it writes);
// 0 when the size would not fit.
std::size_t Base64EncodedLength(std::size_t count, unsigned flags);
// Writes the characters of the bytes into output, which holds Base64EncodedLength(count, flags);
// lines of 76 characters are separated by a bare line feed unless kBase64NoLineBreaks. No
// terminator is written. False when a pointer is null.
bool Base64Encode(const BYTE* bytes, std::size_t count, char* output, std::size_t* length, unsigned flags);
// The same text as a string.
std::string Base64EncodeText(const BYTE* bytes, std::size_t count, unsigned flags);
// Room Base64Decode needs for count characters.
inline std::size_t Base64DecodedCapacity(std::size_t count)
{
    return count / 4 * 3 + 3;
}
// Decodes the characters of the alphabet, skipping every other character (line breaks,
// padding, blanks); output holds Base64DecodedCapacity(count). False when a pointer is null.
bool Base64Decode(const char* text, std::size_t count, BYTE* output, std::size_t* length);
bool Base64Decode(const char16_t* text, std::size_t count, BYTE* output, std::size_t* length);

} // namespace qx::markup
