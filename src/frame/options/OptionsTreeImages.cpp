#include "frame/options/OptionsTreeImages.h"

#include <QPainter>
#include <QPixmap>

namespace qx::options {

namespace {

// A tile in the group's colour with a short mark; drawn, so no picture file is needed.
struct TILE {
    QRgb color;
    const char* mark;
};
constexpr TILE kTiles[21] = {
    {0x607080, "A"},  // 0 application
    {0x3070C0, "R"},  // 1 raster display
    {0x8060A0, "C"},  // 2 clipboard
    {0x2080A0, "UI"}, // 3 user interface
    {0xA06020, "H"},  // 4 plot files
    {0x408040, "X"},  // 5 conversion
    {0xC08020, "M"},  // 6 measurement
    {0xC04040, "+"},  // 7 snapping
    {0xB03030, "P"},  // 8 PDF
    {0x306090, "D"},  // 9 DXF
    {0x707020, "("},  // 10 arcs
    {0x505090, "I"},  // 11 importers
    {0x606060, "#"},  // 12 numbers
    {0x904070, "b"},  // 13 bits per pixel
    {0x803030, "S"},  // 14 PostScript
    {0x2F6F8F, "D"},  // 15 DXF import
    {0x6F8F2F, "u"},  // 16 units
    {0xC0A040, "F"},  // 17 folders
    {0x3080C0, "V"},  // 18 display
    {0xA04080, "="},  // 19 compare
    {0x404040, "W"},  // 20 pen widths
};

} // namespace

std::vector<QIcon> OptionsTreeImages()
{
    std::vector<QIcon> images;
    images.reserve(std::size(kTiles));
    for (const TILE& tile : kTiles) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(tile.color).darker(140));
        p.setBrush(QColor(tile.color));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(tile.mark));
        p.end();
        images.emplace_back(pixmap);
    }
    return images;
}

} // namespace qx::options
