/*
 * Edits a width and a tolerance that are stored as whole plotter units but typed in millimetres or
 * inches. Each setter converts its value and keeps a second copy of what is shown; OnOK converts
 * back only where the edit now differs from that copy. The default-settings box switches the
 * page's own width and colour off, and the colour passes through its button, outside the bindings.
 */
#include "frame/options/PathHighlightSettings.h"

#include "app/Settings.h"
#include "frame/options/MarkupOptionRows.h"
#include "markup/ui/ElementPage.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

// The unit is taken once, here; a later change of the metric setting does not reach a page that
// already exists.
CPathHighlightSettings::CPathHighlightSettings(QWidget* parent)
    : COptionPage("313", QStringLiteral("Path Tool"), QStringLiteral("pathtool.htm"), parent),
      m_bMetric(theSettings.Metric != 0)
{
}

double CPathHighlightSettings::ToShown(int units) const
{
    // There are 1016 units to an inch: 508 units show as 0.5 inch or 12.7 millimetres.
    return m_bMetric ? units / 1016.0 * 25.4 : units / 1016.0;
}

int CPathHighlightSettings::FromShown(double shown) const
{
    // Undoes ToShown: 12.7 millimetres are 0.5 inch and give 508 units. Most input falls between
    // units; 0.1 inch comes to 101.6 before it is made an int.
    return qx::markupui::TruncateToInt((m_bMetric ? shown / 25.4 : shown) * 1016.0);
}

void CPathHighlightSettings::SetPathWidth(int width)
{
    m_nWidth = width;
    // Both copies start equal, and that equality is how OnOK recognises an untouched edit.
    m_dWidth = m_dWidthShown = ToShown(width);
}

void CPathHighlightSettings::SetPathTolerance(int tolerance)
{
    m_nTolerance = tolerance;
    m_dTolerance = m_dToleranceShown = ToShown(tolerance);
}

std::vector<qx::util::OPTIONBINDING> CPathHighlightSettings::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The numbers bind to the shown doubles, not to the unit counts, which OnOK brings up to date.
    return {
        {1455, B::kCheck, &m_bCombine},
        {1454, B::kCheck, &m_bDefaults},
        {1456, B::kNumber, &m_dWidth, 0, 50},
        {1152, B::kNumber, &m_dTolerance, 0, 5},
    };
}

void CPathHighlightSettings::OnInitDialog()
{
    const QString unit = UnitLabel(m_bMetric);
    auto* column = new QVBoxLayout(this);
    auto* element = new QGroupBox(QStringLiteral("Markup Element Settings"), this);
    auto* e = new QGridLayout(element);
    auto* defaults = Named(new QCheckBox(QStringLiteral("&Use Default Elements Settings"), element), "1454");
    e->addWidget(defaults, 0, 0, 1, 3);
    e->addWidget(new QLabel(QStringLiteral("Width:"), element), 1, 0);
    e->addWidget(Named(new QLineEdit(element), "1456"), 1, 1);
    e->addWidget(Named(new QLabel(unit, element), "1321"), 1, 2);
    e->addWidget(new QLabel(QStringLiteral("Color:"), element), 2, 0);
    m_pColor = qx::markupui::NewColorButton("1241", m_color, element);
    e->addWidget(m_pColor, 2, 1, Qt::AlignLeft);
    column->addWidget(element);

    auto* tracker = new QGroupBox(QStringLiteral("Tracker Settings"), this);
    auto* t = new QGridLayout(tracker);
    t->addWidget(Named(new QCheckBox(QStringLiteral("&Combine Lines"), tracker), "1455"), 0, 0, 1, 3);
    t->addWidget(new QLabel(QStringLiteral("Tolerance:"), tracker), 1, 0);
    t->addWidget(Named(new QLineEdit(tracker), "1152"), 1, 1);
    t->addWidget(Named(new QLabel(unit, tracker), "1324"), 1, 2);
    column->addWidget(tracker);
    column->addStretch(1);

    connect(defaults, &QCheckBox::toggled, this, [this] { ApplyEnableRule(); });
    UpdateData(FALSE);
    // The toggled signal comes only when the state changes, so a box that starts and stays
    // unchecked would not trigger the rule; this call sets the first state.
    ApplyEnableRule();
}

void CPathHighlightSettings::ApplyEnableRule()
{
    // findChild goes by object name, so the names must stay those given in OnInitDialog; a missing
    // one yields a null pointer. Tolerance and line combining are not affected by this rule.
    const bool own = !findChild<QCheckBox*>(QStringLiteral("1454"))->isChecked();
    findChild<QLineEdit*>(QStringLiteral("1456"))->setEnabled(own);
    m_pColor->setEnabled(own);
}

void CPathHighlightSettings::OnOK()
{
    UpdateData(TRUE);
    m_color = m_pColor->GetColor();
    // An exact comparison is right here, as it asks whether the value was changed at all.
    // Converting an untouched value again could shift it by a unit through rounding.
    if (m_dWidth != m_dWidthShown)
        m_nWidth = FromShown(m_dWidth);
    if (m_dTolerance != m_dToleranceShown)
        m_nTolerance = FromShown(m_dTolerance);
}

} // namespace qx::options
