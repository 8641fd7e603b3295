// Playback of Windows metafiles onto a device context: an enhanced metafile (EMF) mapped from its
// frame onto a target rectangle, or a standard metafile (WMF, the part behind a placeable header)
// under a window and viewport set by the caller. The records of drawing programs are played
// (objects, mapping, paths, clipping, shapes, text, bitmaps); unknown records are skipped by their
// size. A record that does not hold what it claims ends the playback; what was drawn stays.
#pragma once

#include <QRect>

#include <cstdint>
#include <span>

namespace qx {
class CDeviceContext;
}

namespace qx::readers {

// Deepest nesting of saved device-context states a metafile may build up.
constexpr int kMetafileSaveDepth = 1024;

// Plays an EMF (header record first) so that its frame fills `target`. False when the playback
// stopped at a bad record (or the data is not an EMF); the picture drawn so far stays.
bool PlayEmf(qx::CDeviceContext& dc, std::span<const std::uint8_t> emf, const QRect& target);

// Plays a standard WMF in the anisotropic mapping of the given window and viewport; the
// metafile's own window records replace that window, the viewport stays. False as above.
bool PlayWmf(qx::CDeviceContext& dc, std::span<const std::uint8_t> wmf, QPoint windowOrg, QSize windowExt,
             QPoint viewportOrg, QSize viewportExt);

} // namespace qx::readers
