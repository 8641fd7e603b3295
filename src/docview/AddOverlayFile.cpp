/*
 * Lets the user pick a file, set its offset, scale and colour, and lay it over the drawing of
 * m_pDocument. DoModal copies the members into the controls before the event loop starts, so a
 * caller sets the members and m_pDocument first. Naming a file that has a saved record replaces
 * the shown values, and OnOK reads the controls back and passes them to the document. The offset
 * members hold the numbers as shown, and OnOK turns them into inches. Without a document, OK still
 * closes the dialog but adds nothing.
 */
#include "docview/AddOverlayFile.h"

#include "app/Settings.h"
#include "convert/DocumentConversion.h"
#include "docview/WindowRequest.h"
#include "docview/OffsetControls.h"
#include "docview/OverlaySettingFile.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "markup/Annotate.h"
#include "util/controls/BrowseEdit.h"
#include "util/controls/ColorButton.h"
#include "util/controls/DataExchange.h"
#include "util/controls/DialogButtons.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <array>

// Builds the controls without values; OnInitDialog fills them. The object names are the numeric
// ids as text, and UpdateControls looks up the offset and scale edits by them without a null
// check, so those edits must exist under their ids.
CAddOverlayFile::CAddOverlayFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Add Overlay File"));

    auto* fileGroup = new QGroupBox(QStringLiteral("Overlay File"), this);
    auto* fileRow = new QVBoxLayout(fileGroup);
    m_pFile = new CBCGPMyEdit(fileGroup);
    m_pFile->setObjectName(QString::number(kFileId));
    m_pFile->EnableFileBrowseButton(QString(), QStringLiteral("All Files (*.*)|*.*||"));
    m_pFile->SetDialogTitle(QStringLiteral("Add Overlay File"));
    fileRow->addWidget(m_pFile);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* grid = new QGridLayout(settings);
    const qx::docview::OFFSETROWS units = qx::docview::AddOffsetRows(settings, grid, 0, true);
    m_pUnitX = units.unitX;
    m_pUnitY = units.unitY;
    m_pUseOriginal = new QCheckBox(QStringLiteral("&Use original offsets"), settings);
    m_pUseOriginal->setObjectName(QString::number(kUseOriginalId));
    grid->addWidget(m_pUseOriginal, 3, 0, 1, 3);
    m_pKeepColors = new QCheckBox(QStringLiteral("Keep Colors"), settings);
    m_pKeepColors->setObjectName(QString::number(kKeepColorsId));
    grid->addWidget(m_pKeepColors, 4, 0);
    m_pColor = qx::docview::NewStandardColorButton(settings, kColorId);
    grid->addWidget(m_pColor, 4, 1);
    m_pSaveSettings = new QPushButton(QStringLiteral("Save Settings"), settings);
    m_pSaveSettings->setObjectName(QString::number(kSaveSettingsId));
    // A push button in a QDialog is auto-default unless told otherwise, so Enter could press this
    // one instead of OK.
    m_pSaveSettings->setAutoDefault(false);
    grid->addWidget(m_pSaveSettings, 5, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addWidget(settings);
    qx::util::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));

    connect(m_pFile, &QLineEdit::textChanged, this, [this] { OnFileChanged(); });
    // clicked comes from the user's action and not from setChecked, so code that sets the boxes
    // must call UpdateControls itself.
    connect(m_pUseOriginal, &QCheckBox::clicked, this, [this] { OnUseOriginal(); });
    connect(m_pKeepColors, &QCheckBox::clicked, this, [this] { OnKeepColors(); });
    connect(m_pSaveSettings, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("overlayadd.htm")); });
}

int CAddOverlayFile::DoModal()
{
    OnInitDialog();
    return exec();
}

void CAddOverlayFile::OnInitDialog()
{
    m_strUnitX = m_strUnitY = qx::docview::ShowOffsetUnits({m_pUnitX, m_pUnitY});
    m_pColor->SetColor(m_crColor);
    // FALSE copies members to controls, TRUE reads controls into members.
    qx::util::CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    UpdateControls();
}

// One table serves both directions. The file path and the colour are not in it, so each caller
// moves those itself. When reading, callers stop on a false result.
bool CAddOverlayFile::DoDataExchange(qx::util::CDataExchange* pDX)
{
    using qx::util::OPTIONBINDING;
    const std::array<OPTIONBINDING, 5> rows = {{
        {kOffsetXId, OPTIONBINDING::kNumber, &m_dOffsetX},
        {kOffsetYId, OPTIONBINDING::kNumber, &m_dOffsetY},
        {kScaleId, OPTIONBINDING::kNumber, &m_dScale},
        {kUseOriginalId, OPTIONBINDING::kCheck, &m_bUseOriginal},
        {kKeepColorsId, OPTIONBINDING::kCheck, &m_bKeepColors},
    }};
    return qx::util::ExchangeBindings(*pDX, rows);
}

bool CAddOverlayFile::NamesFile() const
{
    const QString text = m_pFile->text();
    return !text.isEmpty() && QFileInfo(text).isFile();
}

