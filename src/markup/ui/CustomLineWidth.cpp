/*
 * Lets the user type or step a line width in millimetres and converts it from and to plotter
 * units. The first show turns m_nWidth into text, the arrows rewrite that text, and accept() turns
 * it back. Between show and OK the edit alone holds the value, so Cancel leaves m_nWidth as the
 * caller set it.
 */
#include "markup/ui/CustomLineWidth.h"

#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/UpDownButtons.h"
#include "platform/Format.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::markupui {

namespace {

constexpr double kStepMm = 0.25;
// The arrows keep a width a pen can draw: never nothing, and no wider than 25 mm.
constexpr double kSmallestMm = 0.025;
constexpr double kWidestMm = 25.0;

} // namespace

CCustomLineWidth::CCustomLineWidth(QWidget* parent)
    : QDialog(parent), m_pSpin(new CUpDownButtons(this)), m_pUnit(new QLabel(QStringLiteral("mm"), this)),
      m_pWidth(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Custom Line Width"));
    m_pSpin->setObjectName(QStringLiteral("1365"));
    m_pUnit->setObjectName(QStringLiteral("1186"));
    m_pWidth->setObjectName(QStringLiteral("1151"));
    m_pWidth->setFixedWidth(80);
    auto* group = new QGroupBox(QStringLiteral("Enter Custom Line Width"), this);
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(QStringLiteral("Line Width:"), group);
    label->setBuddy(m_pWidth);
    row->addWidget(label);
    row->addWidget(m_pWidth);
    row->addWidget(m_pSpin);
    row->addWidget(m_pUnit);
    row->addStretch();
    connect(m_pSpin, &CUpDownButtons::Stepped, this, &CCustomLineWidth::OnStep);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void CCustomLineWidth::showEvent(QShowEvent* event)
{
    // Filled once only: showing the same dialog again keeps the text in the edit, and a new
    // m_nWidth would not appear.
    if (!m_bInitialised) {
        m_bInitialised = true;
        // Line widths are entered in millimetres whatever the length unit of the program, so
        // the label says so too.
        m_pWidth->setText(qx::CFormatQ("%1.3f", m_nWidth / kPlotterUnitsPerInch * kMillimetresPerInch));
        m_pWidth->setFocus();
        m_pWidth->selectAll();
    }
    QDialog::showEvent(event);
}

void CCustomLineWidth::OnStep(int direction)
{
    double value = ReadNumber(m_pWidth->text()) + direction * kStepMm;
    if (value <= 0.0)
        value = kSmallestMm;
    else if (value >= kWidestMm)
        value = kWidestMm;
    m_pWidth->setText(qx::CFormatQ("%1.3f", value));
}

void CCustomLineWidth::accept()
{
    // Goes through inches to plotter units and cuts off the fraction instead of rounding, because
    // the width is kept as an integer.
    m_nWidth = TruncateToInt(ReadNumber(m_pWidth->text()) / kMillimetresPerInch * kPlotterUnitsPerInch);
    QDialog::accept();
}

} // namespace qx::markupui
