// Targa images: an 18-byte header, an identification field, an optional colour map, then the
// pixels, plain or run-length coded (types 9 to 11), bottom row first unless bit 5 of the
// descriptor says top row first, right to left when bit 4 says so.
#include "readers/raster/KitBackEnds.h"

#include <algorithm>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

// Decodes a Targa image from memory into an 8-bit indexed or 24-bit bitmap. LoadTargaPage checks
// the header fields against each other, reads the colour map through ColourOf, and tests the pixel
// data's size before allocating the bitmap. The pixel loop then pulls one stored pixel at a time
// from nextPixel, which hides whether the data is plain or run-length coded, and places it by the
// descriptor's direction bits. Data that runs out in the middle of a packet still yields the page,
// with a Truncated reason.
constexpr std::size_t kTgaHeaderSize = 18;

// A colour from 2, 3 or 4 stored bytes: 5-5-5, BGR or BGRA; alpha laid on white when asked.
void ColourOf(const std::uint8_t* p, int bytes, bool useAlpha, std::uint8_t bgr[3])
{
    if (bytes == 2) {
        // Little-endian with blue in the low five bits; the top bit is ignored, even when useAlpha
        // is set.
        const unsigned v = p[0] | (p[1] << 8);
        // Scales 0..31 to 0..255 with rounding: 16 gives 4095 / 31 = 132, and 31 gives 255.
        bgr[0] = static_cast<std::uint8_t>(((v & 0x1F) * 255 + 15) / 31);
        bgr[1] = static_cast<std::uint8_t>((((v >> 5) & 0x1F) * 255 + 15) / 31);
        bgr[2] = static_cast<std::uint8_t>((((v >> 10) & 0x1F) * 255 + 15) / 31);
        return;
    }
    const unsigned a = bytes == 4 && useAlpha ? p[3] : 255;
    bgr[0] = KitOnWhite(p[0], a);
    bgr[1] = KitOnWhite(p[1], a);
    bgr[2] = KitOnWhite(p[2], a);
}

