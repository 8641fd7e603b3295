// Whether a PDF or PostScript file ends as its writer finished it: both formats close a complete
// file with a "%%EOF" line. A file cut short loses it, which tells a truncated file from a damaged
// one when the rasteriser gives up on it.
#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace qx::readers {

// "%%EOF" among the last kilobyte of the bytes (when given) or of the file at path.
bool HasEofMarker(const QString& path, std::span<const std::uint8_t> bytes = {});

} // namespace qx::readers
