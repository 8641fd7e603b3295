/*
 * Lets the user edit the resolution and scale for saved comparisons. The values go from the
 * settings into the dialog's members and on to the edits; OK takes them back the same way, and one
 * table of bindings serves both directions.
 */
#include "docview/SaveComparisonOptions.h"

#include "app/Settings.h"
#include "util/controls/DataExchange.h"
#include "util/controls/DialogButtons.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>

CSaveComparisonOptions::CSaveComparisonOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Save Comparison"));
    auto* group = new QGroupBox(QStringLiteral("Save Comparison File Options"), this);
    auto* form = new QFormLayout(group);
    auto* dpi = new QLineEdit(group);
    // The object name is the control id as text; the binding table refers to the edit by the same
    // id, so the two must change together.
    dpi->setObjectName(QString::number(kDpiId));
    form->addRow(QStringLiteral("Dots Per Inch (DPI):"), dpi);
    auto* scale = new QLineEdit(group);
    scale->setObjectName(QString::number(kScaleId));
    form->addRow(QStringLiteral("Scaling:"), scale);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    qx::util::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

bool CSaveComparisonOptions::DoDataExchange(qx::util::CDataExchange* pDX)
{
    using qx::util::OPTIONBINDING;
    const std::array<OPTIONBINDING, 2> rows = {{
        {kDpiId, OPTIONBINDING::kInteger, &m_nDpi, 1, 4000},
        {kScaleId, OPTIONBINDING::kNumber, &m_dScale},
    }};
    return qx::util::ExchangeBindings(*pDX, rows);
}

int CSaveComparisonOptions::DoModal()
{
    // FALSE copies the members into the edits, so a caller must set them before this call.
    qx::util::CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    return exec();
}

void CSaveComparisonOptions::accept()
{
    // The dialog ends only when both values pass.
    qx::util::CDataExchange dx(this, TRUE);
    if (DoDataExchange(&dx))
        QDialog::accept();
}

void qx::docview::EditComparisonSaveOptions(QWidget* parent)
{
    CSaveComparisonOptions dialog(parent);
    // The dialog works on copies, so a cancel, even after a failed check, leaves the settings
    // unchanged.
    dialog.m_nDpi = theSettings.CompareSaveDpi;
    dialog.m_dScale = theSettings.CompareSaveScale;
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    theSettings.CompareSaveDpi = dialog.m_nDpi;
    theSettings.CompareSaveScale = dialog.m_dScale;
}
