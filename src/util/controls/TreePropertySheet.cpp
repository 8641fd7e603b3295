#include "util/controls/TreePropertySheet.h"

#include "util/controls/DialogButtons.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QHeaderView>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    m_bCreated = true;
    OnInitDialog();
}

CTreePropertySheet::CTreePropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setFixedWidth(150);
    m_pTree->setRootIsDecorated(false);
    m_pStack = new QStackedWidget(this);
    row->addWidget(m_pTree);
    row->addWidget(m_pStack, 1);
    AddOkCancel(this, column, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CTreePropertySheet::OnTreeSelection);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (CTreePropertyPage* page = GetActivePageAt(); page && !page->HelpTopic().isEmpty())
            ShowPageHelp(page, page->HelpTopic());
    });
}

CTreePropertySheet::~CTreePropertySheet() = default;

QTreeWidgetItem* CTreePropertySheet::AddCategory(const QString& name)
{
    auto* category = new QTreeWidgetItem(m_pTree, {name});
    category->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    category->setFlags(Qt::ItemIsEnabled);
    return category;
}

void CTreePropertySheet::AddPage(QTreeWidgetItem* category, CTreePropertyPage* page)
{
    m_pages.push_back(page);
    m_items.push_back(new QTreeWidgetItem(category, {page->Title()}));
    m_pStack->addWidget(page);
}

void CTreePropertySheet::Finish()
{
    m_pTree->expandAll();
    if (!m_pages.empty())
        SetActivePage(0);
}

CTreePropertyPage* CTreePropertySheet::GetActivePageAt() const
{
    return qobject_cast<CTreePropertyPage*>(m_pStack->currentWidget());
}

int CTreePropertySheet::GetActiveIndex() const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), GetActivePageAt());
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

bool CTreePropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    CTreePropertyPage* active = GetActivePageAt();
    const CTreePropertyPage* next = m_pages[static_cast<std::size_t>(index)];
    if (active && active != next && active->IsCreated() && !active->OnKillActive())
        return false;
    ShowPage(index);
    return true;
}

void CTreePropertySheet::ShowPage(int index)
{
    CTreePropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    page->Create();
    m_pStack->setCurrentWidget(page);
    // A page built just now lays out its controls at once, so they can be reached at once.
    if (QLayout* layout = page->layout())
        layout->activate();
    m_bSwitching = true;
    m_pTree->setCurrentItem(m_items[static_cast<std::size_t>(index)]);
    m_bSwitching = false;
}

void CTreePropertySheet::OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_bSwitching || !current)
        return;
    const auto it = std::find(m_items.begin(), m_items.end(), current);
    if (it == m_items.end())
        return;
    if (!SetActivePage(static_cast<int>(it - m_items.begin()))) {
        // The page refused to be left: the tree goes back to it.
        m_bSwitching = true;
        m_pTree->setCurrentItem(previous);
        m_bSwitching = false;
    }
}

void CTreePropertySheet::accept()
{
    // Every page that was shown checks its values before the sheet closes; the first that
    // refuses is brought to the front.
    for (int i = 0; i < GetPageCount(); ++i) {
        CTreePropertyPage* page = GetPageAt(i);
        if (page->IsCreated() && !page->OnKillActive()) {
            ShowPage(i);
            return;
        }
    }
    QDialog::accept();
}

void CTreePropertySheet::ShowPageHelp(CTreePropertyPage*, const QString&) {}

} // namespace qx::util
