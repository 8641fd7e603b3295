/*
 * Keeps a drawing surface as a 32-bit image whatever depth was asked for, and brings in the depth
 * and its colour table only when the picture is copied out as a packed DIB. The constructor makes
 * the context last, so a null context marks a section that could not be made, and the methods that
 * need the section test for it. Turning a metafile uses the section as a scratch area: the record
 * is played upright, then fetched pixel by pixel into the turned box on the target.
 */
#include "markup/Dib.h"

#include "readers/metafile/MetafilePlayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::markup {

namespace {

// Key colour of a metafile drawn turned: nothing a drawing uses, so it can stand for "no pixel".
constexpr QRgb kKeyColor = qRgb(253, 254, 255);
// The largest section side: the rows of a section this size still fit a 32-bit stride.
constexpr int kMaxSide = 32767;

// The fixed colours for a depth, in index order; the table stays empty for a depth without one,
// such as 24.
QVector<QRgb> StandardPalette(int bitCount)
{
    QVector<QRgb> table;
    if (bitCount == 1) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bitCount == 4) {
        table = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                 qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                 qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                 qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    } else if (bitCount == 8) {
        // Eight levels of red and green, four of blue, with a grey ramp in entries 32 to 63.
        static constexpr int L[8] = {0, 40, 80, 110, 150, 190, 220, 255};
        static constexpr int M[4] = {0, 110, 190, 255};
        // The index bits are split as red (top three), blue (next two) and green (low three).
        // Entry 200 has 6, 1 and 0 there, giving red 220, green 0, blue 110.
        for (int i = 0; i < 256; ++i) {
            if (i >= 32 && i < 64) {
                // The ramp runs from 8 at entry 32 to 248 at entry 62; entry 63 would reach 256
                // and is held at 255.
                const int level = std::min(255, 8 * (i - 31));
                table.push_back(qRgb(level, level, level));
            } else {
                table.push_back(qRgb(L[(i >> 5) & 7], L[i & 7], M[(i >> 3) & 3]));
            }
        }
    }
    return table;
}

// Sine and cosine of a turn by t tenths of a degree, scaled by 65536 and truncated. The turn is
// taken clockwise, as the section's rows run downwards.
void SinCos(int t, int& s, int& c)
{
    // Turning clockwise by t is turning the other way by 3600 - t. For t = 900 the angle is 270
    // degrees, so s is -65536 and c is 0.
    const double radians = (3600 - t) / 10.0 * 0.01745329252;
    s = int(std::sin(radians) * 65536.0);
    c = int(std::cos(radians) * 65536.0);
}

} // namespace

CDib::CDib(int width, int height, int bitCount)
{
    // A refused size or depth leaves the context null and the sizes at 0.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24))
        return;
    m_image = QImage(width, height, QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    m_image.fill(Qt::black);
    m_nBitCount = short(bitCount);
    m_nWidth = width;
    m_nHeight = height;
    m_nStride = int(qx::DibStride(width, bitCount));
    m_palette = StandardPalette(bitCount);
    m_pDC = std::make_unique<CDeviceContext>(m_image);
}

CDib::~CDib()
{
    // Members are destroyed in reverse order of declaration, so m_image would go before m_pDC. The
    // context paints on that image and has to end first.
    m_pDC.reset();
}

PackedDib CDib::CopyToPackedDib() const
{
    if (!m_pDC)
        return {};
    // One table entry for each value a pixel can take: 2, 16 or 256, and none at 24 bits.
    const DWORD colours = m_nBitCount <= 8 ? DWORD(1) << m_nBitCount : 0;
    PackedDib dib = PackedDib::Create(m_nWidth, m_nHeight, m_nBitCount, colours);
    if (!dib)
        return {};
    dib.SetPelsPerMeter(kPelsPerMeter, kPelsPerMeter);
    // Zero is a valid image size for uncompressed rows.
    dib.SetSizeImage(0);
    if (m_nBitCount == 24) {
        for (int y = 0; y < m_nHeight; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            BYTE* dst = dib.ScanLineFromTop(y);
            for (int x = 0; x < m_nWidth; ++x) {
                // DIB pixels of 24 bits are stored blue first.
                dst[3 * x] = BYTE(qBlue(src[x]));
                dst[3 * x + 1] = BYTE(qGreen(src[x]));
                dst[3 * x + 2] = BYTE(qRed(src[x]));
            }
        }
        return dib;
    }
    for (int i = 0; i < m_palette.size(); ++i)
        dib.SetPaletteEntry(i, qRed(m_palette[i]), qGreen(m_palette[i]), qBlue(m_palette[i]));
    // Each pixel takes the nearest entry of the fixed table, as drawing into a palette section does.
    const QImage indexed = m_image.convertToFormat(QImage::Format_Indexed8, m_palette, Qt::ThresholdDither);
    const int perByte = 8 / m_nBitCount;
    for (int y = 0; y < m_nHeight; ++y) {
        const uchar* src = indexed.constScanLine(y);
        BYTE* dst = dib.ScanLineFromTop(y);
        for (int x = 0; x < m_nWidth; ++x) {
            // The leftmost pixel takes the highest bits of its byte: at 4 bits x = 0 shifts by 4
            // and x = 1 by 0; at 1 bit x = 0 shifts by 7.
            const int shift = 8 - m_nBitCount * (x % perByte + 1);
            dst[x / perByte] |= BYTE(src[x] << shift);
        }
    }
    return dib;
}

void CDib::CopyFromDC(CDeviceContext& source, const RECT& rect)
{
    if (!m_pDC || !source.Image())
        return;
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QPainter& p = m_pDC->Painter();
    p.save();
    // Source mode replaces the pixels instead of blending them. The rectangle is the same on both
    // sides, so nothing is moved or scaled, and save and restore keep the mode from leaking into
    // later drawing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r, *source.Image(), r);
    p.restore();
}

void CDib::CopyToDC(CDeviceContext& target, const RECT& rect) const
{
    if (!m_pDC)
        return;
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QPainter& p = target.Painter();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r, m_image, r);
    p.restore();
}

