/*
 * Builds and runs the print dialog that edits a QPrinter owned by its caller. The constructor
 * makes the controls; DoModal fills them through OnInitDialog, then shows the dialog or hands it
 * to a runner. Picking a printer entry changes the QPrinter at once and refills the resolution
 * list, while resolution, copies, range and portion wait in the controls until OK or Preview calls
 * StoreChoices. Results travel three ways: in the QPrinter, in theSettings, and in members the
 * caller reads after DoModal returns.
 */
#include "docview/print/QXPrintDialog.h"

#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/print/PrintQueueModule.h"
#include "docview/print/PrinterRecord.h"
#include "platform/LazyModule.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Kept inside a function so that it is made on first use, whatever the order of static
// initialisation. While it is empty, PrinterResolutions asks the queue.
CQXPrintDialog::ResolutionSource& Source()
{
    static CQXPrintDialog::ResolutionSource source;
    return source;
}

CQXPrintDialog::Runner& DialogRunner()
{
    static CQXPrintDialog::Runner runner;
    return runner;
}

// The resolutions the printer's queue offers. A PDF file or a queue without the option has none.
std::vector<std::pair<int, int>> QueueResolutions(const QPrinter& printer)
{
    std::vector<std::pair<int, int>> list;
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        return list;
    // When the module does not yield the function, the list stays empty, and FillResolutions
    // treats that like a queue without choices.
    if (const auto resolutions = qx::LazyModuleFunction<qx::print::QueueResolutionsFn>(
            qx::print::kPrintQueueModule, qx::print::kQueueResolutionsExport))
        resolutions(printer.printerName(), list);
    return list;
}

} // namespace

// The source is static and so shared by later dialogs too; an empty function brings the queue's
// own list back.
void CQXPrintDialog::SetResolutionSource(ResolutionSource source)
{
    Source() = std::move(source);
}

std::vector<std::pair<int, int>> CQXPrintDialog::PrinterResolutions(const QPrinter& printer)
{
    return Source() ? Source()(printer) : QueueResolutions(printer);
}

// Stays in force for later dialogs until replaced; an empty function makes DoModal use exec()
// again.
void CQXPrintDialog::SetRunner(Runner runner)
{
    DialogRunner() = std::move(runner);
}

