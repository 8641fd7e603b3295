// Windows bitmap files (file type 6). The entry points are declared with the reader contract in
// readers/ReaderEntryPoints.h; this header adds the decoder itself for tests and the fuzz target.
#pragma once

#include "readers/ReaderEntryPoints.h"
#include "platform/PackedDib.h"

#include <cstdint>
#include <span>

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

// Decodes a whole BMP file (file header included) into a bottom-up packed DIB with a 40-byte
// header: headers of 40, 52, 56, 108 and 124 bytes, top-down rows, BI_BITFIELDS (turned into
// plain 24- or 32-bit pixels) and the file's pixel offset are honoured; RLE4 and RLE8 are
// expanded into an 8-bit DIB with the file's colours. Null for anything that cannot be read
// safely, among them a file that holds fewer pixels than its header claims; reason (when given)
// then says which check refused it, and is cleared otherwise. A budget, when given, is asked
// before the picture is allocated (null when it refuses).
qx::PackedDib DecodeBmp(std::span<const std::uint8_t> file, qx::model::CMemoryBudget* budget = nullptr,
                        qx::model::READFAILURE* reason = nullptr);

// The placement resolution of a pixels-per-metre value: rounded dpi, 72 when none is given.
int BmpDpiFromPelsPerMeter(std::int32_t pelsPerMeter);

} // namespace qx::readers
