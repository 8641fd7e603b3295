/*
 * Builds test input files in memory from escape sequences, coded pages and the JPEG library's
 * output. The plot builders pass their command text through Esc and append raster bytes after it,
 * so raw data are not searched for '~'. The CalsFile that takes a page size draws and codes the
 * page, then leaves the header to the other one.
 */
#include "support/ReaderFiles.h"

#include "codec/CCITTG4Compressor.h"
#include "readers/raster/CalsReader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace qx::test {

QByteArray JpegFile(int width, int height, int components, int sample)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
    JSAMPROW rows[1] = {row.data()};
    // jpeg_write_scanlines advances next_scanline, which ends the loop and shifts the gradient by
    // 5 a row. The cast wraps values modulo 256: index 40 of row 0 is 280 and becomes 24.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>(sample >= 0 ? sample : i * 7 + cinfo.next_scanline * 5);
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // outSize is final only after jpeg_finish_compress. The library allocated the buffer, so it is
    // copied here and then freed.
    QByteArray file(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return file;
}

QByteArray Esc(const char* text)
{
    QByteArray out(text);
    out.replace('~', '\x1b');
    return out;
}

QByteArray CalsFile(const char* counts, const QByteArray& code)
{
    QByteArray file(qx::readers::kCalsHeaderSize, ' ');
    const QByteArray records[] = {"rtype: 1", QByteArray("rpelcnt: ") + counts, "rdensty: 200"};
    // Each record replaces as many blanks at the start of its own slot, so the header keeps its
    // size and the code starts right after it.
    for (int i = 0; i < 3; ++i)
        file.replace(i * qx::readers::kCalsRecordSize, records[i].size(), records[i]);
    return file + code;
}

QByteArray CalsFile(const char* counts, int width, int height, int codeBytes)
{
    if (width <= 0 || height <= 0)
        return CalsFile(counts, QByteArray());
    const int stride = width / 8;
    std::vector<BYTE> rows(std::size_t(stride) * std::size_t(height), 0);
    // On a 64 x 32 page the stride is 8: rows 0 to 3 set byte 0, row 4 byte 1 and row 31 byte 31 *
    // 8 / 32 = 7, the last of the row.
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y) * std::size_t(stride) + std::size_t(y * stride / height)] = 0xFF;
    const std::vector<BYTE> code = qx::g4::EncodeG4(rows.data(), stride, width, height);
    const qsizetype keep = codeBytes < 0 ? qsizetype(code.size()) : qsizetype(codeBytes);
    return CalsFile(counts, QByteArray(reinterpret_cast<const char*>(code.data()),
                                       std::min(keep, qsizetype(code.size()))));
}

QByteArray PlotWithRaster()
{
    QByteArray plot = Esc("IN;SP1;PU0,0;PD2000,1000;PU;~%1A~*t300R~*r16S~*r1A");
    for (int row = 0; row < 8; ++row)
        plot += Esc("~*b2W") + QByteArray("\xAA\x55", 2);
    return plot + Esc("~*rB~%0BSP1;PA0,0;PD100,0;PU;");
}

QByteArray RunLengthRaster(int rows)
{
    // The 256 pairs are the 512 bytes announced by *b512W and expand to 32,768 bytes, the 262,144
    // pixels of *r262144S; these numbers have to change together.
    QByteArray row;
    for (int i = 0; i < 256; ++i)
        row += QByteArray("\x81\xff", 2); // 128 repeats of 0xFF
    QByteArray raster = Esc("~*r262144S~*r1A~*b2M");
    for (int r = 0; r < rows; ++r)
        raster += Esc("~*b512W") + row;
    return raster + Esc("~*rC");
}

} // namespace qx::test
