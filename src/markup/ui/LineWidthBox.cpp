/*
 * A combo box for choosing a line width, drawn as bars instead of plain text. Fill stores each
 * standard width as its table index in text form, followed by one entry for a custom width. The
 * delegate turns such a number back into a bar and a label, both for the open list and, through
 * paintEvent, for the closed box. Width translates the current entry back into a width, reading
 * the custom edit that Fill was given.
 */
#include "markup/ui/LineWidthBox.h"

#include "markup/MarkupDefaults.h"
#include "markup/ui/ElementPage.h"
#include "platform/Format.h"
#include "util/Geometry.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qx::markupui {

namespace {

// The custom entry is added right after the standard ones, so its index equals this count.
// kCustomItem has to be changed along with the table.
constexpr int kStandardItems = static_cast<int>(std::size(::LineWidthTable));

class CLineWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(r, selected ? palette.highlight() : palette.base());
        QColor ink = selected ? palette.highlightedText().color() : palette.text().color();
        if (!(option.state & QStyle::State_Enabled))
            ink = palette.color(QPalette::Disabled, QPalette::Text);
        const QString text = index.data(Qt::DisplayRole).toString();
        int labelX = 4;
        QString label = text;
        // A leading digit marks a standard entry; other text is drawn as it is. The text for the
        // custom entry must therefore not begin with a digit.
        if (!text.isEmpty() && text.front().isDigit()) {
            const int n = std::clamp(text.toInt(), 0, kStandardItems - 1);
            const int thickness = CLineWidthBox::BarPixels(n);
            // Centres the bar: QRect's bottom is top + height - 1, hence the + 1. In a row from 0
            // to 19 a bar of 4 pixels starts at (0 + 19 + 1 - 4) / 2 = 8.
            const int top = (r.top() + r.bottom() + 1 - thickness) / 2;
            painter->fillRect(QRect(r.left() + 4, top, 50, thickness), ink);
            label = CLineWidthBox::ItemLabel(n);
            // The label starts 5 pixels after the bar, which covers 4 to 53.
            labelX = 59;
        }
        painter->setPen(ink);
        painter->drawText(QRect(r.left() + labelX, r.top(), 60, r.height()),
                          Qt::AlignVCenter | Qt::TextSingleLine, label);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), 125));
        size.setHeight(std::max(size.height(), 20));
        return size;
    }
};

} // namespace

CLineWidthBox::CLineWidthBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("1242"));
    setItemDelegate(new CLineWidthDelegate(this));
    setMinimumWidth(150);
}

void CLineWidthBox::paintEvent(QPaintEvent*)
{
    // The closed box shows the chosen item as the list draws it: bar and millimetres.
    QStylePainter painter(this);
    QStyleOptionComboBox box;
    initStyleOption(&box);
    // The entry's text is a bare index, so the style gets none to draw; the delegate paints the
    // content below.
    box.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, box);
    if (currentIndex() < 0)
        return;
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
    item.state &= ~QStyle::State_Selected;
    itemDelegate()->paint(&painter, item, model()->index(currentIndex(), 0));
}

int CLineWidthBox::BarPixels(int n)
{
    // Rounds to the nearest pixel but never below 1, so that thin lines stay visible: 1.0 mm gives
    // 4.72 + 0.5, cut to 5, while 0.1 mm gives 0.97, cut to 0 and raised to 1. n is not checked
    // and must be a valid table index.
    return std::max(1, qx::util::TruncToInt(::LineWidthTable[n] / 25.4 * 120.0 + 0.5));
}

QString CLineWidthBox::ItemLabel(int n)
{
    return qx::CFormatQ("%1.3f mm", ::LineWidthTable[n]);
}

void CLineWidthBox::Fill(int width, CLengthEdit* custom, const QString& customText)
{
    m_pCustom = custom;
    clear();
    for (int i = 0; i < kStandardItems; ++i)
        addItem(QString::number(i));
    addItem(customText);
    int selection = kCustomItem;
    for (int i = 0; i < kStandardItems; ++i) {
        if (qx::markup::PresetLineWidth(i) == width) {
            selection = i;
            break;
        }
    }
    // The custom edit always holds millimetres; it is filled only for a width off the list.
    if (selection == kCustomItem)
        custom->SetUnits(width);
    setCurrentIndex(selection);
    // The edit's first state is set by hand, because the connection that keeps it up to date is
    // made only afterwards.
    custom->setEnabled(selection == kCustomItem);
    connect(this, &QComboBox::currentIndexChanged, custom,
            [custom](int index) { custom->setEnabled(index == kCustomItem); });
}

int CLineWidthBox::Width() const
{
    const int selection = currentIndex();
    if (selection > kStandardItems - 1)
        return m_pCustom ? qx::util::TruncToInt(m_pCustom->Units()) : 0;
    // An index of -1 means that nothing is chosen.
    if (selection < 0)
        return 0;
    return qx::markup::PresetLineWidth(selection);
}

} // namespace qx::markupui
