#include "batch/BatchConvert.h"

#include "app/Settings.h"
#include "convert/MergedConversion.h"
#include "docview/WindowRequest.h"
#include "batch/NewFolder.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/PathHelpers.h"
#include "util/controls/BrowseEdit.h"
#include "util/controls/DataExchange.h"
#include "util/controls/GetFolderControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kFilterAll = QStringLiteral("All Files (*.*)|*.*||");
const QString kTextSpecifyFile = QStringLiteral("Please specify a file");
const QStringList kBitsPerPixel = {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8"),
                                   QStringLiteral("24")};

using qx::batch::Button;
using qx::batch::Check;
using qx::batch::kFilterPenControl;
using qx::batch::kFilterPenTable;
using qx::batch::PathEdit;

} // namespace

CBatchConvert::CBatchConvert(QWidget* parent)
    : BatchListDialog(QStringLiteral("Files to Convert"), QStringLiteral("Move &Down"),
                      QStringLiteral("&Save..."), QStringLiteral("batchconvert.htm"), parent)
{
    setObjectName(QStringLiteral("162"));
    setWindowTitle(QStringLiteral("Batch Conversion"));

    auto* output = new QGroupBox(QStringLiteral("Output Options"), this);
    auto* out = new QGridLayout(output);
    m_pFormat = new QComboBox(output);
    m_pFormat->setObjectName(QStringLiteral("1149"));
    m_pExtension = new QLineEdit(output);
    m_pExtension->setObjectName(QStringLiteral("1245"));
    m_pExtension->setMaximumWidth(80);
    m_pUseOriginalFolder = Check(QStringLiteral("&Use Original Folder"), "1453", output);
    m_pOutputFolderLabel = new QLabel(QStringLiteral("Output Folder:"), output);
    m_pOutputFolderLabel->setObjectName(QStringLiteral("1409"));
    m_pOutputFolder = new CGetFolderControl(output);
    m_pOutputFolder->setObjectName(QStringLiteral("1150"));
    m_pNewFolder = Button(QStringLiteral("&New Folder..."), "1151", output);
    m_pSingleFile = Check(QStringLiteral("Create Single &Multi Page File"), "1263", output);
    m_pOutputFile =
        PathEdit(FALSE, "1264", QStringLiteral("Save As Multi Page File"), kFilterAll, QString(), output);
    out->addWidget(new QLabel(QStringLiteral("Format:"), output), 0, 0);
    out->addWidget(m_pFormat, 0, 1, 1, 2);
    out->addWidget(new QLabel(QStringLiteral("Extension:"), output), 1, 0);
    out->addWidget(m_pExtension, 1, 1);
    // The folder takes the whole width of its row, and room for a usual path: a path is long.
    m_pOutputFolder->setMinimumWidth(m_pOutputFolder->fontMetrics().averageCharWidth() * 42);
    out->addWidget(m_pUseOriginalFolder, 2, 0, 1, 2);
    out->addWidget(m_pNewFolder, 2, 2);
    out->addWidget(m_pOutputFolderLabel, 3, 0);
    out->addLayout(CGetFolderControl::MakeRow(m_pOutputFolder), 3, 1, 1, 2);
    out->addWidget(m_pSingleFile, 4, 0, 1, 3);
    out->addWidget(m_pOutputFile, 5, 0, 1, 3);
    out->setColumnStretch(1, 1);
    out->setRowStretch(6, 1);
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, &CBatchConvert::OnFormatChanged);
    connect(m_pUseOriginalFolder, &QCheckBox::clicked, this, [this] {
        UpdateData(true);
        EnableControls();
    });
    connect(m_pSingleFile, &QCheckBox::clicked, this, &CBatchConvert::OnSingleFile);
    connect(m_pNewFolder, &QPushButton::clicked, this, &CBatchConvert::OnNewFolder);

    auto* options = new QGroupBox(QStringLiteral("Conversion Options"), this);
    auto* opt = new QGridLayout(options);
    m_pRotation = new QComboBox(options);
    m_pRotation->setObjectName(QStringLiteral("1452"));
    m_pRotation->addItems(
        {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    m_pDpi = new QLineEdit(options);
    m_pDpi->setObjectName(QStringLiteral("1246"));
    m_pDpi->setMaximumWidth(80);
    m_pBitsPerPixel = new QComboBox(options);
    m_pBitsPerPixel->setObjectName(QStringLiteral("1454"));
    m_pBitsPerPixel->addItems(kBitsPerPixel);
    m_pUsePenTable = Check(QStringLiteral("Use Pen &Table"), "1173", options);
    m_pPenTableFile = PathEdit(TRUE, "1159", QStringLiteral("Select Pen Table File To Use"), kFilterPenTable,
                               QStringLiteral("qpt"), options);
    m_pUsePenControl = Check(QStringLiteral("Use Pen &Control"), "1190", options);
    m_pPenControlFile = PathEdit(TRUE, "1160", QStringLiteral("Select Pen Control File To Use"),
                                 kFilterPenControl, QStringLiteral("qpc"), options);
    QPushButton* more = Button(QStringLiteral("More &Options..."), "1158", options);
    opt->addWidget(new QLabel(QStringLiteral("Rotation:"), options), 0, 0);
    opt->addWidget(m_pRotation, 0, 1);
    opt->addWidget(new QLabel(QStringLiteral("Dots per Inch:"), options), 1, 0);
    opt->addWidget(m_pDpi, 1, 1);
    opt->addWidget(new QLabel(QStringLiteral("Bits per Pixel:"), options), 2, 0);
    opt->addWidget(m_pBitsPerPixel, 2, 1);
    opt->addWidget(m_pUsePenTable, 3, 0, 1, 2);
    opt->addWidget(new QLabel(QStringLiteral("Pen Table File:"), options), 4, 0);
    opt->addWidget(m_pPenTableFile, 4, 1);
    opt->addWidget(m_pUsePenControl, 5, 0, 1, 2);
    opt->addWidget(new QLabel(QStringLiteral("Pen Control File:"), options), 6, 0);
    opt->addWidget(m_pPenControlFile, 6, 1);
    opt->addWidget(more, 7, 0, 1, 2, Qt::AlignLeft);
    opt->setColumnStretch(1, 1);
    connect(more, &QPushButton::clicked, this, &CBatchConvert::OnMoreOptions);

    LayOut(output, options, QStringLiteral("Cancel"));
}

CBatchConvert::~CBatchConvert() = default;

void CBatchConvert::SetRotation(int degrees)
{
    m_nRotationIndex = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
}

BOOL CBatchConvert::RunBatchConversion(const PENTABLEENTRY* penTable, const std::int32_t* penVisible,
                                       std::vector<QString>* skipped)
{
    if (m_files.empty())
        return TRUE;
    if (m_strOutputFile.isEmpty())
        return FALSE;
    qx::convert::MERGEJOB job;
    job.files = m_files;
    job.request = qx::docview::WindowRequest(m_strOutputFile, m_nFormat);
    job.request.penTable = penTable;
    job.request.penVisible = penVisible;
    job.skipped = skipped;
    // The output never replaces one of the files it is made from.
    qx::CRunInputs inputs;
    for (const QString& file : m_files)
        inputs.Add(file);
    return qx::convert::RunMergedConversion(job);
}

// ---- choices ---------------------------------------------------------------------------------

void CBatchConvert::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CBatchConvert::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    FillFormats();
    SizeColumns();
    m_pPenTableFile->setText(m_strPenTableFile);
    m_pPenControlFile->setText(m_strPenControlFile);
    m_pOutputFile->setText(m_strOutputFile);
    const int bits =
        m_pBitsPerPixel->findText(QString::number(theSettings.RasterBitsPerPixel), Qt::MatchStartsWith);
    m_pBitsPerPixel->setCurrentIndex(std::max(bits, 0));
    m_nDpi = theSettings.RasterDpi;
    UpdateData(false);
    EnableControls();
}

