// Windows metafiles: enhanced metafiles (file type 11) and placeable Windows metafiles (file type
// 10). Neither becomes vector records: each is played into a white bitmap 1024 pixels wide, which
// is the document's single page, placed at the metafile's physical size. The entry points are
// declared with the reader contract in readers/ReaderEntryPoints.h; this header adds the pieces that
// tests and the fuzz targets use directly.
#pragma once

#include "readers/ReaderEntryPoints.h"
#include "readers/metafile/MetafilePlayer.h"
#include "platform/Types.h"

#include <cstdint>
#include <span>

class CParserInterface;

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

constexpr int kMetafileBitmapWidth = 1024;
// Pixels the bitmap of one metafile may have: a picture up to eight times as tall as wide gets
// its 1024 pixels across; a narrower one is played smaller in both directions, keeping its
// proportion, so that what a few header bytes declare never costs more than this.
constexpr std::int64_t kMetafileMaxPixels = std::int64_t{kMetafileBitmapWidth} * kMetafileBitmapWidth * 8;
constexpr std::size_t kEmfHeaderSize = 108;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

// The bitmap a picture w x h is played into: 1024 (or, where the double product falls just
// short, 1023) pixels wide, the height in proportion, truncated; for a picture whose bitmap would
// pass kMetafileMaxPixels, as wide as keeps it within them. False for a picture without positive
// width and height; a height beyond the pixels at one pixel across is clamped (the caller refuses
// it by the page bound).
bool MetafileBitmapSize(std::int64_t w, std::int64_t h, std::int64_t& width, std::int64_t& height);

bool IsEmfHeader(std::span<const std::uint8_t> header);
bool IsPlaceableWmfHeader(std::span<const std::uint8_t> header);

// Plays a whole metafile file into the sink: one 24-bit bitmap, then EndDocument, and the sink's
// resolution set (96 for EMF, the units per inch for WMF). E_FAIL for a file that is not of the
// type or whose picture has no positive width or height, or whose playback `work` stopped (the
// steps of the file's work spent, or the reading cancelled); E_OUTOFMEMORY when the bitmap would
// pass the page bound or the budget (asked before allocating). Nothing reaches the sink on
// failure. `reason`, when given, names what failed; a playback that ended early at a bad record
// keeps its page and says why there, and so does a sink that had no memory to keep the picture.
HRESULT ReadEmfImage(CParserInterface& sink, std::span<const std::uint8_t> file,
                     qx::model::CMemoryBudget* budget = nullptr, qx::model::READFAILURE* reason = nullptr,
                     const PlayWork& work = {});
HRESULT ReadWmfImage(CParserInterface& sink, std::span<const std::uint8_t> file,
                     qx::model::CMemoryBudget* budget = nullptr, qx::model::READFAILURE* reason = nullptr,
                     const PlayWork& work = {});

} // namespace qx::readers
