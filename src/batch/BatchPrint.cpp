/*
 * Builds the print dialog on top of the shared file list and moves the choices between three
 * places: the members, the controls and the application's printer record. The members must be set
 * before the first show, because OnInitDialog copies them into the controls only once. Start runs
 * accept, which checks the copies first, then takes the controls back into the members, builds the
 * file table and finally updates the printer record. The resolution list ties the combo box to the
 * record, as a row number in one is an index into the other.
 */
#include "batch/BatchPrint.h"

#include "app/Settings.h"
#include "docview/print/PrintSetup.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "frame/MainFrame.h"
#include "platform/Prompt.h"
#include "util/controls/BrowseEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using qx::batch::Button;
using qx::batch::Check;
using qx::batch::PathEdit;

// Both limits are inclusive: 1 and 999 are accepted, 0 and 1000 are refused.
constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 999;

// The application's printer as the dialog sees it: the printer, and its settings record (the
// stored one, or one that keeps the printer's own resolution).
bool AppPrinterMode(qx::print::PRINTERMODE& mode)
{
    // This is set up even when a stored record exists, since its success is what tells the callers
    // that there is a printer. On failure mode is left as it was passed in.
    QPrinter printer;
    if (!qx::print::SetupAppPrinter(printer))
        return false;
    if (qx::print::AppPrinter().mode) {
        mode = *qx::print::AppPrinter().mode;
    } else {
        mode = qx::print::ModeOf(printer);
        mode.resolution = 0;
    }
    return true;
}

} // namespace

CBatchPrint::CBatchPrint(QWidget* parent)
    : BatchListDialog(QStringLiteral("Files to Print"), QStringLiteral("Move Do&wn"),
                      QStringLiteral("Sa&ve..."), QStringLiteral("batchprint.htm"), parent)
{
    setObjectName(QStringLiteral("194"));
    setWindowTitle(QStringLiteral("Batch Print"));

    auto* options = new QGroupBox(QStringLiteral("Print Options"), this);
    auto* opt = new QGridLayout(options);
    m_pResolution = new QComboBox(options);
    m_pResolution->setObjectName(QStringLiteral("161"));
    m_pCopies = new QLineEdit(options);
    m_pCopies->setObjectName(QStringLiteral("1217"));
    m_pCopies->setMaximumWidth(80);
    m_pPortrait = new QRadioButton(QStringLiteral("&Portrait"), options);
    m_pPortrait->setObjectName(QStringLiteral("1158"));
    m_pLandscape = new QRadioButton(QStringLiteral("&Landscape"), options);
    m_pLandscape->setObjectName(QStringLiteral("1159"));
    // The ids equal the orientation values of the printer record, 1 for portrait and 2 for
    // landscape.
    m_pOrientation = new QButtonGroup(this);
    m_pOrientation->addButton(m_pPortrait, 1);
    m_pOrientation->addButton(m_pLandscape, 2);
    m_pPrintDirect = Check(QStringLiteral("Print &Direct"), "1218", options);
    m_pCollate = Check(QStringLiteral("C&ollate"), "1328", options);
    m_pPageSetup = Button(QStringLiteral("Pa&ge Setup..."), "3", options);
    QPushButton* printSetup = Button(QStringLiteral("&Print Setup..."), "1169", options);
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(m_pResolution);
    resolutionRow->addWidget(new QLabel(QStringLiteral("DPI"), options));
    resolutionRow->addStretch();
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(m_pPortrait);
    orientationRow->addWidget(m_pLandscape);
    orientationRow->addStretch();
    auto* setupRow = new QHBoxLayout;
    setupRow->addWidget(m_pPageSetup);
    setupRow->addWidget(printSetup);
    setupRow->addStretch();
    auto* resolutionLabel = new QLabel(QStringLiteral("Resol&ution:"), options);
    resolutionLabel->setBuddy(m_pResolution);
    opt->addWidget(resolutionLabel, 0, 0);
    opt->addLayout(resolutionRow, 0, 1);
    opt->addWidget(new QLabel(QStringLiteral("Copies:"), options), 1, 0);
    opt->addWidget(m_pCopies, 1, 1, Qt::AlignLeft);
    opt->addWidget(new QLabel(QStringLiteral("Orientation:"), options), 2, 0);
    opt->addLayout(orientationRow, 2, 1);
    opt->addWidget(m_pPrintDirect, 3, 0, 1, 2);
    opt->addWidget(m_pCollate, 4, 0, 1, 2);
    opt->addLayout(setupRow, 5, 0, 1, 2);
    opt->setColumnStretch(1, 1);
    opt->setRowStretch(6, 1);
    // The clicked signal comes from the user only, not from setChecked, so OnInitDialog has to
    // call EnableControls itself after loading the boxes.
    connect(m_pPrintDirect, &QCheckBox::clicked, this, &CBatchPrint::OnPrintDirect);
    connect(m_pPageSetup, &QPushButton::clicked, this, [] { theSettings.EditPageSetup(); });
    connect(printSetup, &QPushButton::clicked, this, &CBatchPrint::OnPrintSetup);

    auto* pens = new QGroupBox(QStringLiteral("Pens"), this);
    auto* pen = new QGridLayout(pens);
    m_pUsePenTable = Check(QStringLiteral("Use Pen &Table"), "1173", pens);
    m_pPenTableFile = PathEdit(TRUE, "1150", QStringLiteral("Select Pen Table File To Use"),
                               qx::batch::kFilterPenTable, QStringLiteral("qpt"), pens);
    m_pUsePenControl = Check(QStringLiteral("Use Pen &Control"), "1190", pens);
    m_pPenControlFile = PathEdit(TRUE, "1160", QStringLiteral("Select Pen Control File To Use"),
                                 qx::batch::kFilterPenControl, QStringLiteral("qpc"), pens);
    pen->addWidget(m_pUsePenTable, 0, 0, 1, 2);
    pen->addWidget(new QLabel(QStringLiteral("Pen Table File:"), pens), 1, 0);
    pen->addWidget(m_pPenTableFile, 1, 1);
    pen->addWidget(m_pUsePenControl, 2, 0, 1, 2);
    pen->addWidget(new QLabel(QStringLiteral("Pen Control File:"), pens), 3, 0);
    pen->addWidget(m_pPenControlFile, 3, 1);
    pen->setColumnStretch(1, 1);
    pen->setRowStretch(4, 1);

    LayOut(options, pens, QStringLiteral("&Cancel"));
}

