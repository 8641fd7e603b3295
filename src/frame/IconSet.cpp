// Plain drawn stand-ins: a framed tile with the picture's number, at the strip's picture size.
#include "frame/IconSet.h"

#include <QPainter>
#include <QPixmap>

namespace qx::frame {

namespace {

struct Strip {
    int id;
    int count;
    int size;
};

constexpr Strip kStrips[] = {
    {317, 17, 16}, {318, 1, 26}, {319, 15, 16}, {320, 24, 32}, {321, 18, 32}, {322, 39, 16},
    {326, 20, 32}, {327, 31, 16}, {328, 14, 32}, {329, 4, 16},
};

} // namespace

QIcon CommandIcon(unsigned)
{
    return {};
}

QIcon StripIcon(int stripId, int index)
{
    for (const Strip& s : kStrips) {
        if (s.id != stripId)
            continue;
        if (index < 0 || index >= s.count)
            return {};
        QPixmap image(s.size, s.size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(60, 90, 140));
        painter.setBrush(QColor(220, 230, 245));
        painter.drawRect(1, 1, s.size - 3, s.size - 3);
        QFont font = painter.font();
        font.setPixelSize(s.size / 2);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, s.size, s.size), Qt::AlignCenter, QString::number(index));
        return QIcon(image);
    }
    return {};
}

} // namespace qx::frame
