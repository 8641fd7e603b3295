// JPEG files (file type 5): the camera data of the Exif block become page properties, the image
// is decoded into one packed DIB placed at its physical size. The entry points are declared with
// the reader contract in readers/ReaderEntryPoints.h; this header adds the decoding over bytes for
// tests and the fuzz target.
#pragma once

#include "model/ReadFailure.h"
#include "readers/ReaderEntryPoints.h"
#include "platform/Types.h"

#include <cstdint>
#include <span>

class CParserInterface;

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

// The resolution of a file that says nothing usable about it.
constexpr int kJpegDefaultDpi = 72;

// Reads a whole JPEG file held in memory into the sink: the Exif note and page properties of
// page 0 when the file has an Exif block, then one bitmap (8-bit grey with a grey table, or
// 24-bit colour), the page description "JPEG" and EndDocument. The resolution used is stored in
// xDpi and yDpi once the frame header has been read. Answers 0; E_FAIL for a file that does not
// start with a JPEG marker, whose first segment claims more than the file holds, whose frame
// has no size, or when the decoder gave up (its message is shown with the title "JPEG Error");
// E_OUTOFMEMORY when the picture would pass the page bound or the budget (nothing reaches the
// sink's page then, and no decoder memory is taken for it). reason, when given, says why the
// picture was refused, or that its compressed data ended early (the picture is kept then).
// Camera data becomes page 0's properties under the document note exifNote.
HRESULT ReadJpegImage(CParserInterface& sink, std::span<const std::uint8_t> file, int& xDpi, int& yDpi,
                      qx::model::CMemoryBudget* budget = nullptr, qx::model::READFAILURE* reason = nullptr,
                      const QString& exifNote = {});

} // namespace qx::readers