CBatchPrint::~CBatchPrint() = default;

// Show events can come more than once for the same dialog; the flag in OnInitDialog keeps later
// ones from overwriting what the user has entered.
void CBatchPrint::showEvent(QShowEvent* event)
{
    OnInitDialog();
    BatchListDialog::showEvent(event);
}

void CBatchPrint::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    SizeColumns();

    // Row i of the combo box shows the x value of m_resolutions[i]. The two must be filled
    // together and in the same order, because ApplyToPrinter uses the current row as an index.
    m_resolutions.clear();
    m_pResolution->clear();
    QPrinter printer;
    if (qx::print::SetupAppPrinter(printer)) {
        m_resolutions = CQXPrintDialog::PrinterResolutions(printer);
        m_pResolution->setEnabled(!m_resolutions.empty());
        // The first entry equal to the last used resolution wins. With 300, 600 and 1200 in the
        // list, a last value of 600 gives chosen 1; a last value of 720 leaves it at -1, which the
        // max below turns into row 0.
        int chosen = -1;
        for (std::size_t i = 0; i < m_resolutions.size(); ++i) {
            m_pResolution->addItem(QString::number(m_resolutions[i].first));
            if (chosen < 0 && m_resolutions[i].first == theSettings.LastUsedResolution)
                chosen = static_cast<int>(i);
        }
        if (!m_resolutions.empty())
            m_pResolution->setCurrentIndex(std::max(chosen, 0));
        // Any orientation other than 1 checks Landscape. Without a printer this block is skipped
        // and neither button is checked.
        qx::print::PRINTERMODE mode;
        AppPrinterMode(mode);
        (mode.orientation == 1 ? m_pPortrait : m_pLandscape)->setChecked(true);
    }

    // The paths are set here and read in accept, as UpdateData does not carry them in either
    // direction.
    m_pPenTableFile->setText(m_strPenTableFile);
    m_pPenControlFile->setText(m_strPenControlFile);
    // The boxes must be loaded first: EnableControls goes by the state of the Print Direct box,
    // not by the member.
    UpdateData(false);
    EnableControls();
}

