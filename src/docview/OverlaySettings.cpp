/*
 * Shows and edits the overlay slots of a document one at a time. ShowSlot carries a slot from the
 * document through the members to the controls, and ApplySlot carries it back before another slot
 * is shown or Close is accepted. The document holds offsets in inches, while the members hold them
 * in the unit on screen. m_nCurrentSlot names the slot whose values are shown, and it changes only
 * after those values have been accepted. m_pDocument has to be set before DoModal for the first
 * slot to be filled.
 */
#include "docview/OverlaySettings.h"

#include "app/Settings.h"
#include "docview/OffsetControls.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "util/PathHelpers.h"
#include "util/controls/ColorButton.h"
#include "util/controls/DataExchange.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

COverlaySettings::COverlaySettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Overlay File Settings"));

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(kSlotListId));

    auto* fields = new QGridLayout;
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QString::number(kFileNameId));
    m_pFileName->setReadOnly(true);
    fields->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    fields->addWidget(m_pFileName, 0, 1, 1, 2);
    // These take grid rows 1 to 3, between the file name in row 0 and the colour in row 4.
    const qx::docview::OFFSETROWS units = qx::docview::AddOffsetRows(this, fields, 1, true);
    m_pUnitX = units.unitX;
    m_pUnitY = units.unitY;
    m_pKeepColors = new QCheckBox(QStringLiteral("Keep Colors"), this);
    m_pKeepColors->setObjectName(QString::number(kKeepColorsId));
    fields->addWidget(m_pKeepColors, 4, 0);
    m_pColor = qx::docview::NewStandardColorButton(this, kColorId);
    fields->addWidget(m_pColor, 4, 1);
    m_pUnload = new QPushButton(QStringLiteral("&Unload"), this);
    m_pUnload->setObjectName(QString::number(kUnloadId));
    // An auto-default button becomes the default one when it gets the focus, and Enter would then
    // unload the overlay instead of pressing Close.
    m_pUnload->setAutoDefault(false);
    fields->addWidget(m_pUnload, 5, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pList);
    top->addLayout(fields);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    // This ends in OnOK through the accept override, so the shown values are stored before the
    // dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &COverlaySettings::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(m_pUnload, &QPushButton::clicked, this, [this] { OnUnload(); });
    // The clicked signal comes only from the user, so filling the check box from ShowSlot does not
    // call the handler.
    connect(m_pKeepColors, &QCheckBox::clicked, this, [this] { OnKeepColors(); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("overlayset.htm")); });
}

int COverlaySettings::DoModal()
{
    OnInitDialog();
    return exec();
}

void COverlaySettings::OnInitDialog()
{
    {
        // Selecting the first row would otherwise run OnSelChange, and ApplySlot would try to
        // store the controls before ShowSlot has filled them.
        const QSignalBlocker quiet(m_pList);
        const int slots = m_pDocument ? m_pDocument->GetOverlaySlotCount() : CQuorvexDoc::kOverlaySlots;
        for (int slot = 0; slot < slots; ++slot)
            m_pList->addItem(QStringLiteral("File %1").arg(slot + 1));
        m_nCurrentSlot = 0;
        m_pList->setCurrentRow(0);
    }
    m_strUnitX = m_strUnitY = qx::docview::ShowOffsetUnits({m_pUnitX, m_pUnitY});
    ShowSlot();
}

bool COverlaySettings::DoDataExchange(qx::util::CDataExchange* pDX)
{
    using qx::util::OPTIONBINDING;
    // The colour is missing from this table because ShowSlot and ApplySlot move it themselves.
    const std::array<OPTIONBINDING, 5> rows = {{
        {kFileNameId, OPTIONBINDING::kText, &m_strFileName},
        {kOffsetXId, OPTIONBINDING::kNumber, &m_dOffsetX},
        {kOffsetYId, OPTIONBINDING::kNumber, &m_dOffsetY},
        {kScaleId, OPTIONBINDING::kNumber, &m_dScale},
        {kKeepColorsId, OPTIONBINDING::kCheck, &m_bKeepColors},
    }};
    return qx::util::ExchangeBindings(*pDX, rows);
}