// Lays out the controls but leaves their values to OnInitDialog, because the caller sets the
// public members (page bounds, portion, selected area) after construction.
CQXPrintDialog::CQXPrintDialog(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("160"));
    setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    m_pPrinterCombo = new QComboBox(printerBox);
    m_pPrinterCombo->setObjectName(QString::number(IDC_PRINTER));
    printerForm->addRow(QStringLiteral("&Name:"), m_pPrinterCombo);
    m_pResolution = new QComboBox(printerBox);
    m_pResolution->setObjectName(QString::number(IDC_RESOLUTION));
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(m_pResolution);
    resolutionRow->addWidget(new QLabel(QStringLiteral("DPI"), printerBox));
    printerForm->addRow(QStringLiteral("Resolution:"), resolutionRow);
    layout->addWidget(printerBox);

    auto* rangeBox = new QGroupBox(QStringLiteral("Print range"), this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    m_pRange = new QButtonGroup(this);
    // The id becomes both the object name and the group id. Buttons enter the layout in call
    // order, which is why the from/to row is added between two of these calls.
    const auto radio = [&](int id, const char* text) {
        auto* button = new QRadioButton(QString::fromLatin1(text), rangeBox);
        button->setObjectName(QString::number(id));
        m_pRange->addButton(button, id);
        rangeLayout->addWidget(button);
        return button;
    };
    m_pAll = radio(IDC_ALL, "&All");
    m_pPages = radio(IDC_PAGES, "Pa&ges");
    auto* pagesRow = new QHBoxLayout;
    m_pFrom = new QSpinBox(rangeBox);
    m_pFrom->setObjectName(QString::number(IDC_FROM));
    m_pTo = new QSpinBox(rangeBox);
    m_pTo->setObjectName(QString::number(IDC_TO));
    pagesRow->addWidget(new QLabel(QStringLiteral("from:"), rangeBox));
    pagesRow->addWidget(m_pFrom);
    pagesRow->addWidget(new QLabel(QStringLiteral("to:"), rangeBox));
    pagesRow->addWidget(m_pTo);
    rangeLayout->addLayout(pagesRow);
    m_pPortion = radio(IDC_PORTION, "&Displayed Portion");
    m_pSelected = radio(IDC_SELECTED_AREA, "S&elected Area");
    layout->addWidget(rangeBox);

    auto* copiesRow = new QFormLayout;
    m_pCopies = new QSpinBox(this);
    m_pCopies->setObjectName(QString::number(IDC_COPIES));
    m_pCopies->setRange(1, 9999);
    copiesRow->addRow(QStringLiteral("Number of &copies:"), m_pCopies);
    layout->addLayout(copiesRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Action buttons neither accept nor reject the dialog, so Page Setup and Preview need click
    // handlers of their own.
    auto* setup = buttons->addButton(QStringLiteral("Page &Setup..."), QDialogButtonBox::ActionRole);
    setup->setObjectName(QString::number(IDC_PAGE_SETUP));
    auto* preview = buttons->addButton(QStringLiteral("Preview"), QDialogButtonBox::ActionRole);
    preview->setObjectName(QString::number(IDC_PREVIEW));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    // Goes to OnOK and not straight to accept(), since the choices must be stored first and OnOK
    // may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CQXPrintDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, &CQXPrintDialog::OnPageSetup);
    connect(preview, &QPushButton::clicked, this, &CQXPrintDialog::OnPreview);
}

CQXPrintDialog::~CQXPrintDialog() = default;

int CQXPrintDialog::DoModal()
{
    OnInitDialog();
    // The runner gets a dialog whose controls are already filled, and its return value stands in
    // for that of exec().
    if (const Runner& runner = DialogRunner())
        return runner(*this);
    return exec();
}

void CQXPrintDialog::OnInitDialog()
{
    // A caller may fill the dialog before DoModal does. A second pass would reset choices already
    // made and connect the printer signal twice.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // The printers: the present one first, then the system's queues, then a PDF file, which
    // needs no printer at all.
    m_pPrinterCombo->clear();
    // A PDF printer is listed by its file path, which SelectPrinter also accepts when it ends in
    // ".pdf", so picking this entry again returns to that file.
    const QString present = m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName()
                                                                            : m_printer.printerName();
    if (!present.isEmpty())
        m_pPrinterCombo->addItem(present);
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name != present)
            m_pPrinterCombo->addItem(name);
    m_pPrinterCombo->addItem(QString::fromLatin1(kPdfFileEntry));
    m_pPrinterCombo->setCurrentIndex(0);
    m_nPrinterIndex = 0;
    // Connected after the list is filled: adding the first item already changes the index, and the
    // handler would then select a printer, or ask for a PDF file, before the user did anything.
    connect(m_pPrinterCombo, &QComboBox::currentIndexChanged, this, &CQXPrintDialog::OnPrinterChanged);

    m_pCopies->setValue(std::max(1, m_printer.copyCount()));
    // Keeps the range valid for odd bounds: a minimum of 0 becomes 1, and a maximum below the
    // minimum is raised to it, so 1 and 0 give 1 to 1.
    const int low = std::max(1, m_nMinPage);
    const int high = std::max(low, m_nMaxPage);
    m_pFrom->setRange(low, high);
    m_pTo->setRange(low, high);
    m_pFrom->setValue(low);
    m_pTo->setValue(high);
    (m_bPortionChosen ? m_pPortion : m_pAll)->setChecked(true);

    m_pSelected->setEnabled(m_bSelectedAreaEnabled);
    // Comes after the portion/all choice on purpose: the buttons share an exclusive group, so a
    // selected area wins over both.
    if (m_bSelectedAreaEnabled)
        m_pSelected->setChecked(true);
    FillResolutions();
}

// Applies the entry to m_printer immediately, not at OK. The resolutions are refilled afterwards
// because they belong to the printer just selected.
void CQXPrintDialog::OnPrinterChanged(int index)
{
    if (index < 0)
        return;
    if (m_pPrinterCombo->itemText(index) == QLatin1String(kPdfFileEntry) && !ChoosePdfFile()) {
        // No file chosen: the printer stays what it was.
        const QSignalBlocker quiet(m_pPrinterCombo);
        // Without the blocker this would emit currentIndexChanged and run the handler again for
        // the old entry.
        m_pPrinterCombo->setCurrentIndex(m_nPrinterIndex);
        return;
    }
    // For the PDF entry ChoosePdfFile has already pointed the printer at the file; the entry's
    // text is a label, not a printer name.
    if (m_pPrinterCombo->itemText(index) != QLatin1String(kPdfFileEntry))
        qx::print::SelectPrinter(m_printer, m_pPrinterCombo->itemText(index));
    // Moves on only after a successful choice, so a cancelled file dialog has a working entry to
    // return to.
    m_nPrinterIndex = index;
    FillResolutions();
}

