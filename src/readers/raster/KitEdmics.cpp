// EDMICS (C4) bilevel files: a 128-byte header, a tile index at the data offset, then the tiles
// of 512 x 512 pixels, each coded Group 4 or stored plain. The fields read, little-endian:
//   header 0   u32  offset of the tile index
//   header 4   u16  pixels per line
//   header 6   u16  lines
//   header 8   u16  resolution in dpi (some writers store it with its bytes exchanged)
//   index      4 bytes per tile, across then down: byte 1 bit 7 set = the tile is stored plain
//              (64 bytes a row, a set bit black), u16 at 2 = the tile's byte count
// The tiles follow the index in its order.
#include "readers/raster/KitBackEnds.h"

#include "codec/CCITTG4Dec.h"

#include <algorithm>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

constexpr std::size_t kEdmicsHeaderSize = 128;
constexpr int kTile = 512;
constexpr std::size_t kTileRowBytes = kTile / 8;
constexpr std::size_t kPlainTileBytes = kTileRowBytes * kTile;

KitPage LoadEdmicsPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    if (page != 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "an EDMICS file holds one page");
    const KitBytes f(file.bytes);
    if (!f.Has(0, kEdmicsHeaderSize))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "file ends inside the EDMICS header");
    const std::uint32_t indexAt = f.U32(0);
    const int width = f.U16(4);
    const int height = f.U16(6);
    const int dpi = f.U16(8);
    if (width == 0 || height == 0)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "width or height 0");
    const int across = (width + kTile - 1) / kTile;
    const int down = (height + kTile - 1) / kTile;
    const std::uint64_t tiles = std::uint64_t(across) * down;
    if (!f.Has(indexAt, 4 * tiles))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "tile index past the end of the file");

    KitPage out;
    out.dib = AllocateKitDib(width, height, 1, 0, options, out);
    if (out.dib.isNull())
        return out;
    out.dib.SetPaletteEntry(0, 255, 255, 255);
    out.dib.SetPaletteEntry(1, 0, 0, 0);
    std::vector<BYTE> tile(kPlainTileBytes);
    std::uint64_t at = indexAt + 4 * tiles;
    for (std::uint64_t t = 0; t < tiles; ++t) {
        const std::uint64_t entry = indexAt + 4 * t;
        const bool plain = (f.U8(entry + 1) & 0x80) != 0;
        const std::uint32_t size = f.U16(entry + 2);
        if (!f.Has(at, size)) {
            out.reason = {ReadFailure::Truncated, QStringLiteral("tile data past the end of the file")};
            break;
        }
        std::fill(tile.begin(), tile.end(), BYTE(0));
        if (plain)
            std::copy_n(f.At(at), std::min<std::size_t>(size, kPlainTileBytes), tile.begin());
        else
            qx::g4::DecodeG4(f.Sub(at, size), kTile, kTile, 1, tile.data(), kTileRowBytes);
        at += size;
        const int tx = static_cast<int>(t % across) * kTile;
        const int ty = static_cast<int>(t / across) * kTile;
        const int rows = std::min(kTile, height - ty);
        const int cols = std::min(kTile, width - tx);
        for (int r = 0; r < rows; ++r) {
            BYTE* dst = out.dib.ScanLineFromTop(ty + r);
            const BYTE* src = tile.data() + std::size_t(r) * kTileRowBytes;
            // Tiles start on byte boundaries of the row (512 is a multiple of 8).
            const std::size_t bytes = (std::size_t(cols) + 7) / 8;
            std::copy_n(src, bytes, dst + tx / 8);
            if (cols % 8) // keep the pixels past the right edge clear
                dst[tx / 8 + bytes - 1] &= static_cast<BYTE>(0xFF00 >> (cols % 8));
        }
    }
    FinishKitPage(out, dpi, dpi);
    return out;
}

int CountEdmicsPages(const KitFile& file)
{
    return KitBytes(file.bytes).Has(0, kEdmicsHeaderSize) ? 1 : 0;
}

} // namespace

const KitBackEnd kEdmicsBackEnd{LoadEdmicsPage, CountEdmicsPages, true};

} // namespace qx::readers
