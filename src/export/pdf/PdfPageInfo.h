// What the PDF writers keep of each page until the document ends: the page's object numbers and
// the raster images and fill patterns it drew, written as objects when the page closes.
#pragma once

#include <cstdint>
#include <vector>

// One image of a page: its own copy of the packed DIB.
struct PDFIMAGEINFO {
    // The picture; for a 1-bit picture coded when it arrived, a 1 x 1 DIB that only carries its
    // palette, the picture itself being `coded`.
    std::vector<std::uint8_t> dib;
    // The stream of a 1-bit picture, coded when the picture arrived (Group 4 when codedG4, else
    // deflated rows), so a page of large scans does not keep a raw copy of each until it ends.
    std::vector<std::uint8_t> coded;
    std::int32_t codedG4 = 0;
    std::int32_t codedWidth = 0;
    std::int32_t codedHeight = 0;
    // A stencil (the image of a fill pattern): its 0 bits are painted in the fill colour.
    std::int32_t mask = 0;
    std::int32_t objectNumber = 0;
    // Pure white pixels stay unpainted.
    std::int32_t whiteKey = 0;
};

// One raster fill pattern of a page.
struct PDFPATTERNINFO {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Index of the pattern's stencil in the page's image table.
    std::int32_t imageIndex = 0;
};

struct PDFPAGEINFO {
    std::int32_t pageObject = 0;
    std::vector<PDFIMAGEINFO> images;
    std::vector<PDFPATTERNINFO> patterns;
};
