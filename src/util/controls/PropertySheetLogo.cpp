/*
 * Gives the base sheet a tab bar as its navigation and paints a text into the space left of OK. A
 * tab change runs the base's OnNavigation, and the base answers through SelectNavigation. Pages
 * are added before DoModal, which picks the first one to show and then runs the dialog. The OK
 * button is kept because its position bounds the logo at each paint.
 */
#include "util/controls/PropertySheetLogo.h"

#include "util/controls/DialogButtons.h"

#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace qx::util {

CPropertySheetLogo::CPropertySheetLogo(const QString& caption, QWidget* parent, int firstPage)
    : CPropertySheetBase(caption, parent), m_pTabs(new QTabBar(this)),
      m_szLogoText(QStringLiteral("Quorvex")), m_nFirstPage(firstPage)
{
    // The title bar's "?" offers the same help as F1.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    m_pTabs->setDrawBase(true);
    m_pTabs->setExpanding(false);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addWidget(m_pTabs);
    PageStack()->setFrameShape(QFrame::StyledPanel);
    column->addWidget(PageStack(), 1);
    column->addSpacing(8);
    m_pOk = AddOkCancel(this, column, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) { OnNavigation(index); });
}

void CPropertySheetLogo::AddPage(CTreePropertyPage* page)
{
    AppendPage(page);
    // The first tab added becomes current and would signal it, building page 0 even when the sheet
    // is to open on another.
    const QSignalBlocker quiet(m_pTabs);
    m_pTabs->addTab(page->Title());
}

void CPropertySheetLogo::SetLogoFont(const QString& face, int height, int weight, bool italic, bool underline)
{
    m_logoFont = QFont(face);
    // The sign is dropped, so -12 gives 12 pixels; 0 becomes 1, as a pixel size must be above
    // zero.
    m_logoFont.setPixelSize(std::max(1, std::abs(height)));
    m_logoFont.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    m_logoFont.setItalic(italic);
    m_logoFont.setUnderline(underline);
}

int CPropertySheetLogo::DoModal()
{
    // With three pages, a first page of 7 becomes 2 and -1 becomes 0. Without pages the upper
    // bound would be -1, below the lower one, which clamp does not allow.
    if (GetPageCount() > 0)
        SetActivePage(std::clamp(m_nFirstPage, 0, GetPageCount() - 1));
    return exec();
}

void CPropertySheetLogo::SelectNavigation(int index)
{
    m_pTabs->setCurrentIndex(index);
}

QRect CPropertySheetLogo::LogoRect() const
{
    // The button's geometry is relative to the button box, so the box's offset within the sheet is
    // added.
    const QRect ok = m_pOk->geometry().translated(m_pOk->parentWidget()->mapTo(this, QPoint(0, 0)));
    const int left = m_pTabs->geometry().left();
    // QRect includes its corner points: when OK starts at 300, the rectangle ends at 299.
    return QRect(QPoint(left, ok.top()), QPoint(ok.left() - 1, ok.bottom()));
}

void CPropertySheetLogo::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (m_szLogoText.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(m_logoFont);
    const QRect rect = LogoRect();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Light below right, shadow on top: the name looks cut into the sheet.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect.translated(1, 1), flags, m_szLogoText);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect, flags, m_szLogoText);
}

} // namespace qx::util
