// The Options sheet of the main window: its categories and pages, the values copied into the
// pages before it shows and back into the settings after OK. Cancel changes nothing (except the
// look, which applies as it is clicked).
#pragma once

#include "frame/options/ExportOptionPages.h"
#include "frame/options/MarkupOptionPages.h"
#include "util/controls/TreePropertySheet.h"

#include <functional>

namespace qx::options {

class CWorkSpaceOptions;
class CAdvancedSettings;
class COtherOptions;
class CCustomizePageOne;
class CHpglPage;
class COtherFormats;

// What the sheet needs of the window it belongs to.
struct OPTIONSHOST {
    // Restyles the window with a look index (and its document tabs).
    std::function<void(int look)> applyVisualManager;
    // Re-renders and repaints the active document's view, if there is one.
    std::function<void()> redrawActiveView;
    // Whether the program may show its own file and folder explorer.
    bool explorerAvailable = true;
};

class COptionsSheet : public qx::util::CTreePropertySheet {
    Q_OBJECT
public:
    explicit COptionsSheet(const OPTIONSHOST& host, QWidget* parent = nullptr);

    // Copies the settings into the pages.
    void LoadPages();
    // Copies the pages' values back into the settings, with what follows a change.
    void StorePages();

    CWorkSpaceOptions* m_pGeneral;
    CAdvancedSettings* m_pAdvanced;
    COtherOptions* m_pAssociation;
    CCustomizePageOne* m_pLook;
    EXPORTPAGES m_export;
    CHpglPage* m_pHpgl;
    COtherFormats* m_pOtherFormats;
    MARKUPPAGES m_markup;

protected:
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override;

private:
    OPTIONSHOST m_host;
};

// Runs the sheet modally; true after OK.
bool RunOptionsSheet(const OPTIONSHOST& host, QWidget* parent);

} // namespace qx::options
