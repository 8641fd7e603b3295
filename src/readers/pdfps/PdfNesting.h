// How deep a PDF nests its graphics states. Every `q` the rasteriser meets copies the whole
// state, clip paths included, so a few kilobytes of `q` operators thousands deep cost gigabytes;
// the reader measures the nesting before it hands the file over and refuses past a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::readers {

// The deepest a page may nest its graphics states; files drawn by real programs stay far below.
constexpr int kMaxPdfNesting = 256;

// The deepest `q` nesting of any stream of the file (Flate streams inflated, at most
// `maxInflated` bytes of each), stopping early once the depth passes `stopAt`. Image streams
// are not read. Strings, comments and inline images do not count.
int PdfNestingDepth(std::span<const std::uint8_t> file, int stopAt = kMaxPdfNesting,
                    std::size_t maxInflated = std::size_t{64} << 20);

} // namespace qx::readers
