/*
 * Writes one page raster as an RGB JPEG through libjpeg. Begin asks for a raster at the chosen
 * depth, then End takes it, turns each row into RGB triples in a single reused buffer and lets the
 * library write straight to the output's stream. A library error shows its message and jumps back
 * into the writer, which returns false so that End discards the output instead of committing it.
 */
#include "export/raster/JPEGExport.h"

#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <cstdio>
// jpeglib.h needs the stdio declarations first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace {

struct JpegErrorManager {
    // Must stay the first member: the error exit casts the library's pointer to it back to this
    // struct to reach the jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg cannot go on after an error: leave by the jump the writer set up.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    qx::ShowMessage(qx::AnsiToUnicode(message), QStringLiteral("JPEG Error"), qx::PromptIcon::Error);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// One page row as red, green, blue.
void RowToRgb(const qx::PackedDib& page, int y, BYTE* rgb)
{
    const BYTE* row = page.ScanLineFromTop(y);
    const int width = page.Width();
    const int bits = page.BitCount();
    for (int x = 0; x < width; ++x) {
        // 24-bit pixels are stored blue first, so bytes 0 and 2 trade places; lower depths go
        // through the palette.
        if (bits == 24) {
            rgb[3 * x] = row[3 * x + 2];
            rgb[3 * x + 1] = row[3 * x + 1];
            rgb[3 * x + 2] = row[3 * x];
            continue;
        }
        int index = 0;
        // Packed pixels start at the high bits: at 4 bits, x = 3 is the low nibble of byte 1; at 1
        // bit, x = 10 is bit 5 of byte 1.
        if (bits == 8)
            index = row[x];
        else if (bits == 4)
            index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        const DWORD quad = page.PaletteEntry(index);
        rgb[3 * x] = BYTE(quad >> 16);
        rgb[3 * x + 1] = BYTE(quad >> 8);
        rgb[3 * x + 2] = BYTE(quad);
    }
}

// Everything that lives across the jump is plain data owned by the caller, so leaving this
// frame by longjmp skips no destructor.
bool WriteJpeg(std::FILE* file, const qx::PackedDib& page, BYTE* rgb, int dpi, int quality)
{
    jpeg_compress_struct cinfo = {};
    JpegErrorManager error = {};
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    // Set before the first library call that can fail; setjmp returns 0 now and 1 after an error,
    // when cinfo's memory is still to be freed.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(page.Width());
    cinfo.image_height = JDIMENSION(page.RowCount());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first; it also resets density and quality, so those
    // follow.
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(dpi);
    cinfo.Y_density = UINT16(dpi);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[1] = {rgb};
    for (int y = 0; y < page.RowCount(); ++y) {
        RowToRgb(page, y, rgb);
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

CJPEGExport::CJPEGExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
}

bool CJPEGExport::PageFitsFormat(std::int64_t width, std::int64_t height, int) const
{
    return width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION && m_nUnitsPerInch >= 0 &&
           m_nUnitsPerInch <= 0xFFFF;
}

HRESULT CJPEGExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    const int bits = RasterBitsSetting();
    return BeginRasterFile(path, pageCount, x0, y0, x1, y1, {bits == 8 ? 24 : bits, bits, true, false});
}

HRESULT CJPEGExport::End()
{
    qx::PackedDib page;
    if (const HRESULT hr = TakePage(page); FAILED(hr))
        return hr;
    std::vector<BYTE> rgb(3 * std::size_t(page.Width()));
    const int quality = std::clamp(ExportSettings().jpegQuality, 0, 100);
    if (!WriteJpeg(Output().Stream(), page, rgb.data(), m_nUnitsPerInch, quality)) {
        Output().Discard();
        return E_FAIL;
    }
    return Output().Commit();
}
