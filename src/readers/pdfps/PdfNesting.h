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

// What a PDF asks of the rasteriser beyond its own size, measured before it is handed over.
struct PDFCOST {
    // The deepest `q` nesting, as PdfNestingDepth gives it.
    int nesting = 0;
    // Bytes the streams that are not pictures (content, forms, fonts) expand to, counted until
    // they pass the limit the scan was given.
    std::uint64_t expandedBytes = 0;
    // Pixels the file's pictures declare, all of them together: the rasteriser decodes every
    // declared pixel of a picture it draws, however few bytes of data the picture has.
    std::uint64_t imagePixels = 0;
};

// Scans every stream of the file once: nesting as above, the expansion of streams that are not
// pictures (at most `maxExpanded` bytes are inflated, all streams together) and the pixels the
// pictures declare.
PDFCOST ScanPdfCost(std::span<const std::uint8_t> file, std::uint64_t maxExpanded,
                    int stopAt = kMaxPdfNesting);

} // namespace qx::readers
