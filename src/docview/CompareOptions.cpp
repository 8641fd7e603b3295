/*
 * Edits two colours and an offset in a modal dialog. A caller sets the values, runs DoModal and
 * reads them back through the getters. OnInitDialog copies members into the controls, and OnOK
 * copies them back only once the edits have passed, so a cancelled dialog leaves the caller's
 * values as they were. The offset exists twice: in drawing units for callers, and in the shown
 * unit for the edits.
 */
#include "docview/CompareOptions.h"

#include "app/Settings.h"
#include "docview/OffsetControls.h"
#include "util/controls/ColorButton.h"
#include "util/controls/DataExchange.h"
#include "util/controls/DialogButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

CCompareOptions::CCompareOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Compare Options"));

    auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
    auto* colorGrid = new QGridLayout(colors);
    m_btnBack = qx::docview::NewStandardColorButton(colors, kBackColorId);
    m_btnFore = qx::docview::NewStandardColorButton(colors, kForeColorId);
    colorGrid->addWidget(new QLabel(QStringLiteral("Background Color:"), colors), 0, 0);
    colorGrid->addWidget(m_btnBack, 0, 1);
    colorGrid->addWidget(new QLabel(QStringLiteral("Foreground Color:"), colors), 1, 0);
    colorGrid->addWidget(m_btnFore, 1, 1);

    auto* adjust = new QGroupBox(QStringLiteral("Adjustments for the Foreground File"), this);
    auto* grid = new QGridLayout(adjust);
    const qx::docview::OFFSETROWS units = qx::docview::AddOffsetRows(adjust, grid, 0, false);
    // Kept because OnInitDialog writes the unit into these labels each time the dialog is run.
    m_pUnitX = units.unitX;
    m_pUnitY = units.unitY;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(colors);
    layout->addWidget(adjust);
    qx::util::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void CCompareOptions::SetOffsets(double x, double y)
{
    m_dOffsetX = x;
    m_dOffsetY = y;
}

void CCompareOptions::GetOffsets(double& x, double& y) const
{
    x = m_dOffsetX;
    y = m_dOffsetY;
}

int CCompareOptions::DoModal()
{
    // Filling comes before exec and on each run, so a dialog object used again shows its current
    // members, not the edits left from last time.
    OnInitDialog();
    return exec();
}

void CCompareOptions::OnInitDialog()
{
    const bool metric = theSettings.Metric != 0;
    m_strUnitX = m_strUnitY = qx::docview::ShowOffsetUnits({m_pUnitX, m_pUnitY});
    m_btnBack->SetColor(m_crBack);
    m_btnFore->SetColor(m_crFore);
    // An offset of 1016 drawing units shows as 1 in inches or 25.4 in millimetres. Both values
    // must be ready before the exchange below, which puts them into the edits.
    m_dShownX = qx::docview::DrawingUnitsToShown(m_dOffsetX, metric);
    m_dShownY = qx::docview::DrawingUnitsToShown(m_dOffsetY, metric);
    qx::util::CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
}

bool CCompareOptions::DoDataExchange(qx::util::CDataExchange* pDX)
{
    using qx::util::OPTIONBINDING;
    // One table serves both directions; the exchange object passed in decides whether the edits
    // are filled or read.
    const std::array<OPTIONBINDING, 2> rows = {{
        {kOffsetXId, OPTIONBINDING::kNumber, &m_dShownX},
        {kOffsetYId, OPTIONBINDING::kNumber, &m_dShownY},
    }};
    return qx::util::ExchangeBindings(*pDX, rows);
}

void CCompareOptions::OnOK()
{
    qx::util::CDataExchange dx(this, TRUE);
    // Leaving here keeps the stored colours and offsets untouched, since they are assigned only
    // further down.
    if (!DoDataExchange(&dx))
        return;
    m_crBack = m_btnBack->GetColor();
    m_crFore = m_btnFore->GetColor();
    const bool metric = theSettings.Metric != 0;
    m_dOffsetX = qx::docview::ShownToDrawingUnits(m_dShownX, metric);
    m_dOffsetY = qx::docview::ShownToDrawingUnits(m_dShownY, metric);
    // Names the base class because this class's accept calls OnOK; an unqualified call would
    // recurse without end.
    QDialog::accept();
}
