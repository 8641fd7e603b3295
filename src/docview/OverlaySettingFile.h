// The overlay settings file beside an overlay file (plan.plt.qco for plan.plt): 68 bytes,
// little-endian, holding the offset, scale, "use original offsets" and colour the add dialog
// offers the next time that file is chosen.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qx::docview {

struct OVERLAYSETTING {
    static constexpr int kSize = 68;
    static constexpr int kSignatureSize = 30;
    static constexpr std::uint32_t kVersion = 2;

    std::uint32_t version = kVersion;
    // In the unit the dialog showed them: no unit is recorded.
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1.0;
    std::int32_t useOriginal = 0;
    // A COLORREF, or -1 when the overlay keeps its own colours.
    std::int32_t color = -1;
};

// The settings file's name: the overlay's full path with ".qco" appended.
QString OverlaySettingPath(const QString& overlayPath);

QByteArray EncodeOverlaySetting(const OVERLAYSETTING& setting);
// False for anything but a record of ours: short, another signature, or an offset or scale that
// is no finite number (or a scale not above 0).
bool DecodeOverlaySetting(const QByteArray& bytes, OVERLAYSETTING& setting);

// Reads the settings of an overlay file; false, with `setting` untouched, when there is no usable
// settings file. Only a regular file is opened: a FIFO of that name must not block the dialog.
bool ReadOverlaySetting(const QString& overlayPath, OVERLAYSETTING& setting);
// Replaces the settings file as a whole; false, with the old file kept, when it cannot be written.
bool WriteOverlaySetting(const QString& overlayPath, const OVERLAYSETTING& setting);

} // namespace qx::docview
