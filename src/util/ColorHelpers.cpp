/*
 * Builds palettes from the raw bytes of packed DIBs and replaces a colour that lies too near its
 * background. The palette code checks the header's length first, then that the colour table fits
 * the block, and only then reads entries. A block that fails a check gives no palette rather than
 * a partial one.
 */
#include "util/ColorHelpers.h"

#include "platform/ByteReader.h"

#include <cstdlib>

namespace qx::util {

namespace {

// Offsets inside BITMAPINFOHEADER.
constexpr std::size_t kBiSize = 0;
constexpr std::size_t kBiBitCount = 14;
constexpr std::size_t kBiCompression = 16;
constexpr std::size_t kHeaderBytes = 40;

} // namespace

int GetDibColorCount(const BYTE* header)
{
    // The palette size is in bytes, four to an entry.
    return static_cast<int>(qx::GetDibPaletteSize(header) / 4);
}

std::optional<DibPalette> CreateDibPalette(std::span<const BYTE> packedDib)
{
    if (packedDib.size() < kHeaderBytes)
        return std::nullopt;
    const qx::ByteReader header(packedDib);
    const DWORD headerSize = header.U32(kBiSize);
    const WORD bitCount = header.U16(kBiBitCount);
    // Has to follow the length check above, as the function gets a bare pointer and no size.
    const int count = GetDibColorCount(packedDib.data());

    DibPalette palette;
    if (count > 0) {
        // The table follows the header and, behind a 40-byte header, the three BI_BITFIELDS masks;
        // a header size or count that runs past the block is a damaged DIB, not a palette.
        const std::size_t tableAt =
            std::size_t{headerSize} +
            (headerSize == kHeaderBytes && header.U32(kBiCompression) == BI_BITFIELDS ? 12 : 0);
        // The subtraction cannot wrap once tableAt is known to be inside the block. A 40-byte
        // header with 256 entries needs 1064 bytes; of 1063, (1063 - 40) / 4 = 255 entries fit and
        // the DIB is refused.
        if (headerSize < kHeaderBytes || tableAt > packedDib.size() ||
            (packedDib.size() - tableAt) / 4 < static_cast<std::size_t>(count))
            return std::nullopt;
        palette.palPalEntry.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::size_t at = tableAt + static_cast<std::size_t>(i) * 4;
            // RGBQUAD keeps blue first.
            palette.palPalEntry[i] = {packedDib[at + 2], packedDib[at + 1], packedDib[at], 0};
        }
        return palette;
    }
    if (bitCount != 24)
        return std::nullopt;
    // Red changes fastest and blue slowest: entry 77 has red 32 * 5 = 160, green 32 * 1 = 32 and
    // blue 64 * 1 = 64.
    palette.palPalEntry.resize(256);
    for (int i = 0; i < 256; ++i) {
        palette.palPalEntry[i] = {static_cast<BYTE>(32 * (i % 8)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                                  static_cast<BYTE>(64 * (i / 64)), 0};
    }
    return palette;
}

std::optional<DibPalette> CreateDibPalette(const qx::PackedDib& dib)
{
    return CreateDibPalette(std::span<const BYTE>(dib.data(), dib.size()));
}

COLORREF AdjustColorToBackground(COLORREF background, COLORREF color)
{
    const int diff = std::abs(GetRValue(color) - GetRValue(background)) +
                     std::abs(GetGValue(color) - GetGValue(background)) +
                     std::abs(GetBValue(color) - GetBValue(background));
    if (diff >= 30)
        return color;
    // The mask clears the top byte, which the complement would set. On white, 0xF8F8F8 differs by
    // 21 and becomes black.
    return (~background) & 0x00FFFFFFu;
}

} // namespace qx::util
