// PCL raster graphics inside an HP-GL/2 plot: the PackBits row coder (PCL compression method 2)
// and the block that carries one picture between the switch to PCL and back.
#pragma once

#include "platform/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::exporter {

// PackBits of one row into out (room for 2 x length bytes always suffices); the bytes written.
std::size_t CompressPackBits(std::uint8_t* out, std::size_t capacity, const std::uint8_t* row,
                             std::size_t length);

// The raster block of a picture already turned as the page wants it: PCL entered at the pen
// position, the picture's size, its destination size in decipoints (first, second as given),
// its colours, the rows top first (method 2 when that is shorter, else method 0), and the way
// back to HP-GL/2; a 4-bit picture goes out as 8 bits an index. Empty for a depth other than 1,
// 4, 8 or 24 bits.
std::string PclRasterBlock(const PackedDib& picture, int destinationFirst, int destinationSecond);

} // namespace qx::exporter
