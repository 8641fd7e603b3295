// PNG pages through libpng. Alpha is laid on white, 16-bit samples become 8 bits, and bilevel,
// grey and palette images keep their depth (2-bit ones widen to 8, which a DIB can hold).
#include "readers/raster/BmpReader.h"
#include "readers/raster/KitBackEnds.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

// Decodes a PNG held in memory into a page bitmap. LoadPngPage reads the header through PngRead,
// picks bitmap depth, palette and libpng transforms from the colour type, then lets libpng write
// either straight into the bitmap's rows or, when alpha must be composed, into a side buffer that
// is blended afterwards. PngRead keeps its position in a PngInput that libpng holds by pointer, so
// that object has to outlive the decoding. The order is fixed: header, transforms, row pointers,
// rows.
struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    // An error callback must not return to libpng. The jump lands at the setjmp point in
    // ReadPngInfo or ReadPngRows, which then answers false.
    png_longjmp(png, 1);
}

// Passing an empty handler keeps libpng from printing warnings to stderr, its default when none is
// given.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // pos never exceeds the size, so the subtraction cannot wrap. png_error does not return, so a
    // request longer than the rest never reaches the copy.
    if (length > in->bytes.size() - in->pos)
        png_error(png, "read past the end");
    std::memcpy(data, in->bytes.data() + in->pos, length);
    in->pos += length;
}

// libpng reports errors by a long jump: the jumps land in these two small functions, whose
// frames hold nothing that needs destroying.
bool ReadPngInfo(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Applies the transforms requested so far, so the png_set_ calls must come before it.
    // png_read_image then runs the interlace passes over the same row pointers.
    png_read_update_info(png, info);
    png_read_image(png, rows);
    return true;
}

struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Also runs on the early returns of LoadPngPage, where png or info may still be null.
    ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