void CAddOverlayFile::UpdateControls()
{
    const bool file = NamesFile();
    // With no document there is no right to ask about, so a named file is enough to save.
    const bool canSave = !m_pDocument || m_pDocument->GetAnnotate()->CanSave();
    m_pUseOriginal->setEnabled(file);
    m_pSaveSettings->setEnabled(file && canSave);
    // The offsets are locked under "Use original offsets" because OnOK then works them out from
    // the page and overlay boxes. The scale still applies and stays editable.
    for (int id : {kOffsetXId, kOffsetYId})
        findChild<QLineEdit*>(QString::number(id))->setEnabled(file && !m_pUseOriginal->isChecked());
    findChild<QLineEdit*>(QString::number(kScaleId))->setEnabled(file);
    m_pColor->setEnabled(!m_pKeepColors->isChecked());
}

// Runs at each change of the text, so a half-typed path merely disables controls. A file without a
// readable record leaves the current values standing; one with a record overwrites them.
void CAddOverlayFile::OnFileChanged()
{
    if (NamesFile()) {
        qx::docview::OVERLAYSETTING setting;
        if (qx::docview::ReadOverlaySetting(m_pFile->text(), setting)) {
            m_dOffsetX = setting.offsetX;
            m_dOffsetY = setting.offsetY;
            m_dScale = setting.scale;
            m_bUseOriginal = setting.useOriginal ? 1 : 0;
            // A first-version record knows no colour of its own.
            if (setting.version < 2 || setting.color == -1) {
                // m_crColor keeps its earlier value, so the button still has a colour to offer
                // once Keep Colors is cleared. A version 1 record ends here whatever its colour
                // field holds.
                m_bKeepColors = 1;
            } else {
                m_crColor = static_cast<COLORREF>(setting.color);
                m_bKeepColors = 0;
            }
            m_pColor->SetColor(m_crColor);
            qx::util::CDataExchange dx(this, FALSE);
            DoDataExchange(&dx);
        }
    }
    // Comes after the exchange, since the enabling depends on the check boxes it has just set.
    UpdateControls();
}

void CAddOverlayFile::OnUseOriginal()
{
    UpdateControls();
}

void CAddOverlayFile::OnKeepColors()
{
    UpdateControls();
}

void CAddOverlayFile::OnSaveSettings()
{
    // "-nosave" holds for this file too.
    if (m_pDocument && !m_pDocument->GetAnnotate()->CanSave())
        return;
    qx::util::CDataExchange dx(this, TRUE);
    if (!DoDataExchange(&dx))
        return;
    qx::docview::OVERLAYSETTING setting;
    setting.offsetX = m_dOffsetX;
    setting.offsetY = m_dOffsetY;
    setting.scale = m_dScale;
    setting.useOriginal = m_bUseOriginal ? 1 : 0;
    // -1 stands for keeping the file's own colours, the same mark OnFileChanged tests for.
    setting.color = m_bKeepColors ? -1 : static_cast<std::int32_t>(m_pColor->GetColor());
    if (!qx::docview::WriteOverlaySetting(m_pFile->text(), setting))
        qx::convert::ReportOutputFailure(E_FAIL);
}

// Reached through the accept() override. A failed exchange returns early and leaves the dialog
// open with nothing added.
void CAddOverlayFile::OnOK()
{
    qx::util::CDataExchange dx(this, TRUE);
    if (!DoDataExchange(&dx))
        return;
    const QString path = m_pFile->text();
    // -1 covers an empty path and a missing document; a negative result from AddOverlay is treated
    // the same way, and the settings are skipped.
    const int slot = path.isEmpty() || !m_pDocument ? -1 : m_pDocument->AddOverlay(path);
    if (slot >= 0) {
        double x = qx::docview::ShownToInches(m_dOffsetX, theSettings.Metric != 0);
        double y = qx::docview::ShownToInches(m_dOffsetY, theSettings.Metric != 0);
        if (m_bUseOriginal) {
            // The overlay keeps the place its own coordinates give it on the drawing's page.
            int pageMinX = 0, pageMinY = 0, pageMaxX = 0, pageMaxY = 0;
            int minX = 0, minY = 0, maxX = 0, maxY = 0;
            m_pDocument->GetPageBox(pageMinX, pageMinY, pageMaxX, pageMaxY);
            m_pDocument->GetOverlayExtents(slot, minX, minY, maxX, maxY);
            // Replaces the typed offset with the distance between the two lower bounds. With
            // pageMinX 500 and minX 200, x is 300 / kDrawingUnitsPerInch. Converting to double
            // before subtracting keeps large coordinates from overflowing int.
            x = (double(pageMinX) - minX) / qx::docview::kDrawingUnitsPerInch;
            y = (double(pageMinY) - minY) / qx::docview::kDrawingUnitsPerInch;
        }
        const int color = m_bKeepColors ? -1 : static_cast<int>(m_pColor->GetColor());
        m_pDocument->SetOverlay(slot, x, y, m_dScale, 0, color);
    }
    // The qualified call is needed: a plain accept() would come back to OnOK without end.
    QDialog::accept();
}
