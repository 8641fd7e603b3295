#include "markup/ui/ElementSheet.h"

#include "app/Settings.h"
#include "markup/ui/EntityPages.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::markupui {

using qx::docview::ELEMENTSHEET;
using qx::docview::ElementPage;

std::unique_ptr<CElementPage> NewElementPage(ElementPage page, const ELEMENTSHEET& sheet)
{
    const bool metric = theSettings.Metric != 0;
    switch (page) {
    case ElementPage::Properties: return std::make_unique<CEntityPageProperties>(sheet, metric);
    case ElementPage::ArrowElement: return std::make_unique<CEntityPageArrowElement>(sheet, metric);
    case ElementPage::Text: return std::make_unique<CEntityPageText>(sheet, metric);
    case ElementPage::ArrowText: return std::make_unique<CEntityPageArrowText>(sheet, metric);
    case ElementPage::Stamp: return std::make_unique<EntityPageStamp>(sheet);
    case ElementPage::Note: return std::make_unique<CEntityPageNote>(sheet);
    case ElementPage::DimensionLine: return std::make_unique<CEntityPageDimensionLine>(sheet, metric);
    case ElementPage::Area: return std::make_unique<CEntityPageArea>(sheet, metric);
    case ElementPage::Hyperlink: return std::make_unique<CEntityPageHyperlink>(sheet);
    case ElementPage::State: return std::make_unique<CEntityPageState>(sheet);
    case ElementPage::Xml: return std::make_unique<CEntityPageXML>(sheet);
    default: return nullptr;
    }
}

CElementSheet::CElementSheet(const ELEMENTSHEET& sheet, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(theSettings.GetUIText(21));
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

    auto* category = new QTreeWidgetItem(m_pTree, {theSettings.GetUIText(22)});
    category->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    category->setFlags(Qt::ItemIsEnabled);
    for (ElementPage kind : sheet.pages) {
        std::unique_ptr<CElementPage> page = NewElementPage(kind, sheet);
        if (!page)
            continue;
        m_pages.push_back(page.get());
        m_items.push_back(new QTreeWidgetItem(category, {page->Title()}));
        m_pStack->addWidget(page.release());
    }
    m_pTree->expandAll();
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CElementSheet::OnTreeSelection);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CElementSheet::ShowHelp);
    if (!m_pages.empty())
        SetActivePage(0);
}

CElementSheet::~CElementSheet() = default;

CElementPage* CElementSheet::GetActivePage() const
{
    return qobject_cast<CElementPage*>(m_pStack->currentWidget());
}

bool CElementSheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    CElementPage* active = GetActivePage();
    const CElementPage* next = m_pages[static_cast<std::size_t>(index)];
    if (active && active != next && active->IsCreated() && !active->OnKillActive())
        return false;
    ShowPage(index);
    return true;
}

void CElementSheet::ShowPage(int index)
{
    CElementPage* page = m_pages[static_cast<std::size_t>(index)];
    page->Create();
    m_pStack->setCurrentWidget(page);
    m_bSwitching = true;
    m_pTree->setCurrentItem(m_items[static_cast<std::size_t>(index)]);
    m_bSwitching = false;
}

void CElementSheet::OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous)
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

void CElementSheet::accept()
{
    // Every page that was shown checks its values before the sheet closes; the first that refuses
    // is brought to the front.
    for (int i = 0; i < GetPageCount(); ++i) {
        CElementPage* page = GetPage(i);
        if (page->IsCreated() && !page->OnKillActive()) {
            ShowPage(i);
            return;
        }
    }
    QDialog::accept();
}

void CElementSheet::Store(ELEMENTSHEET& sheet) const
{
    for (CElementPage* page : m_pages)
        if (page->IsCreated())
            page->OnOK(sheet);
}

void CElementSheet::ShowHelp()
{
    if (CElementPage* page = GetActivePage(); page && !page->HelpTopic().isEmpty())
        qx::markupui::ShowHelp(page, page->HelpTopic());
}

bool RunElementSheetDialog(ELEMENTSHEET& sheet)
{
    CElementSheet dialog(sheet);
    if (dialog.GetPageCount() == 0 || dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Store(sheet);
    return true;
}

bool CWindowMarkupDialogs::RunElementSheet(ELEMENTSHEET& sheet)
{
    return RunElementSheetDialog(sheet);
}

} // namespace qx::markupui
