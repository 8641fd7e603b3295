// What the output devices take from the user's settings: format switches, raster resolution and
// depth, compression choices and the memory one page may use. The caller fills it once from the
// settings and hands it to the device it makes, so that no device reads a setting of its own
// while it writes. The defaults are the settings' own.
#pragma once

#include <QString>

#include <cstdint>

class CSettings;

namespace qx::exporter {

struct ExporterSettings {
    // Lengths in millimetres (DXF, DWF); 0: inches.
    int metric = 1;
    // DXF: Release 12 instead of DXF 2000; white pens left out; texts as MTEXT.
    int acadR12 = 0;
    int acadIgnoreWhite = 0;
    int dxfMText = 1;
    // HP-GL/2 with encoded polylines.
    int hpglEncoded = 1;
    // Raster outputs: pixels per inch and bits per pixel (1, 4, 8 or 24).
    int rasterDpi = 200;
    int rasterBitsPerPixel = 8;
    // Images with a transparent colour are drawn so that it stays transparent.
    int transparentRasterExport = 0;
    // Black and white swap in monochrome raster outputs.
    int invertRaster = 0;
    // TIFF: the compression numbers of monochrome and colour pages; Intel byte order.
    int tiffMonoCompression = 4;
    int tiffColorCompression = 5;
    int intelTiff = 0;
    int jpegQuality = 75;
    // JPEG 2000 compression rate.
    int jpeg2000Level = 20;
    int svgCompression = 0;
    int dwfCompression = 1;
    // PDF: Group 4 for monochrome images, compressed streams, transparency, PDF/A.
    int pdfG4Enable = 0;
    int pdfCompression = 1;
    int pdfTransparency = 1;
    int pdfStandard = 1;
    // The program that encrypts a PDF; empty: the one beside this program.
    QString pdfEncrypterPath;
    // Bytes one page raster may take (the document limit); 0: only the allocation refuses.
    std::int64_t pageMemoryBudget = 0;

    static ExporterSettings FromSettings(const CSettings& settings);
};

} // namespace qx::exporter
