// Windows icon files: a directory of images, each a bitmap (a 40-byte header whose height counts
// the colour rows and the AND mask together) or, in newer files, a PNG image. Every image is a
// page; the pixels the AND mask removes show white, as the alpha of 32-bit images does.
#include "readers/raster/BmpReader.h"
#include "readers/raster/KitBackEnds.h"

#include "model/MemoryBudget.h"

#include <algorithm>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;

// The number of directory entries the file holds.
int IconCount(const KitBytes& f)
{
    if (!f.Has(0, kDirHeaderSize) || f.U16(0) != 0 || f.U16(2) != 1)
        return 0;
    const std::size_t fit = (f.size() - kDirHeaderSize) / kDirEntrySize;
    return static_cast<int>(std::min<std::size_t>(f.U16(4), fit));
}

KitPage DecodeIconBitmap(KitBytes image, const KitLoadOptions& options)
{
    if (!image.Has(0, 40) || image.U32(0) != 40)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "icon image header");
    const std::int32_t width = static_cast<std::int32_t>(image.U32(4));
    const std::int32_t doubled = static_cast<std::int32_t>(image.U32(8));
    const int bitCount = image.U16(14);
    if (width <= 0 || doubled < 2)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "icon image size");
    const int height = doubled / 2;
    // The colour rows as a bitmap file of their own, for the BMP decoder.
    std::vector<std::uint8_t> bmp(14, 0);
    bmp.insert(bmp.end(), image.At(0), image.At(0) + image.size());
    const std::uint32_t colours = image.U32(32) ? image.U32(32) : (bitCount <= 8 ? 1u << bitCount : 0);
    const std::uint64_t bitsOffset = 14 + 40 + 4ull * colours;
    bmp[0] = 'B';
    bmp[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        bmp[2 + i] = static_cast<std::uint8_t>(bmp.size() >> (8 * i));
        bmp[10 + i] = static_cast<std::uint8_t>(bitsOffset >> (8 * i));
        bmp[14 + 8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    READFAILURE reason;
    qx::PackedDib colour = DecodeBmp(bmp, options.budget, &reason);
    if (colour.isNull()) {
        KitPage failed;
        failed.result = reason.cause == ReadFailure::Budget || reason.cause == ReadFailure::OutOfMemory
                            ? kKitOutOfMemory
                            : kKitFailure;
        failed.reason = reason;
        return failed;
    }
    KitPage out;
    out.dib = AllocateKitDib(width, height, 24, 0, options, out);
    if (out.dib.isNull())
        return out;
    // The mask follows the colour rows: 1-bit rows, bottom row first; a set bit lets the
    // background through.
    const std::uint64_t maskStride = qx::DibStride(width, 1);
    const std::uint64_t maskAt = bitsOffset - 14 + colour.Stride() * std::uint64_t(height);
    const bool hasMask = image.Has(maskAt, maskStride * std::uint64_t(height));
    const QImage picture = colour.BitCount() == 32 ? QImage() : colour.ToQImage();
    for (int row = 0; row < height; ++row) {
        BYTE* dst = out.dib.ScanLine(row);
        const BYTE* src = colour.ScanLine(row);
        for (int x = 0; x < width; ++x) {
            BYTE* p = dst + 3 * std::size_t(x);
            if (hasMask && (image.U8(maskAt + row * maskStride + x / 8) & (0x80 >> (x % 8)))) {
                p[0] = p[1] = p[2] = 0xFF;
            } else if (colour.BitCount() == 32) {
                const BYTE* s = src + 4 * std::size_t(x);
                p[0] = KitOnWhite(s[0], s[3]);
                p[1] = KitOnWhite(s[1], s[3]);
                p[2] = KitOnWhite(s[2], s[3]);
            } else {
                const QRgb c = picture.pixel(x, height - 1 - row);
                p[0] = static_cast<BYTE>(qBlue(c));
                p[1] = static_cast<BYTE>(qGreen(c));
                p[2] = static_cast<BYTE>(qRed(c));
            }
        }
    }
    // A 32-bit image without any alpha is opaque (older writers leave the byte 0).
    if (colour.BitCount() == 32) {
        bool anyAlpha = false;
        for (int row = 0; row < height && !anyAlpha; ++row)
            for (int x = 0; x < width && !anyAlpha; ++x)
                anyAlpha = colour.ScanLine(row)[4 * std::size_t(x) + 3] != 0;
        if (!anyAlpha) {
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < width; ++x) {
                    const bool masked =
                        hasMask && (image.U8(maskAt + row * maskStride + x / 8) & (0x80 >> (x % 8)));
                    if (!masked)
                        std::copy_n(colour.ScanLine(row) + 4 * std::size_t(x), 3,
                                    out.dib.ScanLine(row) + 3 * std::size_t(x));
                }
        }
    }
    FinishKitPage(out, 0, 0);
    return out;
}

KitPage LoadIconPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    const KitBytes f(file.bytes);
    if (page < 0 || page >= IconCount(f))
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such image");
    const std::size_t entry = kDirHeaderSize + kDirEntrySize * std::size_t(page);
    const std::uint32_t size = f.U32(entry + 8);
    const std::uint32_t offset = f.U32(entry + 12);
    if (!f.Has(offset, size) || size == 0)
        return KitFailure(kKitFailure, ReadFailure::Truncated, "icon image outside the file");
    const KitBytes image(f.Sub(offset, size));
    if (MatchesPngSignature(image.Sub(0, std::min<std::size_t>(8, image.size())))) {
        KitPage png = kPngBackEnd.loadPage({{}, f.Sub(offset, size)}, 0, options);
        if (png.result >= 0)
            png.xDpi = png.yDpi = 0; // icons state no resolution
        return png;
    }
    return DecodeIconBitmap(image, options);
}

int CountIconPages(const KitFile& file)
{
    return IconCount(KitBytes(file.bytes));
}

} // namespace

const KitBackEnd kIconBackEnd{LoadIconPage, CountIconPages, true};

} // namespace qx::readers