int CDib::DrawPackedDib(CDeviceContext& target, const PackedDib& dib, const RECT& rect)
{
    if (!dib)
        return 0;
    return target.StretchDIBits(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                                dib.Width(), dib.RowCount(), dib, SRCCOPY);
}

PackedDib CDib::PackedDibFromBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    PackedDib dib = PackedDib::FromQImage(bitmap);
    // Clears the resolution, so the DIB states none.
    if (dib)
        dib.SetPelsPerMeter(0, 0);
    return dib;
}

void CDib::GetRotatedExtent(int angle, int& width, int& height)
{
    int s = 0, c = 0;
    SinCos(angle, s, c);
    // Works from half sides about the centre, in 64 bits because the factors are scaled by 65536.
    // A 200 x 100 rectangle at 900 tenths has its corner (-100, 50) land at (50, 100), so the box
    // becomes 100 x 200. The results are even, being twice the farthest reach.
    const std::int64_t w = width / 2, h = height / 2;
    const std::int64_t corners[4][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    std::int64_t maxX = 0, maxY = 0;
    for (const auto& p : corners) {
        const std::int64_t x = (p[0] * c - p[1] * s) >> 16;
        const std::int64_t y = (p[0] * s + p[1] * c) >> 16;
        maxX = std::max(maxX, std::abs(x));
        maxY = std::max(maxY, std::abs(y));
    }
    width = int(2 * maxX);
    height = int(2 * maxY);
}

int CDib::DrawRotatedMetafile(CDeviceContext& target, std::span<const std::uint8_t> emf, int angle,
                              const RECT& rect)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!m_pDC || m_nBitCount != 24 || w <= 0 || h <= 0 || w > m_nWidth || h > m_nHeight)
        return 0;
    // The angle comes in whole degrees, while SinCos and GetRotatedExtent take tenths.
    const int t = angle * 10;
    int s = 0, c = 0;
    SinCos(t, s, c);
    // Must be the same colour as kKeyColor, as pixels still holding it after playing are left out
    // below. Only the part the metafile is played into is cleared.
    m_pDC->FillRect(RECT{0, 0, w, h}, DcBrush::Solid(RGB(253, 254, 255)));
    qx::readers::PlayEmf(*m_pDC, emf, QRect(0, 0, w, h));

    int boxW = w, boxH = h;
    GetRotatedExtent(t, boxW, boxH);
    // Centres the turned box on the centre of the rectangle, so it can reach beyond the
    // rectangle's edges.
    const int originX = rect.left + w / 2 - boxW / 2;
    const int originY = rect.top + h / 2 - boxH / 2;
    QImage* image = target.Image();
    for (int i = 0; i < boxH; ++i) {
        for (int j = 0; j < boxW; ++j) {
            const std::int64_t x = j - boxW / 2, y = i - boxH / 2;
            // Goes backwards from each box pixel to the section pixel it shows, so the turned
            // picture gets no holes. With a 200 x 100 section at 90 degrees, box pixel j = 99, i =
            // 100 has x = 49, y = 0 and reads u = 100, v = 1: the top edge ends up on the right.
            const int u = int((x * c - y * s) / 65536 + w / 2);
            const int v = int((y * c + x * s) / 65536 + h / 2);
            if (u < 0 || u >= w || v < 0 || v >= h)
                continue;
            // The alpha bits are set so that the comparison with kKeyColor, which is opaque,
            // depends on the colour alone.
            const QRgb pixel = m_image.pixel(u, v) | 0xFF000000u;
            if (pixel == kKeyColor)
                continue;
            const int tx = originX + j, ty = originY + i;
            if (image) {
                // QImage::setPixel needs coordinates inside the image, and the turned box may
                // stick out of it.
                if (tx >= 0 && ty >= 0 && tx < image->width() && ty < image->height())
                    image->setPixel(tx, ty, pixel);
            } else {
                target.Painter().fillRect(tx, ty, 1, 1, QColor::fromRgb(pixel));
            }
        }
    }
    return boxH;
}

} // namespace qx::markup
