#include "export/raster/PNGExport.h"

#include "export/DeflateStream.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <new>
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

// Compressed image data is handed to the file in chunks of about this size.
constexpr std::size_t kIdatBytes = std::size_t{1} << 20;

// The image data of a palette page, compressed ahead of the file. Palette rows are stored
// unfiltered (filter type 0 before each row), as libpng itself stores them, so their deflate
// stream can be made by the writer's own compressor, which runs on every core the process may
// use instead of one.
struct PaletteData {
    DeflateStream deflate;
    std::vector<png_byte> row;
    std::vector<png_byte> out;
    DeflateStream::Sink sink;
    bool ok = true;
};

// Everything that lives across the jump is plain data owned by the caller, so leaving this
// frame by longjmp skips no destructor. With data, the rows of a palette page are compressed by
// it and written as IDAT chunks here.
bool WritePng(std::FILE* file, const qx::PackedDib& page, BYTE* rowBuffer, const png_color* palette,
              PaletteData* data)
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
    if (data) {
        const std::size_t rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
        for (png_uint_32 y = 0; y < height && data->ok; ++y) {
            std::copy_n(page.ScanLineFromTop(int(y)), rowBytes, data->row.begin() + 1);
            data->ok = data->deflate.Write(data->row.data(), data->row.size(), data->sink) && data->ok;
            if (data->out.size() >= kIdatBytes) {
                png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data->out.data(),
                                data->out.size());
                data->out.clear();
            }
        }
        if (data->ok)
            data->ok = data->deflate.Finish(data->sink) && data->ok;
        if (!data->ok) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data->out.data(), data->out.size());
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        png_destroy_write_struct(&png, &info);
        return true;
    }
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
    std::unique_ptr<PaletteData> data;
    if (page.BitCount() != 24) {
        try {
            data = std::make_unique<PaletteData>();
            data->row.assign((std::size_t(page.Width()) * std::size_t(page.BitCount()) + 7) / 8 + 1, 0);
            data->out.reserve(kIdatBytes + DeflateStream::kPieceBytes);
        } catch (const std::bad_alloc&) {
            Output().Discard();
            return E_OUTOFMEMORY;
        }
        PaletteData* d = data.get();
        d->sink = [d](const std::uint8_t* bytes, std::size_t size) {
            try {
                d->out.insert(d->out.end(), bytes, bytes + size);
            } catch (const std::bad_alloc&) {
                d->ok = false;
            }
        };
        d->deflate.Begin();
    }
    if (!WritePng(Output().Stream(), page, row.data(), palette.data(), data.get())) {
        Output().Discard();
        return E_FAIL;
    }
    return Output().Commit();
}
