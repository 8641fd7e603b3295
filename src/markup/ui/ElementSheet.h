// The element property sheet: a tree of the element's pages beside the active page, OK and
// Cancel. A page is filled when it is first shown; after OK only the pages that were shown write
// their values back, so a page the user never opened hands back what it was given.
#pragma once

#include "docview/MarkupDialogs.h"

#include <QDialog>

#include <memory>
#include <vector>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::markupui {

class CElementPage;

// The page for one entry of the sheet's list, or null for one this program does not show.
std::unique_ptr<CElementPage> NewElementPage(qx::docview::ElementPage page, const qx::docview::ELEMENTSHEET& sheet);

class CElementSheet : public QDialog {
    Q_OBJECT
public:
    explicit CElementSheet(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    ~CElementSheet() override;

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CElementPage* GetPage(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
    CElementPage* GetActivePage() const;
    // Leaves the active page (when its values pass) and shows page `index`; false when refused.
    bool SetActivePage(int index);
    // The values after OK: the shown pages' parts written over `sheet`.
    void Store(qx::docview::ELEMENTSHEET& sheet) const;

    void accept() override;

private:
    void ShowPage(int index);
    void OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowHelp();

    std::vector<CElementPage*> m_pages;
    QTreeWidget* m_pTree;
    QStackedWidget* m_pStack;
    std::vector<QTreeWidgetItem*> m_items;
    bool m_bSwitching = false;
};

// Runs the sheet over `sheet.pages`; true and the values written back after OK.
bool RunElementSheetDialog(qx::docview::ELEMENTSHEET& sheet);

} // namespace qx::markupui
