// New packed DIBs made from one: mirrored left to right, flipped upside down, or rotated by any
// angle (optionally scaled in the same pass) with nearest-pixel sampling. The input is never
// changed; a null result means the input was not a plain bottom-up DIB these work on (header of
// 40 bytes, uncompressed) or memory ran out.
//
// Pixels that fall outside the source take the fill byte: 1 bit, set when the fill is not 0;
// 4 bits, its low nibble; 8 bits, the byte; 16 and 24 bits, every byte; 32 bits, the first three
// bytes with the fourth 0.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <cstddef>

namespace qx::model {

PackedDib MirrorDib(const PackedDib& dib);
PackedDib FlipDib(const PackedDib& dib);
// width x height is the result; the centre of rotation sits at the centre of centreWidth x
// centreHeight in the result (callers pass the rotated bounding box for all four).
PackedDib RotateDib(const PackedDib& dib, double angle, int width, int height, int centreWidth,
                    int centreHeight, BYTE fill);
PackedDib RotatePackedDib(const PackedDib& dib, double angle, int width, int height, int centreWidth,
                          int centreHeight, BYTE fill);
// The rotation on a header and pixel rows that may lie apart; bitsSize bounds the rows. Also
// takes 32-bit BI_BITFIELDS images (the result is plain BI_RGB).
PackedDib RotateDibBits(const BYTE* header, const BYTE* bits, std::size_t bitsSize, double angle, int width,
                        int height, int centreWidth, int centreHeight, BYTE fill);
// The picture turned pixel for pixel by a quarter turn clockwise (quarters 1: its left column,
// read upwards, becomes the top row; the result is height x width) or a half turn (quarters 2: its
// bottom row, reversed, becomes the top row), on a header and rows that may lie apart. Unlike a
// turn by angle, no row or column is lost or doubled at any size. Other quarters give null.
PackedDib TurnDibBits(const BYTE* header, const BYTE* bits, std::size_t bitsSize, int quarters);
// Rotation and scaling in one pass: extentWidth x extentHeight is the unscaled rotated box,
// width x height the result, scaleX and scaleY the factors.
PackedDib RotateScaleDib(const PackedDib& dib, double angle, int width, int height, int extentWidth,
                         int extentHeight, double scaleX, double scaleY, BYTE fill);

} // namespace qx::model