void CBatchConvert::FillFormats()
{
    const QSignalBlocker block(m_pFormat);
    m_pFormat->clear();
    for (int format = 1; format <= CSettings::GetExportFormatCount(); ++format) {
        QString name, extension;
        BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
        if (!theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments))
            continue;
        if (m_bSingleFile && !multiPage)
            continue;
        m_pFormat->addItem(name, format);
    }
    const int index = m_pFormat->findData(m_nFormat);
    m_pFormat->setCurrentIndex(std::max(index, 0));
    OnFormatChanged();
}

void CBatchConvert::OnFormatChanged()
{
    const int format = m_pFormat->currentData().toInt();
    QString name, extension;
    BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
    if (!theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments))
        return;
    m_nFormat = format;
    m_strFormatName = name;
    m_strExtension = extension;
    m_bRasterFormat = raster;
    m_pExtension->setText(extension);
    EnableControls();
}

void CBatchConvert::EnableControls()
{
    const bool single = m_pSingleFile->isChecked();
    const bool ownFolder = !single && !m_pUseOriginalFolder->isChecked();
    m_pOutputFolder->setEnabled(ownFolder);
    m_pNewFolder->setEnabled(ownFolder);
    m_pOutputFolderLabel->setEnabled(ownFolder);
    m_pExtension->setEnabled(!single);
    m_pUseOriginalFolder->setEnabled(!single);
    m_pOutputFile->setEnabled(single);
    m_pDpi->setEnabled(m_bRasterFormat);
    m_pBitsPerPixel->setEnabled(m_bRasterFormat);
}

