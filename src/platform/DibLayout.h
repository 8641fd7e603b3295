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

} // namespace qx
