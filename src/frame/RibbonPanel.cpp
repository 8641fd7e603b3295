/*
 * Builds a ribbon panel's layout element by element and switches it between its full body and a
 * single button, with the category deciding which by width. Add keeps the open column and row in
 * members, so the order of calls shapes the layout. The body widget exists once: the panel's
 * layout holds it, ShowPopup lends it to a popup, and eventFilter takes it back on close.
 * CRibbonCategory::Arrange runs on resize and show, compares the measured widths and calls
 * SetCollapsed on its panels.
 */
#include "frame/RibbonPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::frame {

namespace {

constexpr int kSmallRows = 3;

} // namespace

CRibbonPanel::CRibbonPanel(const QString& title, const QIcon& icon, QWidget* parent)
    : QWidget(parent), m_szTitle(title)
{
    // A panel is as wide as its elements; the category collapses those that do not fit.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 1, 0);
    outer->setSpacing(0);

    m_pBody = new QWidget(this);
    m_pBody->setObjectName(QStringLiteral("body"));
    auto* body = new QVBoxLayout(m_pBody);
    body->setContentsMargins(3, 2, 3, 1);
    body->setSpacing(1);
    m_pContent = new QHBoxLayout;
    m_pContent->setSpacing(2);
    m_pContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addLayout(m_pContent, 1);
    auto* caption = new QLabel(title, m_pBody);
    caption->setAlignment(Qt::AlignCenter);
    caption->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(caption);
    outer->addWidget(m_pBody);

    m_pCollapsed = new QToolButton(this);
    m_pCollapsed->setObjectName(QStringLiteral("collapsed"));
    m_pCollapsed->setIcon(icon);
    m_pCollapsed->setIconSize(QSize(16, 16));
    m_pCollapsed->setText(title);
    m_pCollapsed->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pCollapsed->setAutoRaise(true);
    m_pCollapsed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pCollapsed->hide();
    connect(m_pCollapsed, &QToolButton::clicked, this, &CRibbonPanel::ShowPopup);
    outer->addWidget(m_pCollapsed);
}

// Forgets the open column and row without deleting them, since m_pContent owns the layouts. The
// next small element then starts a fresh column to the right of whatever was just added.
void CRibbonPanel::CloseColumns()
{
    m_pSmallColumn = nullptr;
    m_nSmallRows = 0;
    m_pGroupColumn = nullptr;
    m_pGroupRow = nullptr;
    m_nGroup = 0;
}

void CRibbonPanel::Add(QWidget* element, Size size, int group)
{
    element->setParent(m_pBody);
    m_elements.push_back(element);
    if (size == Size::Large) {
        CloseColumns();
        m_pContent->addWidget(element, 0, Qt::AlignTop);
        return;
    }
    if (group == 0) {
        m_pGroupColumn = nullptr;
        m_pGroupRow = nullptr;
        m_nGroup = 0;
        // A full column is noticed when the next element arrives: of four ungrouped small
        // elements, three fill the first column and the fourth opens a second.
        if (!m_pSmallColumn || m_nSmallRows == kSmallRows) {
            m_pSmallColumn = new QVBoxLayout;
            m_pSmallColumn->setSpacing(0);
            m_pSmallColumn->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            m_pContent->addLayout(m_pSmallColumn);
            m_nSmallRows = 0;
        }
        m_pSmallColumn->addWidget(element, 0, Qt::AlignLeft);
        ++m_nSmallRows;
        return;
    }
    // The buttons of one group sit side by side; the groups of a panel stack.
    m_pSmallColumn = nullptr;
    if (!m_pGroupColumn) {
        m_pGroupColumn = new QVBoxLayout;
        m_pGroupColumn->setSpacing(2);
        m_pGroupColumn->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_pContent->addLayout(m_pGroupColumn);
    }
    // Just the last group number is remembered, so groups 1, 1, 2 give two rows, while 1, 2, 1
    // would give three. Callers must add the elements of one group consecutively.
    if (!m_pGroupRow || m_nGroup != group) {
        m_pGroupRow = new QHBoxLayout;
        m_pGroupRow->setSpacing(0);
        m_pGroupRow->setAlignment(Qt::AlignLeft);
        m_pGroupColumn->addLayout(m_pGroupRow);
        m_nGroup = group;
    }
    m_pGroupRow->addWidget(element);
}

