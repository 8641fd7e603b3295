/*
 * Builds the element property sheet from the page kinds listed in an ELEMENTSHEET, runs it modally
 * and collects the results. The constructor asks NewElementPage for a page per listed kind and
 * files those it gets under one tree category. The same structure is the input when pages are
 * built and the output when Store calls OnOK on them, and Store runs only after the dialog was
 * accepted.
 */
#include "markup/ui/ElementSheet.h"

#include "app/Settings.h"
#include "markup/ui/EntityPages.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QTreeWidgetItem>

namespace qx::markupui {

using qx::docview::ELEMENTSHEET;
using qx::docview::ElementPage;

std::unique_ptr<CElementPage> NewElementPage(ElementPage page, const ELEMENTSHEET& sheet)
{
    const bool metric = theSettings.Metric != 0;
    switch (page) {
    case ElementPage::Properties:
        return std::make_unique<CEntityPageProperties>(sheet, metric);
    case ElementPage::ArrowElement:
        return std::make_unique<CEntityPageArrowElement>(sheet, metric);
    case ElementPage::Text:
        return std::make_unique<CEntityPageText>(sheet, metric);
    case ElementPage::ArrowText:
        return std::make_unique<CEntityPageArrowText>(sheet, metric);
    case ElementPage::Stamp:
        return std::make_unique<EntityPageStamp>(sheet);
    case ElementPage::Note:
        return std::make_unique<CEntityPageNote>(sheet);
    case ElementPage::DimensionLine:
        return std::make_unique<CEntityPageDimensionLine>(sheet, metric);
    case ElementPage::Area:
        return std::make_unique<CEntityPageArea>(sheet, metric);
    case ElementPage::Hyperlink:
        return std::make_unique<CEntityPageHyperlink>(sheet);
    case ElementPage::State:
        return std::make_unique<CEntityPageState>(sheet);
    case ElementPage::Xml:
        return std::make_unique<CEntityPageXML>(sheet);
    // A kind without a page gives null, which the sheet's constructor skips, so the sheet can hold
    // fewer pages than sheet.pages has entries.
    default:
        return nullptr;
    }
}

CElementSheet::CElementSheet(const ELEMENTSHEET& sheet, QWidget* parent)
    : CTreePropertySheet(theSettings.GetUIText(21), parent)
{
    QTreeWidgetItem* category = AddCategory(theSettings.GetUIText(22));
    // release() hands the page over to the sheet, so this code must not delete it afterwards.
    for (ElementPage kind : sheet.pages)
        if (std::unique_ptr<CElementPage> page = NewElementPage(kind, sheet))
            AddPage(category, page.release());
    Finish();
}

CElementSheet::~CElementSheet() = default;

CElementPage* CElementSheet::GetPage(int index) const
{
    // The downcast holds because the constructor adds nothing but CElementPage objects.
    return static_cast<CElementPage*>(GetPageAt(index));
}

CElementPage* CElementSheet::GetActivePage() const
{
    return static_cast<CElementPage*>(GetActivePageAt());
}

void CElementSheet::Store(ELEMENTSHEET& sheet) const
{
    // A page that was never created has not run OnInitDialog, so its controls are still blank;
    // calling OnOK on it would write those blanks over real values.
    for (int i = 0; i < GetPageCount(); ++i)
        if (CElementPage* page = GetPage(i); page->IsCreated())
            page->OnOK(sheet);
}

void CElementSheet::ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic)
{
    qx::markupui::ShowHelp(page, topic);
}

bool RunElementSheetDialog(ELEMENTSHEET& sheet)
{
    CElementSheet dialog(sheet);
    // With no page to show, the dialog is not opened and the result is the same as for Cancel.
    if (dialog.GetPageCount() == 0 || dialog.exec() != QDialog::Accepted)
        return false;
    // Store reads the live controls, so it has to run while the dialog object still exists.
    dialog.Store(sheet);
    return true;
}

bool CWindowMarkupDialogs::RunElementSheet(ELEMENTSHEET& sheet)
{
    return RunElementSheetDialog(sheet);
}

} // namespace qx::markupui
