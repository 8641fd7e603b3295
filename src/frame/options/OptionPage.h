// What every page of the Options sheets shares: its values live in the page's own members, move
// to and from the controls through the page's binder table, are checked when the page is left
// and read back once more when the sheet ends with OK. A page the user never opened keeps the
// values it was given.
#pragma once

#include "util/controls/DataExchange.h"
#include "util/controls/TreePropertySheet.h"

#include <vector>

namespace qx::util {
class CTreeOptionsCtrl;
}

namespace qx::options {

class COptionPage : public qx::util::CTreePropertyPage {
    Q_OBJECT
public:
    using CTreePropertyPage::CTreePropertyPage;

    bool OnKillActive() override { return UpdateData(TRUE); }
    // The sheet ended with OK: the shown values become the page's values.
    virtual void OnOK() { UpdateData(TRUE); }

protected:
    // The page's controls and the members they show; rebuilt on every exchange, so rows of a
    // tree built later are in it.
    virtual std::vector<qx::util::OPTIONBINDING> Bindings() { return {}; }
    // Moves the values into the controls (FALSE) or checks and reads them back (TRUE).
    bool UpdateData(BOOL save);
    // The options tree of the page, whose open editor writes back before the page is read.
    qx::util::CTreeOptionsCtrl* m_pTree = nullptr;
};

// After OK: every page the user opened reads its controls back (the others keep their values).
void CommitShownPages(qx::util::CTreePropertySheet& sheet);

// An options tree with the pages' image strip and the application's look, named 1158.
qx::util::CTreeOptionsCtrl* NewOptionsTree(QWidget* page);

} // namespace qx::options