void COverlaySettings::ShowSlot()
{
    QString path;
    double x = 0, y = 0, scale = 0, reserved = 0;
    int color = -1;
    // A result of 0 from GetOverlay marks a slot in use.
    const bool used =
        m_pDocument && m_pDocument->GetOverlay(m_nCurrentSlot, path, x, y, scale, reserved, color) == 0;
    // A free slot shows no placement of its own.
    if (!used) {
        x = y = scale = 0;
        color = -1;
    }
    m_strFileName = used ? qx::util::FindFileName(path) : m_strEmpty;
    // Colour -1 stands for "keep colours". m_crColor is then left alone, so the disabled button
    // goes on showing the colour of the last slot that had one.
    m_bKeepColors = color == -1 ? 1 : 0;
    if (color != -1)
        m_crColor = static_cast<COLORREF>(color);
    m_pColor->SetColor(m_crColor);
    m_pColor->setEnabled(color != -1);
    const bool metric = theSettings.Metric != 0;
    // With "Metric" on, an offset of 2 inches is shown as 50.8, and ApplySlot divides by 25.4 to
    // store 2 again.
    m_dOffsetX = qx::docview::InchesToShown(x, metric);
    m_dOffsetY = qx::docview::InchesToShown(y, metric);
    m_dScale = scale;
    m_pUnload->setEnabled(used);
    for (int id : {kOffsetXId, kOffsetYId, kScaleId})
        findChild<QLineEdit*>(QString::number(id))->setEnabled(used);
    // FALSE sends the members to the controls, so every member has to be set by now.
    qx::util::CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
}

bool COverlaySettings::ApplySlot()
{
    // ShowSlot put the "Empty" text there for a free slot. Nothing has to be stored then, and true
    // lets the selection move on.
    if (m_nCurrentSlot < 0 || m_pFileName->text() == m_strEmpty || !m_pDocument)
        return true;
    // TRUE reads the controls into the members. When a value does not pass, the document is left
    // untouched.
    qx::util::CDataExchange dx(this, TRUE);
    if (!DoDataExchange(&dx))
        return false;
    const bool metric = theSettings.Metric != 0;
    const int color = m_bKeepColors ? -1 : static_cast<int>(m_pColor->GetColor());
    m_pDocument->SetOverlay(m_nCurrentSlot, qx::docview::ShownToInches(m_dOffsetX, metric),
                            qx::docview::ShownToInches(m_dOffsetY, metric), m_dScale, 0, color);
    return true;
}

// The list has already moved when this runs, but m_nCurrentSlot still names the slot being left,
// so ApplySlot stores the values where they belong.
void COverlaySettings::OnSelChange()
{
    if (!ApplySlot()) {
        // The shown slot keeps the selection until its values pass.
        const QSignalBlocker quiet(m_pList);
        m_pList->setCurrentRow(m_nCurrentSlot);
        return;
    }
    // The list reports row -1 when nothing is selected; slot 0 is shown then.
    m_nCurrentSlot = m_pList->currentRow() >= 0 ? m_pList->currentRow() : 0;
    ShowSlot();
}

void COverlaySettings::OnUnload()
{
    // ApplySlot is not called first: the edited values go with the overlay, and ShowSlot then
    // shows what the document reports for the slot.
    if (m_pDocument)
        m_pDocument->CloseOverlay(m_nCurrentSlot);
    ShowSlot();
}

void COverlaySettings::OnKeepColors()
{
    // Only the button follows the click; the document gets the new colour choice with the next
    // ApplySlot.
    m_pColor->setEnabled(!m_pKeepColors->isChecked());
}

void COverlaySettings::OnOK()
{
    if (ApplySlot())
        QDialog::accept();
}
