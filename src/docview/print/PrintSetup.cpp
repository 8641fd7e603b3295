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
    if (dialog.exec() == QDialog::Accepted)
        RememberPrinter(printer);
}

void InstallPrintEditors(std::function<CQuorvexDoc*()> activeDocument)
{
    CPageSetup::SetActiveDocumentSource(std::move(activeDocument));
    CSettings::SetPageSetupEditor(&CPageSetupSheet::Edit);
}

} // namespace qx::print