// The two directions are not symmetrical. Loading writes the copies as well, but saving leaves
// them out, because the text may be no valid number; accept parses it and sets m_nCopies itself.
void CBatchPrint::UpdateData(bool save)
{
    if (save) {
        m_bUsePenTable = m_pUsePenTable->isChecked();
        m_bPrintDirect = m_pPrintDirect->isChecked();
        m_bUsePenControl = m_pUsePenControl->isChecked();
        m_bCollate = m_pCollate->isChecked();
        return;
    }
    m_pUsePenTable->setChecked(m_bUsePenTable);
    m_pCopies->setText(QString::number(m_nCopies));
    m_pPrintDirect->setChecked(m_bPrintDirect);
    m_pUsePenControl->setChecked(m_bUsePenControl);
    m_pCollate->setChecked(m_bCollate);
}

void CBatchPrint::EnableControls()
{
    // A file sent as it is has no pages to set up and no pens to change.
    const bool document = !m_pPrintDirect->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pPageSetup), static_cast<QWidget*>(m_pUsePenTable),
                       static_cast<QWidget*>(m_pPenTableFile), static_cast<QWidget*>(m_pUsePenControl),
                       static_cast<QWidget*>(m_pPenControlFile)})
        w->setEnabled(document);
}

void CBatchPrint::OnPrintDirect()
{
    UpdateData(true);
    EnableControls();
}

void CBatchPrint::OnPrintSetup()
{
    // The printer setup is the application's command, whoever asks for it.
    if (CMainFrame* frame = g_pMainFrame)
        frame->RunCommand(57606);
    else
        qx::print::RunPrintSetup(this);
}

// Although const, this changes shared state: the last used resolution in the settings and the
// application's printer record. It starts from the current record, so fields other than resolution
// and orientation keep their values.
void CBatchPrint::ApplyToPrinter() const
{
    qx::print::PRINTERMODE mode;
    if (!AppPrinterMode(mode))
        return;
    const int index = m_pResolution->currentIndex();
    // The current index is -1 when no row is selected, as in an empty combo box; the record then
    // keeps its resolution.
    if (!m_resolutions.empty() && index >= 0 && static_cast<std::size_t>(index) < m_resolutions.size()) {
        // One resolution serves both directions here; the x value is the one the list shows.
        mode.resolution = m_resolutions[static_cast<std::size_t>(index)].first;
        theSettings.LastUsedResolution = mode.resolution;
    }
    // With neither button checked the record's orientation stays.
    if (m_pPortrait->isChecked())
        mode.orientation = 1;
    else if (m_pLandscape->isChecked())
        mode.orientation = 2;
    qx::print::AppPrinter().mode = mode;
}

void CBatchPrint::accept()
{
    // Does nothing after a show. If accept is called on a dialog that was never shown, it fills
    // the controls, which would otherwise overwrite the members with blank values.
    OnInitDialog();
    bool number = false;
    // Spaces around the number are ignored, so " 12 " gives 12. Empty text, "2.5" or a value too
    // large for an int clears the flag and brings the plain message, while 0 or 1000 brings the
    // one with the range.
    const int copies = m_pCopies->text().trimmed().toInt(&number);
    if (!number || copies < kMinCopies || copies > kMaxCopies) {
        qx::ShowMessage(
            number ? QStringLiteral("Enter an integer between %1 and %2.").arg(kMinCopies).arg(kMaxCopies)
                   : QStringLiteral("Enter an integer."),
            QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
        m_pCopies->setFocus();
        m_pCopies->selectAll();
        return;
    }
    UpdateData(true);
    m_nCopies = copies;
    m_strPenTableFile = m_pPenTableFile->text();
    m_strPenControlFile = m_pPenControlFile->text();
    // Fills m_files, which the next test reads. An empty list leaves the printer record alone, yet
    // the dialog still closes as accepted.
    TakeFiles();
    if (!m_files.empty())
        ApplyToPrinter();
    QDialog::accept();
}
