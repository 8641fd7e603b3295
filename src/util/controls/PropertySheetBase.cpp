/*
 * Holds the pages in a stacked widget and keeps the derived class's navigation in step with it. A
 * pick there enters through OnNavigation, SetActivePage asks the page being left, and ShowPage
 * builds the new page, brings it up and marks it through SelectNavigation. The navigation must
 * list its entries in the order of m_pages, since an index is all the two exchange.
 */
#include "util/controls/PropertySheetBase.h"

#include <QLayout>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>

namespace qx::util {

CTreePropertyPage::CTreePropertyPage(const char* resource, const QString& title, const QString& helpTopic,
                                     QWidget* parent)
    : QWidget(parent), m_szTitle(title), m_szHelpTopic(helpTopic)
{
    setObjectName(QString::fromLatin1(resource));
}

void CTreePropertyPage::Create()
{
    if (m_bCreated)
        return;
    // Set before OnInitDialog, so that a Create call made from within it returns at once.
    m_bCreated = true;
    OnInitDialog();
}

CPropertySheetBase::CPropertySheetBase(const QString& caption, QWidget* parent)
    : QDialog(parent), m_pStack(new QStackedWidget(this))
{
    setWindowTitle(caption);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (CTreePropertyPage* page = GetActivePageAt(); page && !page->HelpTopic().isEmpty())
            ShowPageHelp(page, page->HelpTopic());
    });
}

CPropertySheetBase::~CPropertySheetBase() = default;

void CPropertySheetBase::AppendPage(CTreePropertyPage* page)
{
    m_pages.push_back(page);
    m_pStack->addWidget(page);
}

CTreePropertyPage* CPropertySheetBase::GetActivePageAt() const
{
    return qobject_cast<CTreePropertyPage*>(m_pStack->currentWidget());
}

int CPropertySheetBase::GetActiveIndex() const
{
    // With no pages there is no active one, and the result is -1.
    const auto it = std::find(m_pages.begin(), m_pages.end(), GetActivePageAt());
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

bool CPropertySheetBase::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    CTreePropertyPage* active = GetActivePageAt();
    const CTreePropertyPage* next = m_pages[static_cast<std::size_t>(index)];
    // The stack makes the first page added its current one before it is built; such a page has no
    // filled controls to check, so it is not asked. Picking the active page again asks nothing
    // either.
    if (active && active != next && active->IsCreated() && !active->OnKillActive())
        return false;
    ShowPage(index);
    return true;
}

void CPropertySheetBase::ShowPage(int index)
{
    CTreePropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    page->Create();
    m_pStack->setCurrentWidget(page);
    // A page built just now lays out its controls at once, so they can be reached at once.
    if (QLayout* layout = page->layout())
        layout->activate();
    // Marking the entry can make the navigation report a change; the flag has OnNavigation ignore
    // that echo.
    m_bSwitching = true;
    SelectNavigation(index);
    m_bSwitching = false;
}

void CPropertySheetBase::OnNavigation(int index)
{
    if (m_bSwitching || index < 0 || index >= GetPageCount())
        return;
    if (!SetActivePage(index)) {
        // The page refused to be left: the navigation goes back to it.
        m_bSwitching = true;
        SelectNavigation(GetActiveIndex());
        m_bSwitching = false;
    }
}

void CPropertySheetBase::accept()
{
    // Every page that was shown checks its values before the sheet closes; the first that
    // refuses is brought to the front.
    for (int i = 0; i < GetPageCount(); ++i) {
        CTreePropertyPage* page = GetPageAt(i);
        if (page->IsCreated() && !page->OnKillActive()) {
            // SetActivePage would first ask the page in front, which could refuse and keep the
            // failing page hidden.
            ShowPage(i);
            return;
        }
    }
    QDialog::accept();
}

void CPropertySheetBase::ShowPageHelp(CTreePropertyPage*, const QString&) {}

} // namespace qx::util
