/*
 * Converts between packed DIBs and QImage, and draws DIBs on a device context either with one
 * colour index left out or blended by alpha. The conversions share no state: DibToBitmap takes its
 * colours from the DIB alone, while BitmapToDib gets a colour table from PaletteColors for depths
 * up to 8 bits and packs the pixels itself. The drawing functions prepare a colour table or a
 * picture first, then leave scaling and output to the device context.
 */
#include "util/DrawHelpers.h"

#include "platform/DcStretch.h"
#include "platform/DeviceContext.h"

#include <algorithm>
#include <cstring>

namespace qx::util {

namespace {

// The palette a device starts with: the twenty static colours.
constexpr QRgb kDefaultPalette[20] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080,
                                      0xFF800080, 0xFF008080, 0xFFC0C0C0, 0xFFC0DCC0, 0xFFA6CAF0,
                                      0xFFFFFBF0, 0xFFA0A0A4, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
                                      0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
// The sixteen colours of a 4-bit device.
constexpr QRgb kSixteenColors[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                     0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                     0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// A non-empty palette wins over the built-in tables; without one, the depth picks black and white,
// the sixteen colours or the twenty static ones.
QList<QRgb> PaletteColors(const DibPalette* palette, int bitCount)
{
    QList<QRgb> colors;
    if (palette && !palette->palPalEntry.empty()) {
        for (const PaletteEntry& e : palette->palPalEntry)
            colors.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
    } else if (bitCount == 1) {
        colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bitCount == 4) {
        colors = QList<QRgb>(std::begin(kSixteenColors), std::end(kSixteenColors));
    } else {
        colors = QList<QRgb>(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    }
    // Indices must fit the pixel size: a 256-entry palette asked for at 4 bits is cut to 1 << 4 =
    // 16 entries.
    const int limit = 1 << bitCount;
    if (colors.size() > limit)
        colors.resize(limit);
    return colors;
}

} // namespace

// The palette argument is ignored. RGB32 drops any alpha, so the result is opaque; a null image
// means there was nothing to convert.
QImage DibToBitmap(const PackedDib& dib, const DibPalette*)
{
    if (dib.isNull())
        return {};
    const QImage image = dib.ToQImage();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

PackedDib BitmapToDib(const QImage& bitmap, const DibPalette* palette, DWORD compression, int bitCount)
{
    if (bitmap.isNull() || compression != BI_RGB)
        return {};
    int bits = bitCount > 0 ? bitCount : bitmap.depth();
    // Rounds up to a depth written here: 2 becomes 4, 5 becomes 8, and 16 or 32 become 24, where
    // the palette is not used.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    if (bits == 24)
        return PackedDib::FromQImage(bitmap.convertToFormat(QImage::Format_RGB888));
    const QList<QRgb> colors = PaletteColors(palette, bits);
    // Indexed8 holds one index per byte whatever the target depth, so the loop below can read all
    // depths alike.
    const QImage indexed =
        bitmap.convertToFormat(QImage::Format_Indexed8, colors, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull())
        return {};
    PackedDib dib =
        PackedDib::Create(indexed.width(), indexed.height(), bits, static_cast<DWORD>(colors.size()));
    if (dib.isNull())
        return dib;
    for (int i = 0; i < static_cast<int>(colors.size()); ++i)
        dib.SetPaletteEntry(i, qRed(colors[i]), qGreen(colors[i]), qBlue(colors[i]));
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* in = indexed.constScanLine(y);
        BYTE* out = dib.ScanLineFromTop(y);
        // Leftmost pixels take the highest bits. At 4 bits, x = 2 fills the high half of byte 1
        // and x = 3 the low half; at 1 bit, x = 10 sets 0x20 in byte 1. Both cases only OR bits
        // in, so the rows must start zeroed.
        for (int x = 0; x < indexed.width(); ++x) {
            const int v = in[x];
            if (bits == 8)
                out[x] = static_cast<BYTE>(v);
            else if (bits == 4)
                out[x >> 1] |= static_cast<BYTE>((x & 1) ? (v & 0x0F) : (v & 0x0F) << 4);
            else if (v & 1)
                out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
    }
    return dib;
}

HRESULT DrawDibTransparent(CDeviceContext& dc, const PackedDib& dib, int x, int y, int width, int height,
                           int sx, int sy, int sw, int sh, int index)
{
    if (dib.isNull())
        return E_FAIL;
    const int bpp = dib.BitCount();
    if (bpp > 8)
        return S_OK;
    // A ClrUsed of 0 stands for a full table, 16 entries at 4 bits.
    const int n = dib.ClrUsed() ? static_cast<int>(dib.ClrUsed()) : 1 << bpp;
    const int key = index & (n - 1);
    // One pass with the key entry transparent gives what a mask pass and a colour pass give on
    // a device with raster operations, and also works on printers, which have none.
    std::vector<QRgb> colors = DibColorTable(dib);
    // The table can be shorter than the index range, hence the bounds check. Zero has alpha 0, and
    // the change stays in this local table.
    if (key >= 0 && key < static_cast<int>(colors.size()))
        colors[static_cast<std::size_t>(key)] = 0;
    dc.StretchDIBits(x, y, width, height, sx, sy, sw, sh, dib, SRCCOPY, &colors);
    return S_OK;
}

HRESULT AlphaBlendDib(CDeviceContext& dc, const PackedDib& dib, int x, int y, int width, int height, int sx,
                      int sy, int sw, int sh, int alpha)
{
    if (dib.isNull())
        return S_OK;
    QImage picture;
    // 32-bit pixels are taken as premultiplied and copied unchanged, row by row because strides
    // may differ. Their own alpha then decides, so the caller's value is replaced by 255.
    if (dib.BitCount() == 32) {
        picture = QImage(dib.Width(), dib.RowCount(), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return E_OUTOFMEMORY;
        for (int row = 0; row < dib.RowCount(); ++row)
            std::memcpy(picture.scanLine(row), dib.ScanLineFromTop(row),
                        static_cast<std::size_t>(dib.Width()) * 4);
        alpha = 255;
    } else {
        picture = dib.ToQImage();
        if (picture.isNull())
            return E_OUTOFMEMORY;
    }
    // DIB coordinates count rows from the bottom.
    const QRect source(sx, dib.RowCount() - (sy + sh), sw, sh);
    // With 100 rows, sy = 10 and sh = 20 give a source top of 70. Alpha is clamped before scaling
    // to an opacity from 0 to 1.
    dc.DrawImageBlended(QRect(x, y, width, height), picture, source, std::clamp(alpha, 0, 255) / 255.0);
    return S_OK;
}

BOOL IsHighColorDC(const CDeviceContext& dc)
{
    return dc.BitsPerPixel() > 8 ? TRUE : FALSE;
}

} // namespace qx::util
