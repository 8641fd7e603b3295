// A property sheet in the tree look: category rows and their pages in a 150-pixel tree beside
// the active page, OK and Cancel, no Apply. A page is built when it is first shown; leaving a
// page asks it to check its values first; after OK only the pages that were shown write their
// values back, so a page the user never opened hands back what it was given. F1 asks the sheet
// for the active page's help topic.
#pragma once

#include "util/controls/PropertySheetBase.h"

#include <QString>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qx::util {

class CTreePropertySheet : public CPropertySheetBase {
    Q_OBJECT
public:
    explicit CTreePropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~CTreePropertySheet() override;

    // A category row with the pages added to it after.
    QTreeWidgetItem* AddCategory(const QString& name);
    // The sheet takes the page.
    void AddPage(QTreeWidgetItem* category, CTreePropertyPage* page);
    // Expands the tree and shows the first page; after the last AddPage.
    void Finish();

    QTreeWidget* GetNavigationTree() const { return m_pTree; }

protected:
    void SelectNavigation(int index) override;

private:
    std::vector<QTreeWidgetItem*> m_items;
    QTreeWidget* m_pTree;
};

} // namespace qx::util
