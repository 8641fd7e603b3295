#include "export/raster/PNGExport.h"

#include "export/DeflateStream.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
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

// Compressed image data is handed to the file in chunks of this size, the last one shorter. The
// compressor hands its pieces over as they finish on their threads, so chunks cut at what had
// arrived would make the same page a different file from one run to the next.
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

// Runs one step of libpng: false when the library reported an error and left by the jump set
// here. Steps are taken while the page's rows are read, so the jump must not leave the reader's
// frames (they own memory); the step itself holds only plain data.
template <class Step> bool PngStep(png_structp png, const Step& step)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

// The page as the file stores it: its size and depth, its colour table, and its rows top row
// first (DibStride(width, bits) bytes each, as the device reads them) handed to take.
struct PngPage {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bits = 8;
    const png_color* palette = nullptr;
    std::function<bool(const std::function<bool(int, BYTE*)>& take)> rows;
};

// With data, the rows of a palette page are compressed by it and written as IDAT chunks here;
// rowBuffer takes a 24-bit row turned to the file's order of red, green and blue.
bool WritePng(std::FILE* file, const PngPage& page, BYTE* rowBuffer, PaletteData* data)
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
    const int bits = page.bits;
    const png_uint_32 width = page.width;
    const bool started = PngStep(png, [&] {
        png_init_io(png, file);
        png_set_user_limits(png, png_uint_32(kPngMaxSide), png_uint_32(kPngMaxSide));
        png_set_IHDR(png, info, width, page.height, bits == 24 ? 8 : bits,
                     bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (bits != 24)
            png_set_PLTE(png, info, page.palette, 1 << bits);
        png_write_info(png, info);
    });
    if (!started) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    bool written = true;
    if (data) {
        const std::size_t rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
        // Writes the whole chunks held; at the end, the rest as the last one.
        const auto writeChunks = [&](bool last) {
            std::size_t done = 0;
            const std::size_t size = data->out.size();
            const bool ok = PngStep(png, [&] {
                while (done < size && (last || size - done >= kIdatBytes)) {
                    const std::size_t length = std::min(kIdatBytes, size - done);
                    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data->out.data() + done,
                                    length);
                    done += length;
                }
            });
            data->out.erase(data->out.begin(), data->out.begin() + std::ptrdiff_t(done));
            return ok;
        };
        written = page.rows([&](int, BYTE* row) {
            std::copy_n(row, rowBytes, data->row.begin() + 1);
            data->ok = data->deflate.Write(data->row.data(), data->row.size(), data->sink) && data->ok;
            if (data->ok && data->out.size() >= kIdatBytes)
                data->ok = writeChunks(false);
            return data->ok;
        });
        written = written && data->ok && data->deflate.Finish(data->sink) && data->ok && writeChunks(true) &&
                  PngStep(png, [&] {
                      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
                  });
    } else {
        written = page.rows([&](int, BYTE* row) {
            for (png_uint_32 x = 0; x < width; ++x) {
                rowBuffer[3 * x] = row[3 * x + 2];
                rowBuffer[3 * x + 1] = row[3 * x + 1];
                rowBuffer[3 * x + 2] = row[3 * x];
            }
            return PngStep(png, [&] { png_write_row(png, rowBuffer); });
        });
        written = written && PngStep(png, [&] { png_write_end(png, info); });
    }
    png_destroy_write_struct(&png, &info);
    return written;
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
    // The rows go to the file as they are read from the drawing surface, without a copy of the
    // page at its depth.
    if (!Output().IsOpen())
        return E_FAIL;
    if (!HasPage() || FAILED(OutputFailure())) {
        ReleasePage();
        Output().Discard();
        return E_OUTOFMEMORY;
    }
    PngPage page;
    page.width = png_uint_32(GetPageWidth());
    page.height = png_uint_32(GetPageHeight());
    page.bits = GetPageBits();
    const int bits = page.bits;
    page.rows = [this, bits](const std::function<bool(int, BYTE*)>& take) {
        return PageRows(bits, false, take);
    };
    std::vector<png_color> palette(bits == 24 ? 0 : std::size_t{1} << bits);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const DWORD quad = PagePaletteEntry(bits, int(i));
        palette[i] = {png_byte(quad >> 16), png_byte(quad >> 8), png_byte(quad)};
    }
    page.palette = palette.data();
    std::vector<BYTE> row;
    std::unique_ptr<PaletteData> data;
    try {
        if (bits == 24) {
            row.assign(3 * std::size_t(page.width), 0);
        } else {
            data = std::make_unique<PaletteData>();
            data->row.assign((std::size_t(page.width) * std::size_t(bits) + 7) / 8 + 1, 0);
            data->out.reserve(kIdatBytes + DeflateStream::kPieceBytes);
        }
    } catch (const std::bad_alloc&) {
        ReleasePage();
        Output().Discard();
        return E_OUTOFMEMORY;
    }
    if (data) {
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
    const bool written = WritePng(Output().Stream(), page, row.data(), data.get());
    ReleasePage();
    if (!written) {
        Output().Discard();
        return E_FAIL;
    }
    return Output().Commit();
}
