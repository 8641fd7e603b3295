/*
 * Keeps each character's downloaded bytes in a slot of its own and decodes a descriptor field only
 * when asked. StoreBlock fills the slots; the metric getters go through Field, and Bits hands out
 * a view into the slot, which a later StoreBlock for the same code may invalidate.
 */
#include "readers/hpgl/rtl/SoftFont.h"

namespace {

bool InRange(int code)
{
    return code >= 0 && code <= 255;
}

} // namespace

bool SoftFont::StoreBlock(int code, std::vector<BYTE> block)
{
    if (!InRange(code) || block.size() < 2)
        return false;
    std::vector<BYTE>& slot = m_glyphs[static_cast<std::size_t>(code)];
    if (block[1] == 0) {
        // The old glyph goes as a whole, so none of its rows can follow a shorter new one.
        slot = std::move(block);
        return true;
    }
    if (slot.empty())
        return false;
    slot.insert(slot.end(), block.begin() + 2, block.end());
    return true;
}

bool SoftFont::HasGlyph(int code) const
{
    return InRange(code) && !m_glyphs[static_cast<std::size_t>(code)].empty();
}

std::size_t SoftFont::BlockLength(int code) const
{
    return InRange(code) ? m_glyphs[static_cast<std::size_t>(code)].size() : 0;
}

int SoftFont::Field(int code, std::size_t offset, bool isSigned) const
{
    if (!InRange(code))
        return 0;
    const std::vector<BYTE>& b = m_glyphs[static_cast<std::size_t>(code)];
    if (b.size() < offset + 2)
        return 0;
    const int v = (b[offset] << 8) | b[offset + 1];
    // A signed field is two's complement: bytes FF FE give 0xFFFE = 65534, and 65534 - 65536 = -2.
    return isSigned && v >= 0x8000 ? v - 0x10000 : v;
}

int SoftFont::LeftOffset(int code) const
{
    return Field(code, 6, true);
}
int SoftFont::TopOffset(int code) const
{
    return Field(code, 8, true);
}
int SoftFont::GlyphWidth(int code) const
{
    return Field(code, 10, false);
}
int SoftFont::GlyphHeight(int code) const
{
    return Field(code, 12, false);
}

std::span<const BYTE> SoftFont::Bits(int code) const
{
    if (!InRange(code))
        return {};
    const std::vector<BYTE>& b = m_glyphs[static_cast<std::size_t>(code)];
    if (b.size() <= kDescriptorSize)
        return {};
    return std::span<const BYTE>(b).subspan(kDescriptorSize);
}
