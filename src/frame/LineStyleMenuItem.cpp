/*
 * Puts a self-drawn line-width entry into a menu as a widget action. When a menu takes the action
 * in, Qt calls `createWidget`, and the row made there keeps no state of its own: it asks the item
 * for its size and has it do the drawing. Releasing the mouse on the row closes the menu and
 * triggers the action. The entry number decides the rest, as it picks the width from
 * `LineWidthTable` or marks the entry without a bar.
 */
#include "frame/LineStyleMenuItem.h"

#include "markup/MarkupDefaults.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace qx::frame {

namespace {

// Where the sample bar sits in the entry, and where the text starts beside it or without it.
constexpr int kBarLeft = 30;
constexpr int kBarRight = 80;
constexpr int kTextBesideBar = 85;
constexpr int kTextBox = 100;

class CLineStyleRow : public QWidget {
public:
    CLineStyleRow(CLineStyleMenuItem* item, QWidget* parent) : QWidget(parent), m_pItem(item)
    {
        setObjectName(QString::number(item->GetCommand()));
        // Qt sends the HoverEnter and HoverLeave events that `event` repaints on only with this
        // attribute set.
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }
    QSize sizeHint() const override { return m_pItem->GetSize(font()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto* menu = qobject_cast<const QMenu*>(parentWidget());
        // Arrow keys move the menu's active action without the pointer, so either one highlights
        // the row.
        const bool active = underMouse() || (menu && menu->activeAction() == m_pItem);
        m_pItem->Draw(painter, rect(), active, palette());
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the row and let go there chooses nothing.
        if (!rect().contains(event->position().toPoint()))
            return;
        // The drop-down closes before the command runs, as a menu entry's does.
        if (auto* menu = qobject_cast<QMenu*>(parentWidget()))
            menu->close();
        m_pItem->trigger();
    }

private:
    CLineStyleMenuItem* m_pItem;
};

} // namespace

// The clamp keeps `m_nEntry - 1` between 0 and 10 wherever the table is read: entry 0 becomes 1,
// and 20 becomes 12, which reads no table.
CLineStyleMenuItem::CLineStyleMenuItem(int entry, unsigned command, const QString& text, bool checked,
                                       QObject* parent)
    : QWidgetAction(parent), m_nEntry(std::clamp(entry, 1, kMoreWidths)), m_nCommand(command)
{
    setObjectName(QString::number(command));
    setText(text);
    setCheckable(true);
    setChecked(checked);
}

CLineStyleMenuItem::CLineStyleMenuItem(QObject* parent) : CLineStyleMenuItem(1, 0, QString(), false, parent)
{
}

void CLineStyleMenuItem::CopyFrom(const CLineStyleMenuItem& other)
{
    setObjectName(other.objectName());
    setText(other.text());
    setChecked(other.isChecked());
    m_nCommand = other.m_nCommand;
    m_nEntry = other.m_nEntry;
}

QString CLineStyleMenuItem::GetDisplayText() const
{
    if (m_nEntry >= kMoreWidths)
        return QStringLiteral("More widths...");
    return QString::asprintf("%1.3f mm", LineWidthTable[m_nEntry - 1]);
}

int CLineStyleMenuItem::GetBarThickness() const
{
    if (m_nEntry >= kMoreWidths)
        return 0;
    // Millimetres to inches, then 120 pixels to the inch, rounded to nearest: 1.0 mm gives 4.72,
    // so 5 pixels. Anything below about 0.106 mm rounds to 0 and is drawn without a bar.
    return static_cast<int>(LineWidthTable[m_nEntry - 1] / 25.4 * 120 + 0.5);
}

void CLineStyleMenuItem::Draw(QPainter& painter, const QRect& rect, bool highlighted,
                              const QPalette& palette) const
{
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, palette.color(highlighted ? QPalette::Midlight : QPalette::Window));
    int textLeft = kBarLeft;
    if (const int t = GetBarThickness(); t > 0) {
        // Centres the bar: in a row at top 0 with height 20, a bar of 5 starts at 7.
        const int top = (rect.top() + rect.top() + rect.height() - t) / 2;
        painter.fillRect(QRect(rect.left() + kBarLeft, top, kBarRight - kBarLeft, t),
                         palette.color(QPalette::WindowText));
        textLeft = kTextBesideBar;
    }
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRect(rect.left() + textLeft, inner.top(), kTextBox, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GetDisplayText());
    // Checked looks pressed in; the entry under the pointer looks raised.
    if (!isChecked() && !highlighted)
        return;
    const QColor shadow = palette.color(QPalette::Dark), light = palette.color(QPalette::Light);
    // The checked state wins over the highlight, so a checked entry stays sunken under the
    // pointer.
    const QColor& topLeft = isChecked() ? shadow : light;
    const QColor& bottomRight = isChecked() ? light : shadow;
    painter.setPen(topLeft);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
}

QSize CLineStyleMenuItem::GetSize(const QFont& font) const
{
    const QFontMetrics metrics(font);
    // The 90 covers the text's start at 85 plus 5 to spare. The entry number acts as a least
    // height in pixels, so later entries stay taller in a small font.
    return {metrics.horizontalAdvance(QStringLiteral("0.125 mm")) + 90,
            std::max(metrics.height(), m_nEntry) + 4};
}

QWidget* CLineStyleMenuItem::GetWidget() const
{
    const QList<QWidget*> rows = createdWidgets();
    return rows.isEmpty() ? nullptr : rows.front();
}

// The action owns the returned row. The row looks for its menu in `parent`; under another kind of
// widget it closes nothing and highlights only under the pointer.
QWidget* CLineStyleMenuItem::createWidget(QWidget* parent)
{
    return new CLineStyleRow(this, parent);
}

} // namespace qx::frame
