#include "docview/print/PrintSetup.h"

#include "app/Settings.h"
#include "docview/print/PageSetupSheet.h"
#include "docview/print/PrinterRecord.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace qx::print {

namespace {

// The sheets a plot room prints on, offered when the printer is a PDF file.
constexpr std::array kPapers = {
    QPageSize::A4,    QPageSize::A3,     QPageSize::A2,    QPageSize::A1,
    QPageSize::A0,    QPageSize::Letter, QPageSize::Legal, QPageSize::Ledger,
    QPageSize::AnsiC, QPageSize::AnsiD,  QPageSize::AnsiE, QPageSize::ArchA,
    QPageSize::ArchB, QPageSize::ArchC,  QPageSize::ArchD, QPageSize::ArchE,
};

// Paper and orientation of a printer that is no print queue. The toolkit's page set-up serves
// print queues only; a PDF file is set up here.
bool EditFilePrinter(QPrinter& printer, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* paper = new QComboBox(&dialog);
    paper->setObjectName(QStringLiteral("Paper"));
    const QPageSize::PageSizeId current = printer.pageLayout().pageSize().id();
    for (const QPageSize::PageSizeId id : kPapers) {
        paper->addItem(QPageSize::name(id), static_cast<int>(id));
        if (id == current)
            paper->setCurrentIndex(paper->count() - 1);
    }
    form->addRow(QStringLiteral("&Size:"), paper);
    auto* portrait = new QRadioButton(QStringLiteral("P&ortrait"), &dialog);
    portrait->setObjectName(QStringLiteral("Portrait"));
    auto* landscape = new QRadioButton(QStringLiteral("L&andscape"), &dialog);
    landscape->setObjectName(QStringLiteral("Landscape"));
    auto* orientation = new QButtonGroup(&dialog);
    orientation->addButton(portrait);
    orientation->addButton(landscape);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto* turn = new QVBoxLayout;
    turn->addWidget(portrait);
    turn->addWidget(landscape);
    form->addRow(QStringLiteral("Orientation:"), turn);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(paper->currentData().toInt())));
    printer.setPageOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

} // namespace

void RunPrintSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const bool chosen = SetupAppPrinter(printer);
    bool accepted = false;
    if (!chosen || printer.outputFormat() != QPrinter::NativeFormat) {
        // Without a printer the print dialog prints to a PDF file: its paper is set up here.
        if (!chosen) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            if (AppPrinter().mode)
                ApplyMode(printer, *AppPrinter().mode);
        }
        accepted = EditFilePrinter(printer, parent);
    } else {
        QPageSetupDialog dialog(&printer, parent);
        // The program's own "Page Setup" sheet is another dialog; this one sets up the printer.
        dialog.setWindowTitle(QStringLiteral("Print Setup"));
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        RememberPrinter(printer);
}

void InstallPrintEditors(std::function<CQuorvexDoc*()> activeDocument)
{
    CPageSetup::SetActiveDocumentSource(std::move(activeDocument));
    CSettings::SetPageSetupEditor(&CPageSetupSheet::Edit);
}

} // namespace qx::print
