// The element property sheet: a tree of the element's pages beside the active page, OK and
// Cancel. A page is filled when it is first shown; after OK only the pages that were shown write
// their values back, so a page the user never opened hands back what it was given.
#pragma once

#include "docview/MarkupDialogs.h"

#include "util/controls/TreePropertySheet.h"

#include <memory>
#include <vector>

namespace qx::markupui {

class CElementPage;

// The page for one entry of the sheet's list, or null for one this program does not show.
std::unique_ptr<CElementPage> NewElementPage(qx::docview::ElementPage page,
                                             const qx::docview::ELEMENTSHEET& sheet);

class CElementSheet : public qx::util::CTreePropertySheet {
    Q_OBJECT
public:
    explicit CElementSheet(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent = nullptr);
    ~CElementSheet() override;

    CElementPage* GetPage(int index) const;
    CElementPage* GetActivePage() const;
    // The values after OK: the shown pages' parts written over `sheet`.
    void Store(qx::docview::ELEMENTSHEET& sheet) const;

protected:
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override;
};

// Runs the sheet over `sheet.pages`; true and the values written back after OK.
bool RunElementSheetDialog(qx::docview::ELEMENTSHEET& sheet);

} // namespace qx::markupui
