// The raster kit's back ends, one per format. Each decodes from the file's bytes (KitFile.bytes)
// so that tests and fuzz targets can call loadPage directly.
#pragma once

#include "readers/raster/RasterKit.h"

namespace qx::readers {

extern const KitBackEnd kPngBackEnd;    // PNG through libpng: one page
extern const KitBackEnd kGifBackEnd;    // GIF through giflib: frame n composed over the earlier ones
extern const KitBackEnd kPcxBackEnd;    // ZSoft PCX: one page
extern const KitBackEnd kDcxBackEnd;    // DCX: a table of PCX pages
extern const KitBackEnd kTargaBackEnd;  // Targa: one page
extern const KitBackEnd kIconBackEnd;   // Windows icon: one page per image
extern const KitBackEnd kSffBackEnd;    // Structured Fax Format: Modified Huffman pages
extern const KitBackEnd kEdmicsBackEnd; // EDMICS: tiled Group 4 pages

// The PCX decoder over one PCX image (a DCX page, or a whole PCX file). Accepts 1, 2, 4 and 8
// bits per plane with 1 to 4 planes where the combination makes a picture.
KitPage DecodePcxImage(std::span<const std::uint8_t> image, const KitLoadOptions& options);

// The PNG signature check the probe uses: the bytes present (1 to 8) match the signature.
bool MatchesPngSignature(std::span<const std::uint8_t> bytes);

} // namespace qx::readers
