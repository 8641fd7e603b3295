// The export options sheet that Save As and Batch Convert open ("More Options..."), and the
// "Save Security Options" dialog, as the settings' editors.
#pragma once

#include "frame/options/ExportOptionPages.h"
#include "util/controls/PropertySheetLogo.h"

class CSettings;

namespace qx::options {

class CExportOptionsSheet : public qx::util::CPropertySheetLogo {
    Q_OBJECT
public:
    explicit CExportOptionsSheet(QWidget* parent = nullptr);

    EXPORTPAGES m_pages;

protected:
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override;
};

// The settings' export options editor: fills the sheet from the settings, runs it, and copies
// the values back after OK only (TRUE). The settings' argument is a flag here: TRUE lets the
// resolution and bits per pixel be changed; the sheet always opens on "General".
BOOL EditExportOptions(CSettings& settings, int enableRasterOptions);
// Runs the "Save Security Options" dialog on the save-security values, which come back unless
// the dialog ended with 0. No command offers it.
void EditSaveSecurity(CSettings& settings);
// Makes the settings open the export options sheet.
void InstallExportOptionsEditors();

} // namespace qx::options
