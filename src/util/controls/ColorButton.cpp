/*
 * Draws a button showing the current colour and drops down a menu whose single entry is a palette
 * panel. The setters for palette contents store their value and rebuild the menu, because a panel
 * reads the settings only while it is being made. A click on a swatch or the automatic entry goes
 * to Choose, which closes the menu, stores the choice and emits ColorChanged; the colour dialog
 * joins the same path through OnMore. SetColor and SetAutomatic called from outside change the
 * button without a signal.
 */
#include "util/controls/ColorButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace qx::util {

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorRefToQColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

// The inverse of ColorRefToQColor; alpha is dropped, so the top byte is 0 and the result can never
// equal kAutomatic.
COLORREF FromQColor(const QColor& c)
{
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

QIcon Swatch(COLORREF color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(ColorRefToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink
    // by 1 to keep the right and bottom edges inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

CColorButton::CColorButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(28, 14));
    m_pMenu = new QMenu(this);
    setMenu(m_pMenu);
    // Comes after setIconSize, since the swatch is drawn at iconSize().
    UpdateIcon();
}

void CColorButton::SetColors(std::span<const STANDARDCOLOR> colors, int columns)
{
    // The span is a view and copies nothing, so the caller's colour table must outlive this
    // button.
    m_colors = colors;
    // CreatePanel divides by the column count, so it must not be 0.
    m_nColumns = std::max(1, columns);
    BuildMenu();
}

void CColorButton::EnableAutomatic(const QString& label, COLORREF swatch)
{
    m_szAutomatic = label;
    m_automaticSwatch = swatch;
    BuildMenu();
    UpdateIcon();
}

void CColorButton::EnableOtherButton(const QString& label)
{
    m_szOther = label;
    BuildMenu();
}

void CColorButton::SetColor(COLORREF color)
{
    m_color = color & 0xFFFFFFu;
    // Tests the unmasked argument: 0xFFFFFFFF selects automatic, while white, 0x00FFFFFF, stays a
    // real colour. A value from GetColor can therefore be passed straight back.
    m_bAutomatic = color == kAutomatic;
    UpdateIcon();
}

void CColorButton::SetAutomatic()
{
    m_bAutomatic = true;
    UpdateIcon();
}

void CColorButton::Choose(bool automatic, COLORREF color)
{
    // A click on a widget inside a menu entry does not close the menu by itself.
    m_pMenu->close();
    if (automatic)
        SetAutomatic();
    else
        SetColor(color);
    // Sent for each pick, even when the same colour is chosen again.
    Q_EMIT ColorChanged();
}

void CColorButton::SetPaletteTitle(const QString& title)
{
    m_szTitle = title;
    BuildMenu();
}

void CColorButton::SetStoredNames(bool stored)
{
    m_bStoredNames = stored;
    BuildMenu();
}

void CColorButton::EnableTearOff(bool enable)
{
    m_pMenu->setTearOffEnabled(enable);
}

namespace {

// The palette as a menu entry that makes a panel for every menu showing it, so a torn-off copy
// of the menu gets working swatches too.
class CPaletteAction : public QWidgetAction {
public:
    CPaletteAction(QObject* parent, std::function<QWidget*(QWidget*)> create)
        : QWidgetAction(parent), m_create(std::move(create))
    {
    }

protected:
    QWidget* createWidget(QWidget* parent) override { return m_create(parent); }

private:
    std::function<QWidget*(QWidget*)> m_create;
};

} // namespace

// Entries with an empty label are left out. The swatch size is read here too, but its setter does
// not rebuild the menu, so it counts only for panels made afterwards.
QWidget* CColorButton::CreatePanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    if (!m_szAutomatic.isEmpty()) {
        auto* automatic = new QPushButton(Swatch(m_automaticSwatch, QSize(14, 14)), m_szAutomatic, panel);
        automatic->setObjectName(QStringLiteral("automatic"));
        automatic->setFlat(true);
        connect(automatic, &QPushButton::clicked, this, [this] { Choose(true, 0); });
        layout->addWidget(automatic);
    }
    if (!m_szTitle.isEmpty()) {
        auto* title = new QLabel(m_szTitle, panel);
        title->setObjectName(QStringLiteral("title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        auto* cell = new QToolButton(panel);
        cell->setObjectName(QStringLiteral("color%1").arg(i));
        cell->setAutoRaise(true);
        cell->setIconSize(m_swatchSize);
        cell->setIcon(Swatch(m_colors[i].color, m_swatchSize));
        const QString name = QString::fromLatin1(m_colors[i].name);
        cell->setToolTip(m_bStoredNames ? name : name.trimmed());
        const COLORREF color = m_colors[i].color;
        connect(cell, &QToolButton::clicked, this, [this, color] { Choose(false, color); });
        const int index = static_cast<int>(i);
        // Fills row by row: with 8 columns, colour 10 lands in row 1, column 2.
        grid->addWidget(cell, index / m_nColumns, index % m_nColumns);
    }
    layout->addLayout(grid);
    if (!m_szOther.isEmpty()) {
        auto* other = new QPushButton(m_szOther, panel);
        other->setObjectName(QStringLiteral("other"));
        other->setFlat(true);
        connect(other, &QPushButton::clicked, this, &CColorButton::OnMore);
        layout->addWidget(other);
    }
    return panel;
}

void CColorButton::BuildMenu()
{
    // The old action is a child of the menu, so clearing deletes it along with its panels.
    m_pMenu->clear();
    m_pMenu->addAction(new CPaletteAction(m_pMenu, [this](QWidget* parent) { return CreatePanel(parent); }));
}

void CColorButton::OnMore()
{
    m_pMenu->close();
    // The automatic choice has no colour of its own to start from, so the dialog opens on black.
    // Cancelling returns an invalid colour, and neither the choice nor the signal is touched.
    const QColor chosen = QColorDialog::getColor(ColorRefToQColor(m_bAutomatic ? 0 : m_color), this);
    if (chosen.isValid())
        Choose(false, FromQColor(chosen));
}

void CColorButton::UpdateIcon()
{
    if (m_bAutomatic) {
        setIcon(Swatch(m_automaticSwatch, iconSize()));
        setText(m_szAutomatic);
        return;
    }
    setIcon(Swatch(m_color, iconSize()));
    // A colour missing from the table leaves the name empty; if several entries share the colour,
    // the last one names it.
    QString name;
    for (const STANDARDCOLOR& c : m_colors)
        if (c.color == m_color)
            name = QString::fromLatin1(c.name).trimmed();
    setText(name);
}

} // namespace qx::util