KitPage LoadTargaPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    if (page != 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "a Targa file holds one image");
    const KitBytes f(file.bytes);
    if (!f.Has(0, kTgaHeaderSize))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "file ends inside the Targa header");
    const int idLength = f.U8(0);
    const int mapType = f.U8(1);
    const int type = f.U8(2);
    const int mapFirst = f.U16(3);
    const int mapLength = f.U16(5);
    const int mapEntryBits = f.U8(7);
    const int width = f.U16(12);
    const int height = f.U16(14);
    const int depth = f.U8(16);
    const int descriptor = f.U8(17);
    const bool rle = type >= 9;
    // Folds the coded types onto the plain ones: 10 becomes 2. Types 4 to 8 and those above 11 end
    // up over 3 and are refused below, as is 0.
    const int base = rle ? type - 8 : type;
    if (base < 1 || base > 3)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "image type");
    const bool mapped = base == 1;
    const bool grey = base == 3;
    if (mapped ? depth != 8
        : grey ? (depth != 8 && depth != 16)
               : (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "pixel depth for the image type");
    if (width == 0 || height == 0)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "width or height 0");

    // The colour map, when the file has one, lies between the identification and the pixels.
    std::uint64_t at = kTgaHeaderSize + idLength;
    // Rounds up to whole bytes, so 15-bit entries take 2.
    const int mapEntryBytes = (mapEntryBits + 7) / 8;
    // Indices the map does not cover stay black.
    std::uint8_t palette[256][3] = {};
    if (mapType == 1) {
        if (mapEntryBytes < 2 || mapEntryBytes > 4)
            return KitFailure(kKitFailure, ReadFailure::Unsupported, "colour map entry size");
        // The whole map must be present, even entries past index 255 that the loop leaves out,
        // because the pixels start after its full length. An image that is not mapped needs its
        // map skipped the same way.
        const std::uint64_t mapBytes = std::uint64_t(mapLength) * mapEntryBytes;
        if (!f.Has(at, mapBytes))
            return KitFailure(kKitFailure, ReadFailure::Truncated, "file ends inside the colour map");
        for (int i = 0; i < mapLength && mapFirst + i < 256; ++i)
            ColourOf(f.At(at + std::uint64_t(i) * mapEntryBytes), mapEntryBytes, true, palette[mapFirst + i]);
        at += mapBytes;
    } else if (mapped) {
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "colour-mapped image without a map");
    }

    // Grey of depth 16 is a level and an alpha byte; it is composed into 24-bit pixels.
    const int outBits = mapped || (grey && depth == 8) ? 8 : 24;
    if (qx::DibStride(width, outBits) * height > kKitMaxPageBytes)
        return KitFailure(kKitOutOfMemory, ReadFailure::OverBound, "picture larger than the bitmap bound");
    const int pixelBytes = (depth + 7) / 8;
    const std::uint64_t pixelCount = std::uint64_t(width) * height;
    // For plain data the size test below is exact. For coded data it is only a lower bound that
    // stops a tiny file from claiming a huge bitmap: 1,000,000 pixels need at least 7813 bytes to
    // pass. nextPixel therefore checks again as it reads packets.
    const KitBytes data(f.From(at));
    // A run packet codes at most 128 pixels in 1 + pixelBytes bytes.
    if (rle ? pixelCount > 128 * std::max<std::uint64_t>(data.size(), 1)
            : !data.Has(0, pixelCount * pixelBytes))
        return KitFailure(kKitFailure, ReadFailure::Truncated, "pixel data end early");

    KitPage out;
    out.dib = AllocateKitDib(width, height, outBits, 0, options, out);
    if (out.dib.isNull())
        return out;
    if (outBits == 8) {
        for (int i = 0; i < 256; ++i) {
            // ColourOf stores blue first while SetPaletteEntry takes red first, hence the reversed
            // order.
            if (mapped)
                out.dib.SetPaletteEntry(i, palette[i][2], palette[i][1], palette[i][0]);
            else
                out.dib.SetPaletteEntry(i, i, i, i);
        }
    }

    const bool topDown = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    // The low four bits count the alpha bits per pixel. When they are 0 the extra byte is ignored
    // and the pixel is opaque.
    const bool useAlpha = (descriptor & 0x0F) != 0;
    std::size_t pos = 0;
    int runLeft = 0; // pixels left in the current packet
    bool runRepeat = false;
    const std::uint8_t* runPixel = nullptr;
    // Returns a pointer to the next stored pixel, or null when a packet runs past the data. The
    // packet state lives outside the lambda, so it carries over between calls.
    auto nextPixel = [&]() -> const std::uint8_t* {
        // No check is needed here, since the plain data's full size was tested before allocation.
        if (!rle) {
            const std::uint8_t* p = data.At(pos);
            pos += pixelBytes;
            return p;
        }
        if (runLeft == 0) {
            if (!data.Has(pos, 1 + std::size_t(pixelBytes)))
                return nullptr;
            const std::uint8_t h = data.U8(pos++);
            // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x02 is
            // followed by 3 separate pixels. The first pixel is taken right here in both cases.
            runLeft = (h & 0x7F) + 1;
            runRepeat = (h & 0x80) != 0;
            runPixel = data.At(pos);
            pos += pixelBytes;
        } else if (!runRepeat) {
            // Later pixels of a raw packet are each read in turn; in a repeat packet runPixel
            // simply stays where it is.
            if (!data.Has(pos, pixelBytes))
                return nullptr;
            runPixel = data.At(pos);
            pos += pixelBytes;
        }
        --runLeft;
        return runPixel;
    };
    // Packets may run on from one row into the next; a packet past the last pixel is cut off.
    for (int row = 0; row < height; ++row) {
        BYTE* dst = topDown ? out.dib.ScanLineFromTop(row) : out.dib.ScanLine(row);
        for (int col = 0; col < width; ++col) {
            const std::uint8_t* p = nextPixel();
            if (!p) {
                // Pixels placed so far are kept, and the page is finished as usual.
                out.reason = {ReadFailure::Truncated, QStringLiteral("pixel data end early")};
                FinishKitPage(out, 0, 0);
                return out;
            }
            // With a width of 100, column 0 goes to x = 99 when the row runs right to left.
            const int x = rightToLeft ? width - 1 - col : col;
            if (outBits == 8) {
                // The stored byte is the index for both mapped and 8-bit grey images; only their
                // palettes differ.
                dst[x] = p[0];
            } else if (grey) {
                dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = KitOnWhite(p[0], useAlpha ? p[1] : 255);
            } else {
                ColourOf(p, pixelBytes, useAlpha, dst + 3 * x);
            }
        }
    }
    // No resolution is read from the file, so 0 is passed for both directions.
    FinishKitPage(out, 0, 0);
    return out;
}

int CountTargaPages(const KitFile& file)
{
    // Looks at the size alone; an unsupported header still counts as one page and is refused by
    // LoadTargaPage.
    return file.bytes.size() >= kTgaHeaderSize ? 1 : 0;
}

} // namespace

const KitBackEnd kTargaBackEnd{LoadTargaPage, CountTargaPages, true};

} // namespace qx::readers
