// One downloaded PCL bitmap font: its ID and up to 256 glyph blocks as downloaded (a character
// descriptor followed by the bitmap rows). Only the fields that placing and drawing a glyph needs
// are read, and a block too short for a field reads that field as 0.
#pragma once

#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

class SoftFont {
public:
    explicit SoftFont(int fontId = -1) : id(fontId) {}

    // Bytes of the character descriptor in front of the bitmap rows.
    static constexpr std::size_t kDescriptorSize = 16;

    // A first block replaces the slot; a continuation (its byte 1 nonzero) is appended to the
    // slot without its two-byte header. False when the block was discarded: code out of range,
    // a block too short to say which it is, or a continuation without a first block.
    bool StoreBlock(int code, std::vector<BYTE> block);

    bool HasGlyph(int code) const;
    std::size_t BlockLength(int code) const;
    int LeftOffset(int code) const;  // dots, signed
    int TopOffset(int code) const;   // dots from the baseline up to the top row, signed
    int GlyphWidth(int code) const;  // dots
    int GlyphHeight(int code) const; // dots
    // The bitmap rows behind the descriptor (empty when the block ends before them).
    std::span<const BYTE> Bits(int code) const;

    int id;

private:
    // Fields are kept big-endian, as downloaded.
    int Field(int code, std::size_t offset, bool isSigned) const;

    std::array<std::vector<BYTE>, 256> m_glyphs;
};
