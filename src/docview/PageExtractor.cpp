/*
 * Builds the extraction dialog and moves its values between the controls, the members and
 * theSettings. DoModal first calls OnInitDialog, which fills the lists from the document and the
 * settings, and then runs the event loop. The slots read the controls back with UpdateData(true)
 * before they change what is shown or enabled. On acceptance the folder is checked first, then the
 * dialog closes and the choices are stored. The numbers given as object names in the constructor
 * are the ones UpdateData lists, so the two must be changed together.
 */
#include "docview/PageExtractor.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "platform/Prompt.h"
#include "util/controls/DataExchange.h"
#include "util/controls/DialogButtons.h"
#include "util/controls/GetFolderControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

const QString kHelpTopic = QStringLiteral("pageextractor.htm");

// A function-local static is built on first use, so a runner can be installed before any dialog
// exists. It is shared by all dialogs and stays empty until SetNewFolderRunner is called.
CPageExtractor::NewFolderRunner& NewFolderDialog()
{
    static CPageExtractor::NewFolderRunner runner;
    return runner;
}

QLineEdit* Edit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

QComboBox* Combo(int id, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    return combo;
}

} // namespace

CPageExtractor::CPageExtractor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Page Extractor"));
    auto* layout = new QVBoxLayout(this);

    auto* info = new QGroupBox(QStringLiteral("Page Extractor Information"), this);
    auto* infoGrid = new QGridLayout(info);
    infoGrid->addWidget(new QLabel(QStringLiteral("Filename:"), info), 0, 0);
    m_pFileName = Edit(1139, info);
    m_pFileName->setReadOnly(true);
    m_pFileName->setMinimumWidth(320);
    infoGrid->addWidget(m_pFileName, 0, 1);
    auto* explanation =
        new QLabel(QStringLiteral("Every page of the file is written to a file of its own, named after the "
                                  "file with the page number added (plan_001, plan_002 ...)."),
                   info);
    explanation->setWordWrap(true);
    infoGrid->addWidget(explanation, 1, 0, 1, 2);
    layout->addWidget(info);

    auto* output = new QGroupBox(QStringLiteral("Output Options"), this);
    auto* outGrid = new QGridLayout(output);
    outGrid->addWidget(new QLabel(QStringLiteral("Format:"), output), 0, 0);
    m_pFormats = Combo(1149, output);
    outGrid->addWidget(m_pFormats, 0, 1, 1, 2);
    outGrid->addWidget(new QLabel(QStringLiteral("Extension:"), output), 1, 0);
    m_pExtension = Edit(1245, output);
    outGrid->addWidget(m_pExtension, 1, 1);
    m_pUseOriginal = new QCheckBox(QStringLiteral("&Use Original Folder"), output);
    m_pUseOriginal->setObjectName(QStringLiteral("1453"));
    outGrid->addWidget(m_pUseOriginal, 2, 0, 1, 3);
    m_pFolderLabel = new QLabel(QStringLiteral("Output Folder:"), output);
    m_pFolderLabel->setObjectName(QStringLiteral("1409"));
    outGrid->addWidget(m_pFolderLabel, 3, 0);
    m_pOutputFolder = new CGetFolderControl(output);
    m_pOutputFolder->setObjectName(QStringLiteral("1150"));
    outGrid->addLayout(CGetFolderControl::MakeRow(m_pOutputFolder), 3, 1);
    m_pNewFolder = new QPushButton(QStringLiteral("&New Folder..."), output);
    m_pNewFolder->setObjectName(QStringLiteral("1151"));
    outGrid->addWidget(m_pNewFolder, 3, 2);
    outGrid->setColumnStretch(1, 1);
    layout->addWidget(output);

    auto* conversion = new QGroupBox(QStringLiteral("Conversion Options"), this);
    auto* convGrid = new QGridLayout(conversion);
    convGrid->addWidget(new QLabel(QStringLiteral("Dots per Inch:"), conversion), 0, 0);
    m_pDpi = Edit(1246, conversion);
    convGrid->addWidget(m_pDpi, 0, 1);
    convGrid->addWidget(new QLabel(QStringLiteral("Bits per Pixel:"), conversion), 1, 0);
    m_pBitsPerPixel = Combo(1454, conversion);
    convGrid->addWidget(m_pBitsPerPixel, 1, 1);
    convGrid->setColumnStretch(2, 1);
    layout->addWidget(conversion);

    layout->addSpacing(4);
    qx::util::AddOkCancel(this, layout, QStringLiteral("&Extract Pages"), QStringLiteral("Cancel"));

    // The signals activated and clicked come from the user alone. Filling the controls in
    // OnInitDialog therefore does not run these slots on half-set members.
    connect(m_pFormats, &QComboBox::activated, this, &CPageExtractor::OnFormatChange);
    connect(m_pUseOriginal, &QCheckBox::clicked, this, &CPageExtractor::OnUseOriginalFolder);
    connect(m_pNewFolder, &QPushButton::clicked, this, &CPageExtractor::OnNewFolder);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, kHelpTopic); });
}

void CPageExtractor::SetNewFolderRunner(NewFolderRunner runner)
{
    NewFolderDialog() = std::move(runner);
}

// With true the controls are copied to the members, with false the members to the controls. The
// two combo boxes are not in the table: OnInitDialog fills them, and their selection is read where
// it is needed.
bool CPageExtractor::UpdateData(bool save)
{
    using B = qx::util::OPTIONBINDING;
    const std::array<B, 5> rows = {{
        {1139, B::kText, &m_strFileName},
        {1245, B::kText, &m_strExtension},
        {1453, B::kCheck, &m_bUseOriginalFolder},
        {1150, B::kText, &m_strOutputFolder},
        {1246, B::kInteger, &m_nDPI},
    }};
    qx::util::CDataExchange dx(this, save ? TRUE : FALSE);
    // The folder is taken as typed, so the folder control only brings its browse button here.
    qx::util::DDX_GetFolderControl(&dx, 1150, *m_pOutputFolder, 0, qx::util::kTextSelectValidFolder);
    return qx::util::ExchangeBindings(dx, rows);
}

