/*
 * Offers the pages of a property sheet through a tree, keeping tree rows and page stack matched by
 * position: m_items gets one row per page, in the order of AddPage. Picking a row sends its
 * position to OnNavigation; SelectNavigation goes the other way and makes a row current. Callers
 * add a category, then its pages, and call Finish last.
 */
#include "util/controls/TreePropertySheet.h"

#include "util/controls/DialogButtons.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::util {

CTreePropertySheet::CTreePropertySheet(const QString& caption, QWidget* parent)
    : CPropertySheetBase(caption, parent)
{
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setFixedWidth(150);
    m_pTree->setRootIsDecorated(false);
    row->addWidget(m_pTree);
    row->addWidget(PageStack(), 1);
    AddOkCancel(this, column, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Category rows are absent from m_items, so they select no page.
        const auto it = std::find(m_items.begin(), m_items.end(), current);
        if (current && it != m_items.end())
            OnNavigation(static_cast<int>(it - m_items.begin()));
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
    // Row and page must be added as a pair, since a row's position serves as the page index.
    m_items.push_back(new QTreeWidgetItem(category, {page->Title()}));
    AppendPage(page);
}

void CTreePropertySheet::Finish()
{
    m_pTree->expandAll();
    if (GetPageCount() > 0)
        SetActivePage(0);
}

void CTreePropertySheet::SelectNavigation(int index)
{
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        m_pTree->setCurrentItem(m_items[static_cast<std::size_t>(index)]);
}

} // namespace qx::util
