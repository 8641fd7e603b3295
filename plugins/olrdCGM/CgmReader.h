// The CGM reader of the olrdCGM plug-in: binary metafiles (versions 1 to 4) drawn into a
// CParserInterface sink in its units (1016 per inch). Only the first picture is drawn; the host
// counts one page.
#pragma once

#include "model/ParserInterface.h"
#include "readers/raster/CalsReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::cgm {

// True when the bytes start with a BEGIN METAFILE element of the binary encoding. The clear-text
// encoding ("BEGMF") and anything else is refused.
bool IsBinaryCgm(std::span<const std::uint8_t> head);

struct CgmReadLimits {
    // Largest cell array bitmap, in bytes of its DIB: the bound of a raster page.
    std::uint64_t maxBitmapBytes = qx::readers::kCalsMaxPageBytes;
};

// Draws the first picture. S_OK when the file was read (elements it could not read are skipped);
// kReadTruncated when an element runs past the end or END METAFILE is missing, kReadOverBound when
// a cell array was larger than the bound (the rest is drawn all the same); E_FAIL for a file that
// is not a binary CGM; a sink's failure (E_OUTOFMEMORY) ends the read and is returned.
HRESULT ReadCgm(std::span<const std::uint8_t> file, CParserInterface& sink, const CgmReadLimits& limits = {});

} // namespace qx::cgm
