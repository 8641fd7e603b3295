// JPEG 2000 decoding into packed DIBs and encoding of 24-bit DIBs into codestreams, for the image
// plug-in and its fuzz target.
#pragma once

#include "platform/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::jpeg2000 {

enum class Jpeg2000Kind { None, Jp2, Codestream };

// A JP2 file starts with its signature box, a bare codestream with SOC and SIZ (FF 4F FF 51).
Jpeg2000Kind DetectJpeg2000(std::span<const std::uint8_t> start);

// The resolution a JP2 file's header names, in dots per inch: its display resolution box, else
// its capture box. false (and nothing changed) when it names none that can be used.
bool ReadJp2Resolution(std::span<const std::uint8_t> file, std::int32_t& xDpi, std::int32_t& yDpi);

enum class Jpeg2000Failure { None, Truncated, OverBound, OverWork, Unsupported };

struct Jpeg2000Image {
    // Null when nothing could be decoded.
    qx::PackedDib dib;
    // Why the picture is missing; Truncated also when a picture came back cut.
    Jpeg2000Failure failure = Jpeg2000Failure::None;
};

// Decodes a JP2 file or a codestream: one component (and grey with alpha) into an 8-bit grey
// DIB, three or more into a 24-bit one; alpha composited on white, samples of other precisions
// shifted to 8 bits, subsampled components repeated over their pixels. An image whose DIB would
// take more than maxDibBytes is refused before anything is decoded; the decoder's own sample
// buffers (32 bits a sample) may take four times as much. An image whose components declare
// more than maxSamples samples together (0: no limit; never fewer than a sheet of A3 at 300 dpi in
// colour), or tiles whose set-up passes maxSamples, is refused as well (OverWork): the decoder
// transforms every declared sample, however few bytes of code the file holds for them.
Jpeg2000Image DecodeJpeg2000(std::span<const std::uint8_t> file, std::uint64_t maxDibBytes,
                             std::uint64_t maxSamples = 0);

// Writes a bottom-up or top-down 24-bit BI_RGB DIB as a JPEG 2000 codestream: rate 0 lossless
// (reversible wavelet), rate r > 0 a compression ratio of r:1, in one quality layer. Large
// pictures are coded in tiles, one tile in memory at a time. false when the DIB's layout does not
// hold or the file could not be written.
bool EncodeJpeg2000(const char* path, const qx::PackedDib& dib, int rate);

} // namespace qx::jpeg2000
