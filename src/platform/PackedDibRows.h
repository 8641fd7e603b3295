// A packed DIB made from rows the caller has at hand, for pictures whose every row is written
// anyway (a rasterised page): each byte of the block is written once, instead of cleared first
// and written again.
#pragma once

#include "platform/PackedDib.h"

#include <functional>

namespace qx {

// The DIB PackedDib::Create(width, height, bitCount, clrUsed) makes, its rows given by `row`
// (y from the top, into a row of DibStride(width, bitCount) bytes whose padding is zero). Null
// where Create gives null.
PackedDib CreateDibFromRows(int width, int height, int bitCount, DWORD clrUsed,
                            const std::function<void(int, BYTE*)>& row);

} // namespace qx
