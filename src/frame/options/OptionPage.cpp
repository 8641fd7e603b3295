/*
 * Runs the pages' binder tables in both directions and reads the opened pages back when a sheet
 * ends with OK.
 */
#include "frame/options/OptionPage.h"

#include "frame/options/OptionsTreeImages.h"
#include "util/controls/TreeOptionsCtrl.h"

namespace qx::options {

bool COptionPage::UpdateData(BOOL save)
{
    // Comes before Bindings is called, so that text still being typed in the tree is in its row
    // when the rows are read.
    if (save && m_pTree)
        m_pTree->UpdateAndDestroyEditor();
    qx::util::CDataExchange dx(this, save);
    const std::vector<qx::util::OPTIONBINDING> rows = Bindings();
    return qx::util::ExchangeBindings(dx, rows);
}

void CommitShownPages(qx::util::CTreePropertySheet& sheet)
{
    // Pages of another kind fail the cast and are skipped, and an unopened page has no controls
    // for its OnOK to read.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (auto* page = qobject_cast<COptionPage*>(sheet.GetPageAt(i)); page && page->IsCreated())
            page->OnOK();
}

qx::util::CTreeOptionsCtrl* NewOptionsTree(QWidget* page)
{
    auto* tree = new qx::util::CTreeOptionsCtrl(page);
    tree->setObjectName(QStringLiteral("1158"));
    tree->SetImageList(OptionsTreeImages());
    // Themed boxes: every system this runs on has the styled look.
    tree->SetUseThemes(TRUE);
    return tree;
}

} // namespace qx::options
