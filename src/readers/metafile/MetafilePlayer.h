// Playback of Windows metafiles onto a device context: an enhanced metafile (EMF) mapped from its
// frame onto a target rectangle, or a standard metafile (WMF, the part behind a placeable header)
// under a window and viewport set by the caller. The records of drawing programs are played
// (objects, mapping, paths, clipping, shapes, text, bitmaps); unknown records are skipped by their
// size. A record that does not hold what it claims ends the playback; what was drawn stays.
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>
#include <span>

namespace qx {
class CDeviceContext;
}

namespace qx::readers {

// Deepest nesting of saved device-context states a metafile may build up.
constexpr int kMetafileSaveDepth = 1024;

// How a playback ended. Anything but Complete leaves the picture drawn so far.
enum class PlayResult {
    Complete,  // the end-of-file record was reached
    Truncated, // the data ends before it, or a record runs past the end
    BadRecord, // a record does not hold what it claims (or the data is not a metafile)
    Stopped,   // the work callback answered false
};

// Pixels drawn per step of work: a record is counted as its points plus the pixels of the page
// its shape covers (as far as the page and the clip show it) in steps of this many.
constexpr int kMetafilePixelsPerStep = 64;
// Told the steps of work the records played so far took, a batch at a time; false stops the
// playback at the record it is told after.
using PlayWork = std::function<bool(std::int64_t steps)>;

// Plays an EMF (header record first) so that its frame fills `target`.
PlayResult PlayEmf(qx::CDeviceContext& dc, std::span<const std::uint8_t> emf, const QRect& target,
                   const PlayWork& work = {});

// Plays a standard WMF in the anisotropic mapping of the given window and viewport; the
// metafile's own window records replace that window, the viewport stays.
PlayResult PlayWmf(qx::CDeviceContext& dc, std::span<const std::uint8_t> wmf, QPoint windowOrg,
                   QSize windowExt, QPoint viewportOrg, QSize viewportExt, const PlayWork& work = {});

} // namespace qx::readers
