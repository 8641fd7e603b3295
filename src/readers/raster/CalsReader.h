// CALS Type 1 raster files (file type 3): a 2048-byte text header of sixteen 128-byte records,
// then one bilevel page coded as Group 4, most significant bit first. The entry points are
// declared with the reader contract in readers/ReaderEntryPoints.h; this header adds the pieces
// that tests and the fuzz target use directly.
#pragma once

#include "readers/ReaderEntryPoints.h"
#include "platform/Types.h"

#include <cstddef>
#include <span>

class CParserInterface;
class QIODevice;

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

constexpr int kCalsHeaderSize = 2048;
constexpr int kCalsRecordSize = 128;
// The resolution of a header without a usable "rdensty:" record: the usual CALS scan density.
constexpr int kCalsDefaultDensity = 200;
// The largest page whose bitmap is made, in bytes of rows. A 60-inch roll scanned at 600 dpi
// and 100 inches long takes about 270 MB; a 2 KB header asking for many gigabytes is refused
// instead of being zero-filled into memory.
constexpr std::size_t kCalsMaxPageBytes = std::size_t{1} << 31;

// What the header says; 0 for what it does not say.
struct CalsHeader {
    int rasterType = 0;
    int width = 0;   // pixels per row
    int height = 0;  // rows
    int density = 0; // dots per inch in both directions
    int orientation = 0;
};

// Reads the keyword records of a header. Fewer than 2048 bytes: nothing is examined. A
// "rpelcnt:" record without a comma ends the scan there. Numbers too large for an int saturate.
CalsHeader ScanCalsHeader(std::span<const BYTE> header);
// A header is CALS when it names raster type 1 or gives a pixel or row count.
bool IsCalsHeader(const CalsHeader& header);

// Reads the page of a CALS file open at its start into the sink: one 1-bit bitmap sized at the
// header's resolution, the page description "CCITT-G4", then EndDocument. Rows the coded data do
// not reach stay white. The resolution used is stored in xResolution and yResolution. Answers 0,
// E_FAIL for a header that is not CALS or gives no usable size, E_OUTOFMEMORY when the bitmap
// cannot be had or would exceed kCalsMaxPageBytes (nothing reaches the sink then).
// A budget, when given, is asked before the bitmap is allocated (E_OUTOFMEMORY when it refuses).
// A header with nothing behind it: E_FAIL. reason, when given, says why a page was refused or
// came out short (cleared when nothing failed).
HRESULT ReadCalsImage(CParserInterface& sink, QIODevice& file, int& xResolution, int& yResolution,
                      qx::model::CMemoryBudget* budget = nullptr, qx::model::READFAILURE* reason = nullptr);

} // namespace qx::readers
