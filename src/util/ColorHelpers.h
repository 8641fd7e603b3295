// Palettes for packed DIBs and the contrast rule that keeps markup visible on any background.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace qx::util {

struct PaletteEntry {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A logical palette: the version GDI palettes carry and one entry per colour.
struct DibPalette {
    WORD palVersion = 0x300;
    std::vector<PaletteEntry> palPalEntry;
};

// Number of colour-table entries behind a DIB's 40-byte header: biClrUsed (low 16 bits) when set,
// else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0. The caller vouches for 40 bytes.
int GetDibColorCount(const BYTE* header);

// The palette of a packed DIB (header, colour table, rows) given as its whole block: the colour
// table's entries, or for a 24-bit DIB without a table a 3-3-2 colour cube of 256 entries. Nothing
// for other DIBs, and for a block too short for its header or its colour table.
std::optional<DibPalette> CreateDibPalette(std::span<const BYTE> packedDib);
std::optional<DibPalette> CreateDibPalette(const qx::PackedDib& dib);

// The colour itself when it differs enough from the background (sum of the channel differences 30
// or more), else the background's complement, so a pen of the paper's colour still shows.
COLORREF AdjustColorToBackground(COLORREF background, COLORREF color);

} // namespace qx::util