void CPageExtractor::OnInitDialog()
{
    // Returning here leaves both combo boxes empty and the members at their defaults.
    if (!m_pDocument)
        return;
    m_strFileName = m_pDocument->GetPathName();

    // A drawing goes into every format; a picture only into those that can carry a picture.
    const bool everyFormat = m_pDocument->IsVectorFile() != FALSE;
    QStringList names;
    // Export formats are numbered from 1, so the count itself is still a valid number: with 12
    // formats the loop asks for 1 to 12.
    for (int format = 1; format <= CSettings::GetExportFormatCount(); ++format) {
        QString name, extension;
        BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
        // A number whose lookup fails is skipped before its flags are looked at. For a picture, a
        // format with rasterDocuments FALSE is left out as well.
        if (theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments) &&
            (everyFormat || rasterDocuments))
            names << name;
    }
    // Sorting separates the row from the format number. If format 1 is "TIFF" and format 2 is
    // "bmp", row 0 holds format 2, which is why the slots look a format up by its name.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_pFormats->clear();
    m_pFormats->addItems(names);

    m_strOutputFolder = theSettings.LastExportPath;
    m_pBitsPerPixel->clear();
    m_pBitsPerPixel->addItems(
        {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("24")});
    // The first entry that begins with the stored value, as a sorted list's search finds it.
    m_pBitsPerPixel->setCurrentIndex(
        m_pBitsPerPixel->findText(QString::number(theSettings.RasterBitsPerPixel), Qt::MatchStartsWith));
    m_nDPI = theSettings.RasterDpi;

    m_pFormats->setCurrentIndex(m_nFormat - 1);
    // The members must be filled by now, since UpdateData(false) copies them into the controls and
    // EnableFolderControls goes by m_bUseOriginalFolder.
    UpdateData(false);
    EnableFolderControls();
    SetFormat(1);
}

int CPageExtractor::DoModal()
{
    OnInitDialog();
    return exec();
}

// A number that has no format changes nothing. Otherwise the extension field is overwritten with
// the format's own, so an extension typed earlier is lost when the format changes. The combo box
// itself is not moved.
void CPageExtractor::SetFormat(int format)
{
    QString name, extension;
    BOOL multiPage = FALSE, raster = FALSE, rasterDocuments = FALSE;
    if (!theSettings.GetExportFormatInfo(format, name, extension, multiPage, raster, rasterDocuments))
        return;
    m_strFormatName = name;
    m_strExtension = extension;
    m_bRasterFormat = raster ? 1 : 0;
    m_pExtension->setText(m_strExtension);
    m_pDpi->setEnabled(m_bRasterFormat != 0);
    m_pBitsPerPixel->setEnabled(m_bRasterFormat != 0);
}

// The folder field, its label and the button for a new folder count only while the original folder
// is not used, so the three are switched together.
void CPageExtractor::EnableFolderControls()
{
    const bool own = m_bUseOriginalFolder == 0;
    m_pOutputFolder->setEnabled(own);
    m_pNewFolder->setEnabled(own);
    m_pFolderLabel->setEnabled(own);
}

void CPageExtractor::OnFormatChange()
{
    // Takes over what was typed in the other fields; SetFormat then replaces the extension just
    // read.
    UpdateData(true);
    SetFormat(CSettings::FindExportFormatByName(m_pFormats->currentText()));
}

void CPageExtractor::OnUseOriginalFolder()
{
    // The member still holds the state before the click, so it has to be read from the check box
    // before EnableFolderControls uses it.
    UpdateData(true);
    EnableFolderControls();
}

void CPageExtractor::OnNewFolder()
{
    QString folder;
    // Both a missing runner and a cancelled dialog leave the current folder as it was.
    if (!NewFolderDialog() || !NewFolderDialog()(this, folder))
        return;
    m_strOutputFolder = folder;
    m_pOutputFolder->setText(folder);
}

void CPageExtractor::accept()
{
    if (!UpdateData(true))
        return;
    // A folder left empty (or typed without its root) would put the pages into whatever folder
    // the program was started from, where nobody looks for them.
    if (!m_bUseOriginalFolder && !QDir::isAbsolutePath(m_pOutputFolder->text().trimmed())) {
        // A blank field or a relative name such as "plans" ends here with the dialog still open.
        // The text is selected so that typing replaces it. With the original folder chosen the
        // field is not tested.
        qx::ShowMessage(qx::util::kTextSelectValidFolder, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
        m_pOutputFolder->setFocus();
        m_pOutputFolder->selectAll();
        return;
    }
    // QDialog::accept() only hides the dialog and sets its result. exec() returns after this
    // method has ended, so the assignments below are done before the caller asks for the choices.
    QDialog::accept();
    theSettings.RasterDpi = m_nDPI;
    // Index -1 means no depth is selected, as when OnInitDialog found no entry for the stored
    // value; 0 is stored then. The entry "24" is stored as 24.
    theSettings.RasterBitsPerPixel =
        m_pBitsPerPixel->currentIndex() < 0 ? 0 : m_pBitsPerPixel->currentText().toInt();
    m_strOutputFolder = m_pOutputFolder->text();
    m_nFormat = CSettings::FindExportFormatByName(m_pFormats->currentText());
}
