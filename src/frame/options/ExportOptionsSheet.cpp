/*
 * Runs the export pages in a sheet of their own, and the save security values in a small dialog,
 * both working on a CSettings that the caller passes. The values are copied in, edited on the
 * copies and copied back after acceptance, so a cancelled edit leaves the settings as they were.
 */
#include "frame/options/ExportOptionsSheet.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "frame/options/ConvertAdvanced.h"
#include "frame/options/ExportSettings.h"
#include "frame/options/FormatSecurity.h"
#include "frame/options/FormatsSettings.h"
#include "frame/options/OptionPage.h"
#include "frame/options/PageSecurity.h"

namespace qx::options {

CExportOptionsSheet::CExportOptionsSheet(QWidget* parent)
    : CPropertySheetLogo(QStringLiteral("Options"), parent, 0), m_pages(NewExportPages())
{
    SetLogoFont(theSettings.SerifFontName, 28, 700, true, false);
    // This is the order the pages are added in, with "General" first; it differs from the member
    // order of EXPORTPAGES.
    AddPage(m_pages.general);
    AddPage(m_pages.formats);
    AddPage(m_pages.security);
    AddPage(m_pages.advanced);
}

void CExportOptionsSheet::ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic)
{
    qx::docview::ShowDialogHelp(page, topic);
}

BOOL EditExportOptions(CSettings& settings, int enableRasterOptions)
{
    CExportOptionsSheet sheet;
    LoadExportPages(sheet.m_pages, settings, enableRasterOptions != 0);
    if (sheet.DoModal() != QDialog::Accepted)
        return FALSE;
    // Must come before the store, which copies the pages' members and never looks at their
    // controls.
    ReadShownPages(sheet);
    StoreExportPages(sheet.m_pages, settings);
    return TRUE;
}

void EditSaveSecurity(CSettings& settings)
{
    CFormatSecurity dialog;
    dialog.m_szPassword = settings.SavePassword;
    dialog.m_bAllowPrinting = settings.AllowPrinting;
    dialog.m_bAllowModifications = settings.AllowModifications;
    dialog.m_bAllowCopying = settings.AllowCopying;
    // 0 is QDialog::Rejected, so Cancel or closing the dialog leaves the settings unchanged.
    if (dialog.DoModal() == 0)
        return;
    settings.SavePassword = dialog.m_szPassword;
    settings.AllowPrinting = dialog.m_bAllowPrinting;
    settings.AllowModifications = dialog.m_bAllowModifications;
    settings.AllowCopying = dialog.m_bAllowCopying;
}

void InstallExportOptionsEditors()
{
    CSettings::SetExportOptionsEditor(&EditExportOptions);
}

} // namespace qx::options