KitPage LoadPngPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    if (page != 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "a PNG file holds one image");
    // The size is tested as well because MatchesPngSignature accepts a shorter prefix.
    if (!MatchesPngSignature(file.bytes) || file.bytes.size() < 8)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "no PNG signature");
    PngHandles h;
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!h.png)
        return KitFailure(kKitOutOfMemory, ReadFailure::OutOfMemory, "no memory for the decoder");
    h.info = png_create_info_struct(h.png);
    if (!h.info)
        return KitFailure(kKitOutOfMemory, ReadFailure::OutOfMemory, "no memory for the decoder");
    PngInput input{file.bytes, 0};
    png_set_read_fn(h.png, &input, PngRead);
    if (!ReadPngInfo(h.png, h.info))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "PNG header cannot be read");

    const png_uint_32 width = png_get_image_width(h.png, h.info);
    const png_uint_32 height = png_get_image_height(h.png, h.info);
    const int depth = png_get_bit_depth(h.png, h.info);
    const int colourType = png_get_color_type(h.png, h.info);
    // The upper limit is what lets both values be cast to int below.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "width or height out of range");
    const bool hasTrns = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;

    int xDpi = 0, yDpi = 0;
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // A pHYs chunk with an unknown unit gives only an aspect ratio, so the resolution then stays
    // 0.
    if (png_get_pHYs(h.png, h.info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        // Clamping first keeps a value above 0x7FFFFFFF from turning negative in the signed cast.
        xDpi = BmpDpiFromPelsPerMeter(static_cast<std::int32_t>(std::min<png_uint_32>(resX, 0x7FFFFFFF)));
        yDpi = BmpDpiFromPelsPerMeter(static_cast<std::int32_t>(std::min<png_uint_32>(resY, 0x7FFFFFFF)));
    }

    // What the DIB holds: indexed (palette or grey levels) or BGR; alpha and transparency keys
    // of RGB and deep grey images are composed on white from a 2- or 4-channel buffer.
    png_set_scale_16(h.png);
    png_set_interlace_handling(h.png);
    int outBits = 24;
    int channels = 3; // samples per pixel delivered by libpng
    int paletteSize = 0;
    struct Rgb {
        BYTE r, g, b;
    };
    Rgb palette[256] = {};
    const int w = static_cast<int>(width);
    const int rowsCount = static_cast<int>(height);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Packing makes libpng deliver one index per byte, which matches the 8-bit rows chosen
        // here. Depths 1 and 4 stay packed as they are.
        if (depth == 2)
            png_set_packing(h.png);
        outBits = depth == 2 ? 8 : depth;
        channels = 1;
        png_colorp plte = nullptr;
        int entries = 0;
        png_get_PLTE(h.png, h.info, &plte, &entries);
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (hasTrns)
            png_get_tRNS(h.png, h.info, &alpha, &alphas, nullptr);
        // Bounded by what the depth can index, so at most 256 entries are written to palette.
        paletteSize = std::clamp(entries, 0, 1 << std::min(depth, 8));
        for (int i = 0; i < paletteSize; ++i) {
            // tRNS may list fewer alphas than there are colours; the remaining colours are opaque.
            const unsigned a = i < alphas && alpha ? alpha[i] : 255;
            palette[i] = {KitOnWhite(plte[i].red, a), KitOnWhite(plte[i].green, a),
                          KitOnWhite(plte[i].blue, a)};
        }
    } else if (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8) {
        if (depth == 2)
            png_set_packing(h.png);
        outBits = depth == 2 ? 8 : depth;
        channels = 1;
        paletteSize = 1 << depth;
        png_color_16p key = nullptr;
        if (hasTrns)
            png_get_tRNS(h.png, h.info, nullptr, nullptr, &key);
        for (int i = 0; i < paletteSize; ++i) {
            // Spreads the levels over 0 to 255: depth 2 has four entries, giving 0, 85, 170 and
            // 255.
            const auto g = static_cast<BYTE>(i * 255 / (paletteSize - 1));
            // The key is a grey level at the image's own depth, so it compares directly with the
            // index. That one level becomes white and no alpha channel is needed.
            const bool clear = key && key->gray == i;
            palette[i] = {clear ? BYTE(255) : g, clear ? BYTE(255) : g, clear ? BYTE(255) : g};
        }
    } else if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (hasTrns)
            png_set_tRNS_to_alpha(h.png);
        // The palette below maps each index to the same grey, so 8-bit samples, composed or not,
        // serve directly as indices.
        outBits = 8;
        channels = (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || hasTrns) ? 2 : 1;
        paletteSize = 256;
        for (int i = 0; i < 256; ++i)
            palette[i] = {BYTE(i), BYTE(i), BYTE(i)};
    } else {
        if (hasTrns)
            png_set_tRNS_to_alpha(h.png);
        // DIB pixels are stored blue first; alpha, when present, stays the fourth byte.
        png_set_bgr(h.png);
        channels = (colourType == PNG_COLOR_TYPE_RGB_ALPHA || hasTrns) ? 4 : 3;
    }

    // The composing buffer is asked of the budget with the picture.
    const bool composed = channels == 2 || channels == 4;
    // Widened to 64 bits before multiplying: 40000 x 40000 pixels of 4 channels take 6,400,000,000
    // bytes, more than 32 bits hold.
    const std::uint64_t bufferBytes = composed ? std::uint64_t(width) * channels * height : 0;
    if (composed && options.budget) {
        const std::uint64_t total = bufferBytes + qx::DibStride(w, outBits) * height;
        if (total > kKitMaxPageBytes || !options.budget->Allows(static_cast<std::int64_t>(total)))
            return KitFailure(kKitOutOfMemory, ReadFailure::Budget,
                              "picture over the document's memory budget");
    }
    KitPage out;
    // A full palette is passed as 0, a partial one by its size. Grey of depth 2 has 4 entries in
    // an 8-bit bitmap, so 4 is passed.
    out.dib = AllocateKitDib(w, rowsCount, outBits,
                             paletteSize && paletteSize < (1 << outBits) ? paletteSize : 0, options, out);
    if (out.dib.isNull())
        return out;
    for (int i = 0; i < paletteSize; ++i)
        out.dib.SetPaletteEntry(i, palette[i].r, palette[i].g, palette[i].b);

    std::vector<png_bytep> rows(height);
    std::vector<std::uint8_t> buffer;
    if (composed) {
        // Checked again because the test above runs only when a budget is given.
        if (bufferBytes > kKitMaxPageBytes)
            return KitFailure(kKitOutOfMemory, ReadFailure::OverBound,
                              "picture larger than the bitmap bound");
        // The buffer starts zeroed, so pixels libpng never reaches go to KitOnWhite with alpha 0.
        buffer.resize(bufferBytes);
        for (int y = 0; y < rowsCount; ++y)
            rows[y] = buffer.data() + std::size_t(y) * width * channels;
    } else {
        for (int y = 0; y < rowsCount; ++y)
            rows[y] = out.dib.ScanLineFromTop(y);
    }
    // A failure here does not drop the page: the rows decoded so far are kept, composed if need
    // be, and returned with the reason set.
    if (!ReadPngRows(h.png, h.info, rows.data()))
        out.reason = {ReadFailure::Truncated, QStringLiteral("image data end early")};
    if (composed) {
        for (int y = 0; y < rowsCount; ++y) {
            const std::uint8_t* s = rows[y];
            BYTE* d = out.dib.ScanLineFromTop(y);
            for (int x = 0; x < w; ++x, s += channels) {
                if (channels == 2) {
                    d[x] = KitOnWhite(s[0], s[1]);
                } else {
                    // png_set_bgr has already put blue first, so the channels are copied in order
                    // and only the alpha in s[3] is dropped.
                    d[3 * x] = KitOnWhite(s[0], s[3]);
                    d[3 * x + 1] = KitOnWhite(s[1], s[3]);
                    d[3 * x + 2] = KitOnWhite(s[2], s[3]);
                }
            }
        }
    }
    FinishKitPage(out, xDpi, yDpi);
    return out;
}

int CountPngPages(const KitFile& file)
{
    return MatchesPngSignature(file.bytes) ? 1 : 0;
}

} // namespace

bool MatchesPngSignature(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    // Compares only the bytes at hand, so a 3-byte span matches if it equals the first three
    // signature bytes.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 8);
    return png_sig_cmp(bytes.data(), 0, n) == 0;
}

const KitBackEnd kPngBackEnd{LoadPngPage, CountPngPages, true};

} // namespace qx::readers