void CRibbonPanel::AddSeparator()
{
    CloseColumns();
    auto* line = new QFrame(m_pBody);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_pContent->addWidget(line);
}

int CRibbonPanel::GetFullWidth() const
{
    // The extra pixel is the outer layout's right margin, where paintEvent draws the dividing
    // line. Asking the body itself gives the full width even while it is hidden or in the popup.
    return m_pBody->sizeHint().width() + 1;
}

int CRibbonPanel::GetCollapsedWidth() const
{
    return m_pCollapsed->sizeHint().width() + 1;
}

void CRibbonPanel::SetCollapsed(bool collapsed)
{
    if (collapsed == m_bCollapsed)
        return;
    // The flag must change before the popup closes: close() delivers the close event at once, and
    // eventFilter reads the flag to decide whether the returned body is visible.
    m_bCollapsed = collapsed;
    if (m_pPopup)
        m_pPopup->close();
    m_pBody->setVisible(!collapsed);
    m_pCollapsed->setVisible(collapsed);
}

void CRibbonPanel::ShowPopup()
{
    if (!m_bCollapsed || m_pPopup)
        return;
    // The panel's own body moves into the popup while it is open and comes back when it closes.
    m_pPopup = new QFrame(this, Qt::Popup);
    m_pPopup->setObjectName(QStringLiteral("panelPopup"));
    static_cast<QFrame*>(m_pPopup)->setFrameShape(QFrame::StyledPanel);
    m_pPopup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_pPopup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_pBody);
    // SetCollapsed hid the body explicitly, and a layout does not show such a child by itself.
    m_pBody->show();
    m_pPopup->installEventFilter(this);
    QPoint at = m_pCollapsed->mapToGlobal(QPoint(0, m_pCollapsed->height()));
    const QSize size = m_pPopup->sizeHint();
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        // Keeps the popup on the screen: with free running from 0 to 1919 and a popup 300 wide, a
        // button at 1800 gives x = 1619. The inner max keeps the upper bound from falling below
        // the lower one when the popup is wider than the screen, which std::clamp does not allow.
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - size.width())));
    }
    m_pPopup->move(at);
    m_pPopup->show();
}

bool CRibbonPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pPopup && event->type() == QEvent::Close) {
        // The body must leave the popup here, because WA_DeleteOnClose destroys the popup with its
        // children. setParent also hides the body, so its visibility is set again below.
        m_pBody->setParent(this);
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_pBody);
        m_pBody->setVisible(!m_bCollapsed);
        m_pPopup = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void CRibbonPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

// ---- category -----------------------------------------------------------------------------------

CRibbonCategory::CRibbonCategory(const QString& name, QWidget* parent) : QWidget(parent), m_szName(name)
{
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(2, 0, 2, 0);
    m_pLayout->setSpacing(2);
    m_pLayout->addStretch(1);
    // An ignored width lets the parent make the category narrower than its panels need, which is
    // when Arrange has to collapse some.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CRibbonCategory::AddPanel(CRibbonPanel* panel)
{
    // The last layout item is the stretch that pushes the panels left, so a new panel goes just
    // before it.
    m_pLayout->insertWidget(m_pLayout->count() - 1, panel);
    m_panels.push_back(panel);
}

void CRibbonCategory::Arrange(int width)
{
    const QMargins margins = m_pLayout->contentsMargins();
    int total = margins.left() + margins.right();
    for (const CRibbonPanel* panel : m_panels)
        total += panel->GetFullWidth() + m_pLayout->spacing();
    size_t keep = m_panels.size();
    // Full widths of 300, 200 and 150 with margins and spacing make 660. At width 500 and 50 per
    // collapsed panel, the total drops to 560 and then 410, so keep ends at 1. If nothing fits,
    // keep reaches 0 and all panels collapse.
    while (keep > 0 && total > width) {
        --keep;
        total -= m_panels[keep]->GetFullWidth() - m_panels[keep]->GetCollapsedWidth();
    }
    for (size_t i = 0; i < m_panels.size(); ++i)
        m_panels[i]->SetCollapsed(i >= keep);
}

void CRibbonCategory::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange(width());
}

void CRibbonCategory::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Arrange(width());
}

} // namespace qx::frame
