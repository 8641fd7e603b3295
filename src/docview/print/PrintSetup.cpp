#include "docview/print/PrintSetup.h"

#include "app/Settings.h"
#include "docview/print/PageSetupSheet.h"
#include "docview/print/PrinterRecord.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace qx::print {

void RunPrintSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetupAppPrinter(printer);
    QPageSetupDialog dialog(&printer, parent);
    // The program's own "Page Setup" sheet is another dialog; this one sets up the printer.
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    if (dialog.exec() == QDialog::Accepted)
        RememberPrinter(printer);
}

void InstallPrintEditors(std::function<CQuorvexDoc*()> activeDocument)
{
    CPageSetup::SetActiveDocumentSource(std::move(activeDocument));
    CSettings::SetPageSetupEditor(&CPageSetupSheet::Edit);
}

} // namespace qx::print