void CBatchConvert::UpdateData(bool save)
{
    if (save) {
        m_bUsePenTable = m_pUsePenTable->isChecked();
        m_strExtension = m_pExtension->text();
        m_bSingleFile = m_pSingleFile->isChecked();
        m_bUsePenControl = m_pUsePenControl->isChecked();
        m_bUseOriginalFolder = m_pUseOriginalFolder->isChecked();
        m_nRotationIndex = std::max(m_pRotation->currentIndex(), 0);
        bool ok = false;
        const int dpi = m_pDpi->text().trimmed().toInt(&ok);
        if (ok)
            m_nDpi = dpi;
        if (!m_bSingleFile)
            ExchangeOutputFolder(TRUE, 0);
        return;
    }
    m_pUsePenTable->setChecked(m_bUsePenTable);
    m_pExtension->setText(m_strExtension);
    m_pSingleFile->setChecked(m_bSingleFile);
    m_pUsePenControl->setChecked(m_bUsePenControl);
    m_pUseOriginalFolder->setChecked(m_bUseOriginalFolder);
    m_pRotation->setCurrentIndex(m_nRotationIndex);
    m_pDpi->setText(QString::number(m_nDpi));
    // The edit gets its browse button at the first loading, whether or not the folder is
    // shown: it would have none when the dialog opens with a merged file chosen.
    if (!m_bSingleFile) {
        ExchangeOutputFolder(FALSE, 0);
    } else {
        qx::util::CDataExchange dx(this, FALSE);
        qx::util::DDX_GetFolderControl(&dx, 1150, *m_pOutputFolder, 0, qx::util::kTextSelectValidFolder);
    }
}

bool CBatchConvert::ExchangeOutputFolder(BOOL save, int checkFlags)
{
    qx::util::CDataExchange dx(this, save);
    qx::util::DDX_GetFolderControl(&dx, 1150, *m_pOutputFolder, 0, qx::util::kTextSelectValidFolder);
    QString folder = m_strOutputFolder;
    qx::util::DDX_GetFolderControlText(&dx, *m_pOutputFolder, folder);
    qx::util::DDV_GetFolderControl(&dx, *m_pOutputFolder, checkFlags);
    if (dx.m_bFailed)
        return false;
    m_strOutputFolder = folder;
    return true;
}

void CBatchConvert::OnSingleFile()
{
    UpdateData(true);
    // A merged file needs a device that takes many pages.
    if (m_bSingleFile)
        m_nFormat = 1;
    FillFormats();
    EnableControls();
}

void CBatchConvert::OnNewFolder()
{
    CNewFolder dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strOutputFolder = dialog.GetNewFolderPath();
    m_pOutputFolder->setText(m_strOutputFolder);
}

void CBatchConvert::OnMoreOptions()
{
    UpdateData(true);
    theSettings.RasterDpi = m_nDpi;
    theSettings.RasterBitsPerPixel = m_pBitsPerPixel->currentText().toInt();
    theSettings.EditExportOptions(TRUE);
    m_nDpi = theSettings.RasterDpi;
    m_pDpi->setText(QString::number(m_nDpi));
    const int bits =
        m_pBitsPerPixel->findText(QString::number(theSettings.RasterBitsPerPixel), Qt::MatchStartsWith);
    if (bits >= 0)
        m_pBitsPerPixel->setCurrentIndex(bits);
}

void CBatchConvert::accept()
{
    OnInitDialog();
    UpdateData(true);
    bool dpiNumber = false;
    m_pDpi->text().trimmed().toInt(&dpiNumber);

    theSettings.RasterDpi = m_nDpi;
    theSettings.RasterBitsPerPixel = m_pBitsPerPixel->currentText().toInt();
    m_strPenTableFile = m_pPenTableFile->text();
    m_strPenControlFile = m_pPenControlFile->text();
    TakeFiles();
    m_strOutputFile = m_pOutputFile->text();
    m_strOutputFolder = m_pOutputFolder->text();
    if (const int format = CSettings::FindExportFormatByName(m_pFormat->currentText()); format > 0)
        m_nFormat = format;

    if (!dpiNumber) {
        qx::ShowMessage(QStringLiteral("Please enter an integer."), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        m_pDpi->setFocus();
        return;
    }
    // The merged file needs a name, and one with its folder: the list and the choices stay
    // while it is given, and nothing lands in the folder the program was started from.
    if (m_bSingleFile && !QDir::isAbsolutePath(m_strOutputFile.trimmed())) {
        qx::ShowMessage(kTextSpecifyFile, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
        m_pOutputFile->setFocus();
        m_pOutputFile->selectAll();
        return;
    }
    // Checked also while each input's own folder is chosen: the folder is kept as the next
    // batch's output folder.
    if (!m_bSingleFile) {
        const QString typed = m_strOutputFolder;
        const bool valid = ExchangeOutputFolder(TRUE, 1);
        m_strOutputFolder = typed;
        if (!valid)
            return;
    }
    QDialog::accept();
}
