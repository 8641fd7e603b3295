/*
 * Paints a heading completely: ground, shortened text and, on the sorted column, a triangle drawn
 * from highlight and shadow lines. The sort state is asked from the parent list at each paint, so
 * the header keeps no copy that could go stale. All spacing derives from the width of two blanks
 * in the header's font.
 */
#include "util/controls/SortListHeader.h"

#include "util/controls/SortListCtrl.h"

#include <QPainter>
#include <QPalette>
#include <QStyleOptionHeader>

CSortListHeader::CSortListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void CSortListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    int sortColumn = -1;
    int ascending = 1;
    // Under any other parent the sort column stays -1, which matches no section, so no triangle is
    // drawn.
    if (const auto* list = qobject_cast<const CSortListCtrl*>(parentWidget()))
        list->GetSortState(sortColumn, ascending);

    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, palette().button());
    // The spacing of everything below: two blanks of the header's font.
    const int off = painter->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2;

    const QString text =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(255)
                : QString();
    const int format =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt() : 0;
    // Left is also the result when the model gives no alignment.
    Qt::Alignment align = Qt::AlignLeft;
    if (format & Qt::AlignHCenter)
        align = Qt::AlignHCenter;
    else if (format & Qt::AlignRight)
        align = Qt::AlignRight;

    // The rectangle's right and bottom edges as the triangle's arithmetic takes them: one past
    // the last pixel.
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    int left = rect.x();
    int textRight = right;
    int top = rect.y();
    int textBottom = bottom;
    QStyleOptionHeader option;
    // The style option serves just to learn whether the heading is pressed.
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    if (option.state & QStyle::State_Sunken) {
        // A pressed heading moves its text as a pressed button does.
        left += 1;
        textRight += 1;
        top += 2;
    }
    const bool sorted = logicalIndex == sortColumn;
    // Makes room for the triangle. With off at 8 the text ends 32 pixels before the right edge,
    // while the triangle lies between 22 and 12 pixels before it.
    if (sorted)
        textRight -= 3 * off;
    left += off;
    textRight -= off;
    // A section too narrow for its margins shows no text.
    if (!text.isEmpty() && textRight > left) {
        // The corner points of a QRect are inclusive, hence the 1 taken from the exclusive edges.
        const QRect textRect(QPoint(left, top), QPoint(textRight - 1, textBottom - 1));
        const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

    if (sorted) {
        const QPen highlight(palette().color(QPalette::Light), 1);
        const QPen shadow(palette().color(QPalette::Dark), 1);
        const int R = right;
        const int B = bottom;
        // Ascending puts the tip at the top, 2 * off from the right edge; descending puts the flat
        // side there. The light lines are drawn on the right in both cases and the dark ones on
        // the left.
        if (ascending) {
            painter->setPen(highlight);
            painter->drawLine(R - 2 * off, off - 1, R - 3 * off / 2, B - off);
            painter->drawLine(R - 3 * off / 2, B - off, R - 5 * off / 2 - 2, B - off);
            painter->setPen(shadow);
            painter->drawLine(R - 5 * off / 2 - 1, B - off - 1, R - 2 * off, off - 2);
        } else {
            painter->setPen(highlight);
            painter->drawLine(R - 3 * off / 2, off - 1, R - 2 * off - 1, B - off + 1);
            painter->setPen(shadow);
            painter->drawLine(R - 2 * off - 1, B - off, R - 5 * off / 2 - 1, off - 1);
            painter->drawLine(R - 5 * off / 2 - 1, off - 1, R - 3 * off / 2, off - 1);
        }
    }
    painter->restore();
}
