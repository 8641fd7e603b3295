/*
 * Lays out the dimension settings in three boxes, loads them from the page's public members and
 * writes them back on OK. Only the number of decimals travels through Bindings; lengths, text
 * height and the two lists are filled and read by hand. The members must therefore be set before
 * OnInitDialog, which copies them into the controls once.
 */
#include "frame/options/DimLinePage.h"

#include "app/Settings.h"
#include "frame/options/MarkupOptionRows.h"
#include "markup/ui/ElementPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::CLengthEdit;
using qx::markupui::Named;

// The unit system is read once here, so a later change of the setting does not reach this page's
// labels and edits.
CDimLinePage::CDimLinePage(QWidget* parent)
    : COptionPage("274", QStringLiteral("Measurement"), QStringLiteral("measurement.htm"), parent),
      m_bMetric(theSettings.Metric != 0)
{
}

std::vector<qx::util::OPTIONBINDING> CDimLinePage::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    return {{1065, B::kInteger, &m_nDecimals, 0, 10}};
}

void CDimLinePage::OnInitDialog()
{
    const QString unit = UnitLabel(m_bMetric);
    // A length row: label, edit showing plotter units in the display unit, unit label.
    auto length = [&](QGridLayout* grid, int row, const char* label, const char* id, const char* unitId,
                      double value) {
        auto* edit = new CLengthEdit(id, 2, m_bMetric, grid->parentWidget());
        // The value is in plotter units; the edit was told at construction whether to show it as
        // metric.
        edit->SetUnits(value);
        grid->addWidget(new QLabel(QString::fromLatin1(label), grid->parentWidget()), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(Named(new QLabel(unit, grid->parentWidget()), unitId), row, 2);
        return edit;
    };

    auto* column = new QVBoxLayout(this);
    auto* text = new QGroupBox(QStringLiteral("Dimension Text"), this);
    auto* t = new QGridLayout(text);
    m_pTextOffset = length(t, 0, "Offset from dim line:", "1152", "1187", m_dDimTextOffset);
    // The shared helper starts at grid row 1, and the next row used here is 3. It gets the address
    // of m_font, which OnOK does not copy.
    m_pTextHeight = AddTextRows(t, 1, text, &m_font, m_nTextHeight, m_bMetric, this).height;
    t->addWidget(new QLabel(QStringLiteral("Measure Unit:"), text), 3, 0);
    m_pUnit = Named(new QComboBox(text), "1388");
    qx::markupui::FillMeasureUnits(m_pUnit, m_nMeasureUnit);
    t->addWidget(m_pUnit, 3, 1);
    t->addWidget(new QLabel(QStringLiteral("Decimals:"), text), 4, 0);
    t->addWidget(Named(new QLineEdit(text), "1065"), 4, 1);
    column->addWidget(text);

    auto* terminator = new QGroupBox(QStringLiteral("Terminator "), this);
    auto* r = new QGridLayout(terminator);
    r->addWidget(new QLabel(QStringLiteral("Terminator Type:"), terminator), 0, 0);
    m_pTerminator = Named(new QComboBox(terminator), "1149");
    qx::markupui::FillTerminators(m_pTerminator, m_nTerminatorType);
    r->addWidget(m_pTerminator, 0, 1);
    m_pTerminatorSize = length(r, 1, "Terminator Size:", "1153", "1327", m_dTerminatorSize);
    column->addWidget(terminator);

    auto* extension = new QGroupBox(QStringLiteral("Extension Line"), this);
    auto* x = new QGridLayout(extension);
    m_pOriginOffset = length(x, 0, "Offset from origin:", "1150", "1321", m_dDimOffset);
    m_pExtension = length(x, 1, "Extension:", "1245", "1324", m_dDimExt);
    column->addWidget(extension);
    column->addStretch(1);
    // Fills the decimals edit, the one control that has a binding.
    UpdateData(FALSE);
}

void CDimLinePage::OnOK()
{
    UpdateData(TRUE);
    // Lengths left as they were shown keep their exact value; other text reads as a number
    // (0 when it is none).
    m_dDimTextOffset = m_pTextOffset->Units();
    m_dTerminatorSize = m_pTerminatorSize->Units();
    m_dDimOffset = m_pOriginOffset->Units();
    m_dDimExt = m_pExtension->Units();
    // Passes the old height along with the edit, so the helper has both to decide the result.
    m_nTextHeight = TextHeightBack(m_pTextHeight, m_nTextHeight);
    // An index of -1 means that nothing is selected, and the stored type is then kept. The index
    // itself is the stored value, so the order of the list entries must not change.
    if (m_pTerminator->currentIndex() >= 0)
        m_nTerminatorType = m_pTerminator->currentIndex();
    if (m_pUnit->currentIndex() >= 0)
        m_nMeasureUnit = m_pUnit->currentIndex();
}

} // namespace qx::options
