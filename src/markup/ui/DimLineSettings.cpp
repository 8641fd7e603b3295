/*
 * Edits four dimension line lengths and a terminator type that the caller places in public
 * members. The first show converts the lengths from plotter units to the display unit and fills
 * the fields; accept() converts them back. Both directions use the unit choice remembered in
 * m_bMetric, so the members must be set before showing and read after OK. Cancel leaves them
 * untouched.
 */
#include "markup/ui/DimLineSettings.h"

#include "markup/ui/ElementPage.h"

#include "markup/ui/MarkupDialogSupport.h"
#include "platform/Format.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace qx::markupui {

CDimLineSettings::CDimLineSettings(QWidget* parent)
    : QDialog(parent), m_pTerminator(new QComboBox(this)), m_pTextOffset(new QLineEdit(this)),
      m_pExtension(new QLineEdit(this)), m_pOriginOffset(new QLineEdit(this)),
      m_pTerminatorSize(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Dimension Line Settings"));
    m_pTerminator->setObjectName(QStringLiteral("1149"));
    // Selects nothing for now; the caller's type is not known until the dialog is shown.
    FillTerminators(m_pTerminator, -1);

    // One row: label, edit and unit; the unit statics are named after their own ids.
    auto row = [this](QGridLayout* grid, int line, const char* label, QWidget* field, int unitId) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        text->setBuddy(field);
        grid->addWidget(text, line, 0);
        grid->addWidget(field, line, 1);
        // An id of 0 marks a row without a unit, as for the terminator type, which is not a
        // length.
        if (unitId) {
            auto* unit = new QLabel(QStringLiteral("mm"), this);
            unit->setObjectName(QString::number(unitId));
            // Reserves room for the longer unit name, so the columns do not shift when showEvent
            // replaces the text.
            unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("inch")));
            grid->addWidget(unit, line, 2);
            // Collected so that showEvent can relabel all of them together.
            m_units.append(unit);
        }
    };
    auto group = [this](const char* title) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        return std::pair{box, grid};
    };
    const struct {
        QLineEdit* edit;
        int id;
    } edits[] = {
        {m_pOriginOffset, 1150}, {m_pExtension, 1245}, {m_pTextOffset, 1152}, {m_pTerminatorSize, 1153}};
    for (const auto& e : edits)
        e.edit->setObjectName(QString::number(e.id));

    auto [extensionBox, extensionGrid] = group("Extension Line");
    row(extensionGrid, 0, "Offset from origin:", m_pOriginOffset, 1321);
    row(extensionGrid, 1, "Extension:", m_pExtension, 1324);
    auto [textBox, textGrid] = group("Dimension Text");
    row(textGrid, 0, "Offset from dim line:", m_pTextOffset, 1187);
    auto [terminatorBox, terminatorGrid] = group("Terminator ");
    row(terminatorGrid, 0, "Terminator Type:", m_pTerminator, 0);
    row(terminatorGrid, 1, "Terminator Size:", m_pTerminatorSize, 1327);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(extensionBox);
    layout->addWidget(textBox);
    layout->addWidget(terminatorBox);
    AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
    BindHelpKey(this, QStringLiteral("dimlinesettings.htm"));
}

void CDimLineSettings::showEvent(QShowEvent* event)
{
    // Later shows skip this, so typed text is not overwritten by the members.
    if (!m_bInitialised) {
        m_bInitialised = true;
        // The setting is read once and kept. If accept() asked again and the setting had changed
        // meanwhile, millimetres could be taken for inches.
        m_bMetric = IsMetric();
        for (QLabel* unit : m_units)
            unit->setText(LengthUnitLabel());
        // Plotter units divided by units per inch give inches; the metric case multiplies by
        // millimetres per inch as well.
        const double scale =
            m_bMetric ? kMillimetresPerInch / kPlotterUnitsPerInch : 1.0 / kPlotterUnitsPerInch;
        m_pTextOffset->setText(qx::CFormatQ("%2.2f", m_dTextOffset * scale));
        m_pExtension->setText(qx::CFormatQ("%2.2f", m_dExtension * scale));
        m_pOriginOffset->setText(qx::CFormatQ("%2.2f", m_dOriginOffset * scale));
        m_pTerminatorSize->setText(qx::CFormatQ("%2.2f", m_dTerminatorSize * scale));
        // A type outside the list leaves the box without a selection, which accept() recognises by
        // the index -1.
        m_pTerminator->setCurrentIndex(
            m_nTerminatorType >= 0 && m_nTerminatorType < m_pTerminator->count() ? m_nTerminatorType : -1);
    }
    QDialog::showEvent(event);
}

void CDimLineSettings::accept()
{
    // Reverses the scale from showEvent. In metric mode a typed 25.4 becomes 1 inch and then one
    // inch's worth of plotter units; in inch mode a typed 1 gives the same result.
    auto read = [this](const QLineEdit* edit) {
        double value = ReadNumber(edit->text());
        if (m_bMetric)
            value /= kMillimetresPerInch;
        return value * kPlotterUnitsPerInch;
    };
    m_dTextOffset = read(m_pTextOffset);
    m_dExtension = read(m_pExtension);
    m_dOriginOffset = read(m_pOriginOffset);
    m_dTerminatorSize = read(m_pTerminatorSize);
    // A type the list does not know stays as it was handed in, rather than becoming -1.
    if (m_pTerminator->currentIndex() >= 0)
        m_nTerminatorType = m_pTerminator->currentIndex();
    QDialog::accept();
}

} // namespace qx::markupui