bool CQXPrintDialog::ChoosePdfFile()
{
    // The file printed to last is proposed again.
    const QString last =
        m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName() : QString();
    QXCFileDialog dialog(false, QStringLiteral("pdf"), last,
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt,
                         QStringLiteral("Adobe PDF (*.pdf)|*.pdf||"), this);
    dialog.setWindowTitle(QString::fromLatin1(kPdfFileEntry).remove(QStringLiteral("...")));
    if (dialog.DoModal() != QDialog::Accepted || dialog.GetPathName().isEmpty())
        return false;
    QString path = dialog.GetPathName();
    // SelectPrinter knows a PDF path by its ending: "plan" becomes "plan.pdf", while "PLAN.PDF"
    // stays as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // OnOK reads this flag so as not to ask again about a file named in this dialog.
    m_bPdfFileChosen = qx::print::SelectPrinter(m_printer, path);
    return m_bPdfFileChosen;
}

void CQXPrintDialog::FillResolutions()
{
    m_pResolutions = PrinterResolutions(m_printer);
    m_pResolution->clear();
    if (m_pResolutions.empty()) {
        // Nothing to choose from (a PDF file, a queue that lists none): the box shows the
        // resolution the printer prints at, and OK leaves it as it is.
        m_pResolution->addItem(QString::number(m_printer.resolution()));
        m_pResolution->setEnabled(false);
        return;
    }
    m_pResolution->setEnabled(true);
    // Index 0 is also the fallback: with 300, 600 and 1200 listed, a last used 600 selects index
    // 1, and a last used 720 selects 300.
    int chosen = 0;
    for (std::size_t i = 0; i < m_pResolutions.size(); ++i) {
        m_pResolution->addItem(QString::number(m_pResolutions[i].first));
        if (m_pResolutions[i].first == theSettings.LastUsedResolution && chosen == 0)
            chosen = static_cast<int>(i);
    }
    m_pResolution->setCurrentIndex(chosen);
}

// Shared by OK and Preview, so a preview also leaves its choices in the printer and in
// theSettings.
void CQXPrintDialog::StoreChoices()
{
    theSettings.PrintPortion = m_pPortion->isChecked() ? 1 : 0;
    const int index = m_pResolution->currentIndex();
    // An empty list means the box merely shows the printer's resolution; that number must not
    // replace LastUsedResolution.
    if (!m_pResolutions.empty() && index >= 0 && static_cast<std::size_t>(index) < m_pResolutions.size()) {
        // The printer's resolution takes the x value; QPrinter has one resolution for both.
        m_printer.setResolution(m_pResolutions[static_cast<std::size_t>(index)].first);
        theSettings.LastUsedResolution = m_pResolutions[static_cast<std::size_t>(index)].first;
    }
    m_printer.setCopyCount(m_pCopies->value());
    if (m_pPages->isChecked()) {
        m_printer.setPrintRange(QPrinter::PageRange);
        // A reversed range collapses to its first page: from 5 to 3 prints page 5. ToPage follows
        // the same rule.
        m_printer.setFromTo(m_pFrom->value(), std::max(m_pFrom->value(), m_pTo->value()));
    } else {
        // Also taken for the displayed portion and the selected area, which the caller learns from
        // PrintPortion and m_bSelectedArea instead.
        m_printer.setPrintRange(QPrinter::AllPages);
    }
    m_bSelectedArea = m_bSelectedAreaEnabled && m_pSelected->isChecked() ? TRUE : FALSE;
}

void CQXPrintDialog::OnOK()
{
    // Without a printer there is nothing to print on until a PDF file is chosen. A PDF file that
    // is there already (the last print's) is not written over unasked: the next drawing printed
    // would silently take the place of the last one. The user names the file again, or agrees
    // to replace it.
    const bool pdf = m_printer.outputFormat() == QPrinter::PdfFormat;
    // The order of the tests matters, as ChoosePdfFile opens a dialog: it is reached only for a
    // PDF printer whose file was not named here and is either unnamed or already on disk.
    // Cancelling it keeps the print dialog open.
    if (pdf && !m_bPdfFileChosen &&
        (m_printer.outputFileName().isEmpty() || QFileInfo::exists(m_printer.outputFileName())) &&
        !ChoosePdfFile())
        return;
    StoreChoices();
    accept();
}

void CQXPrintDialog::OnPreview()
{
    StoreChoices();
    // The dialog ends as rejected, so the caller has to test this flag before it looks at the
    // result.
    m_bPreviewRequested = TRUE;
    // Closes as cancelled once the click is handled; the caller opens the preview.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void CQXPrintDialog::OnPageSetup()
{
    // Edits the global settings and leaves the dialog open; the choices in its controls still wait
    // for OK or Preview.
    theSettings.EditPageSetup();
}

// Reads the live control, as FromPage and ToPage do, so the answer is available after DoModal for
// as long as the dialog object exists.
bool CQXPrintDialog::PageRangeChosen() const
{
    return m_pPages->isChecked();
}

int CQXPrintDialog::FromPage() const
{
    return m_pFrom->value();
}

int CQXPrintDialog::ToPage() const
{
    return std::max(m_pFrom->value(), m_pTo->value());
}
