// Where the parts of a packed DIB block (see PackedDib.h) lie, as its header gives them: what
// PackedDib keeps of the block it owns, and what code reading a block it does not own needs.
#pragma once

#include "platform/Types.h"

#include <cstddef>

namespace qx {

struct DibLayout {
    std::size_t paletteOffset = 0;
    std::size_t paletteSize = 0;
    std::size_t bitsOffset = 0;
    std::size_t stride = 0;
    std::size_t imageSize = 0;
    int rows = 0;
    bool topDown = false;

    // False when the header, colour table, masks and pixel rows do not all lie inside the block
    // (the checks of PackedDib::FromBytes).
    bool Read(const BYTE* data, std::size_t size);
    // Row y of an uncompressed picture counted from its top; y must be below rows.
    const BYTE* RowFromTop(const BYTE* data, int y) const
    {
        const std::size_t stored = topDown ? std::size_t(y) : std::size_t(rows - 1 - y);
        return data + bitsOffset + stored * stride;
    }
};

// A packed DIB block that somebody else owns, read where it lies: a writer handed a picture for
// the length of one call reads it through this instead of copying it.
class DibView {
public:
    DibView() = default;
    // Null when the block does not hold a whole DIB (the checks of PackedDib::FromBytes).
    static DibView Of(const BYTE* block, std::size_t size);

    bool isNull() const { return m_data == nullptr; }
    const BYTE* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    DWORD HeaderSize() const;
    LONG Width() const;
    int RowCount() const { return m_layout.rows; }
    bool IsTopDown() const { return m_layout.topDown; }
    WORD BitCount() const;
    DWORD Compression() const;
    int PaletteEntries() const { return static_cast<int>(m_layout.paletteSize / 4); }
    // As PackedDib::PaletteEntry: 0 for an index the table does not hold.
    DWORD PaletteEntry(int index) const;
    const BYTE* Bits() const { return isNull() ? nullptr : m_data + m_layout.bitsOffset; }
    std::size_t ImageSize() const { return m_layout.imageSize; }
    // Row y counted from the top; null when out of range or for a run-length picture.
    const BYTE* ScanLineFromTop(int y) const;

private:
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
    DibLayout m_layout;
};

} // namespace qx
