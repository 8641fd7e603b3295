// Writes the bilevel Group 4 TIFF sheets the benchmarks read: one strip, min-is-white, the
// caller drawing each row's ink bits (most significant bit first) into a zeroed row.
#pragma once

#include <QFile>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qx::bench {

template <typename DrawRow>
bool WriteGroup4Tiff(const QString& path, std::uint32_t width, std::uint32_t height, double dpi,
                     DrawRow drawRow)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<unsigned char> row((width + 7) / 8);
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        drawRow(y, row.data());
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace qx::bench
