#include "export/raster/PNGExport.h"

#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

// The library's own limit on each side; the default limit of a million pixels is lifted to it.
constexpr std::int64_t kPngMaxSide = 0x7FFFFFFF;

void ShowPngMessage(png_const_charp message)
{
    qx::ShowMessage(qx::AnsiToUnicode(message ? message : ""), QStringLiteral("PNG Error"),
                    qx::PromptIcon::Error);
}

// libpng cannot go on after an error: the handler must leave by the jump the writer set up.
[[noreturn]] void PngErrorHandler(png_structp png, png_const_charp message)
{
    ShowPngMessage(message);
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp message)
{
    ShowPngMessage(message);
}

// Everything that lives across the jump is plain data owned by the caller, so leaving this
// frame by longjmp skips no destructor.
bool WritePng(std::FILE* file, const qx::PackedDib& page, BYTE* rowBuffer, const png_color* palette)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler, PngWarningHandler);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, png_uint_32(kPngMaxSide), png_uint_32(kPngMaxSide));
    const int bits = page.BitCount();
    const png_uint_32 width = png_uint_32(page.Width()), height = png_uint_32(page.RowCount());
    png_set_IHDR(png, info, width, height, bits == 24 ? 8 : bits,
                 bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (bits != 24)
        png_set_PLTE(png, info, palette, 1 << bits);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        const BYTE* row = page.ScanLineFromTop(int(y));
        if (bits == 24) {
            for (png_uint_32 x = 0; x < width; ++x) {
                rowBuffer[3 * x] = row[3 * x + 2];
                rowBuffer[3 * x + 1] = row[3 * x + 1];
                rowBuffer[3 * x + 2] = row[3 * x];
            }
            row = rowBuffer;
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

CPNGExport::CPNGExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
}

bool CPNGExport::PageFitsFormat(std::int64_t width, std::int64_t height, int) const
{
    return width <= kPngMaxSide && height <= kPngMaxSide;
}

HRESULT CPNGExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    const int bits = RasterBitsSetting();
    return BeginRasterFile(path, pageCount, x0, y0, x1, y1, {bits, bits, true, false});
}

HRESULT CPNGExport::End()
{
    qx::PackedDib page;
    if (const HRESULT hr = TakePage(page); FAILED(hr))
        return hr;
    std::vector<png_color> palette(std::size_t(page.PaletteEntries()));
    for (int i = 0; i < page.PaletteEntries(); ++i) {
        const DWORD quad = page.PaletteEntry(i);
        palette[std::size_t(i)] = {png_byte(quad >> 16), png_byte(quad >> 8), png_byte(quad)};
    }
    std::vector<BYTE> row(page.BitCount() == 24 ? 3 * std::size_t(page.Width()) : 0);
    if (!WritePng(Output().Stream(), page, row.data(), palette.data())) {
        Output().Discard();
        return E_FAIL;
    }
    return Output().Commit();
}
