/*
 * Fills the page from the members and takes them back in OnOK. The plain edits, check boxes and
 * zoom radios go through Bindings; the display mode, the background colour and the rotation are
 * handled by hand, because each needs a translation or a control of its own. Two check boxes
 * enable the controls that depend on them, at the start and on every toggle.
 */
#include "frame/options/WorkSpaceOptions.h"

#include "app/Settings.h"
#include "markup/ui/ElementPage.h"
#include "platform/Format.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

namespace {

// Stands in the same order as the labels in OnInitDialog, where one index picks both the label and
// the number.
constexpr int kZoomRadios[] = {1135, 1136, 1137};

// The leading decimal digits of a text; 0 when it starts otherwise.
int LeadingInteger(const QString& text)
{
    int value = 0;
    for (QChar c : text) {
        // The bound prevents overflow: the largest value that may take another digit is 100000000,
        // which becomes at most 1000000009 and still fits a 32-bit int. Reading stops at the first
        // other character, so "90 " gives 90.
        if (c < u'0' || c > u'9' || value > 100000000)
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

CWorkSpaceOptions::CWorkSpaceOptions(QWidget* parent)
    : COptionPage("133", QStringLiteral("General"), QStringLiteral("general.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> CWorkSpaceOptions::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The radio entry has no number of its own, hence the 0; its buttons come from kZoomRadios.
    // Rotation, display mode and background colour are absent because OnOK reads them itself.
    return {
        {1065, B::kInteger, &m_nDecimals, 0, 5},
        {1019, B::kCheck, &m_bMetric},
        {1132, B::kCheck, &m_bAdjustColor},
        {1134, B::kCheck, &m_bRotated},
        {0, B::kRadio, &m_nZoomType, 1, 0, nullptr, kZoomRadios},
        {1208, B::kText, &m_szUnitName},
        {1150, B::kNumber, &m_dUnitScale},
        {1207, B::kCheck, &m_bUserUnits},
    };
}

void CWorkSpaceOptions::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);

    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    auto* d = new QGridLayout(display);
    m_pDisplayMode = Named(new QComboBox(display), "1149");
    // The order of the three texts fixes the meaning of the index: 1 is monochrome and 2
    // grayscale, both here and in OnOK.
    for (int text : {49, 50, 51})
        m_pDisplayMode->addItem(theSettings.GetUIText(text));
    // If both flags are set, monochrome wins.
    m_pDisplayMode->setCurrentIndex(m_bMonochrome ? 1 : m_bGrayscale ? 2 : 0);
    m_pColor = qx::markupui::NewColorButton("1010", m_crBackground, display);
    d->addWidget(new QLabel(QStringLiteral("Display Mode"), display), 0, 0);
    d->addWidget(m_pDisplayMode, 0, 1);
    d->addWidget(new QLabel(QStringLiteral("Custom Background Color:"), display), 1, 0);
    d->addWidget(m_pColor, 1, 1, Qt::AlignLeft);
    d->addWidget(Named(new QCheckBox(QStringLiteral("&Adjust Colors Equal to Background "), display), "1132"),
                 2, 0, 1, 2);
    column->addWidget(display);

    auto* coordinates = new QGroupBox(QStringLiteral("Coordinates"), this);
    auto* c = new QGridLayout(coordinates);
    c->addWidget(Named(new QCheckBox(QStringLiteral("Metric &Coordinates"), coordinates), "1019"), 0, 0, 1,
                 2);
    c->addWidget(new QLabel(QStringLiteral("Decimals:"), coordinates), 1, 0);
    c->addWidget(Named(new QLineEdit(coordinates), "1065"), 1, 1);
    auto* userUnits = Named(new QCheckBox(QStringLiteral("User Units"), coordinates), "1207");
    c->addWidget(userUnits, 2, 0, 1, 2);
    c->addWidget(new QLabel(QStringLiteral("Unit Name:"), coordinates), 3, 0);
    c->addWidget(Named(new QLineEdit(coordinates), "1208"), 3, 1);
    c->addWidget(new QLabel(QStringLiteral("Scalefactor:"), coordinates), 4, 0);
    c->addWidget(Named(new QLineEdit(coordinates), "1150"), 4, 1);
    column->addWidget(coordinates);

    auto* view = new QGroupBox(QStringLiteral("Initial View"), this);
    auto* v = new QGridLayout(view);
    auto* rotated = Named(new QCheckBox(QStringLiteral("R&otated"), view), "1134");
    m_pRotation = Named(new QComboBox(view), "1138");
    m_pRotation->addItems(
        {QStringLiteral("0"), QStringLiteral("90 "), QStringLiteral("180"), QStringLiteral("270")});
    // A stored rotation the list does not offer is added, so OK keeps it.
    int found = -1;
    // Compares numbers and not texts, so the entry "90 " with its trailing blank is found for 90.
    for (int i = 0; i < m_pRotation->count() && found < 0; ++i)
        if (LeadingInteger(m_pRotation->itemText(i)) == m_nRotation)
            found = i;
    if (found < 0) {
        // A stored 45, for example, matches none of the four entries, becomes a fifth and is
        // selected at index 4.
        m_pRotation->addItem(qx::CFormatQ("%d", m_nRotation));
        found = m_pRotation->count() - 1;
    }
    m_pRotation->setCurrentIndex(found);
    v->addWidget(rotated, 0, 0);
    v->addWidget(m_pRotation, 0, 1);
    v->addWidget(new QLabel(QStringLiteral("Degrees"), view), 0, 2);
    v->addWidget(new QLabel(QStringLiteral("Initial Scaling Factor:"), view), 1, 0, 1, 3);
    const char* zooms[] = {"Zoom &All", "Zoom To &Width", "Zoom &Unscaled"};
    // The temporary string from to_string lives until the end of the statement, so its characters
    // are valid throughout the call to Named. The radios start at grid row 2, below the rotation
    // and the caption.
    for (int i = 0; i < 3; ++i)
        v->addWidget(Named(new QRadioButton(QString::fromLatin1(zooms[i]), view),
                           std::to_string(kZoomRadios[i]).c_str()),
                     2 + i, 0, 1, 3);
    column->addWidget(view);
    column->addStretch(1);

    connect(rotated, &QCheckBox::toggled, this, [this] { OnRotated(); });
    connect(userUnits, &QCheckBox::toggled, this, [this] { OnUserUnits(); });
    UpdateData(FALSE);
    // Called directly because filling a box with the state it already has sends no toggled signal,
    // and the dependent controls would then keep their default enabled state.
    OnRotated();
    OnUserUnits();
}

void CWorkSpaceOptions::OnRotated()
{
    // Only the control is switched off; the chosen angle stays in it.
    m_pRotation->setEnabled(findChild<QCheckBox*>(QStringLiteral("1134"))->isChecked());
}

void CWorkSpaceOptions::OnUserUnits()
{
    // The name and the scale factor make sense only with user units, so they follow that box
    // together.
    const bool on = findChild<QCheckBox*>(QStringLiteral("1207"))->isChecked();
    findChild<QLineEdit*>(QStringLiteral("1150"))->setEnabled(on);
    findChild<QLineEdit*>(QStringLiteral("1208"))->setEnabled(on);
}

void CWorkSpaceOptions::OnOK()
{
    UpdateData(TRUE);
    // Read whether or not the box is checked, so the angle survives while rotation is off.
    m_nRotation = LeadingInteger(m_pRotation->currentText().trimmed());
    m_crBackground = m_pColor->GetColor();
    // Turns one index back into two flags, of which at most one is then set; index 0 clears both.
    const int mode = m_pDisplayMode->currentIndex();
    m_bMonochrome = mode == 1 ? 1 : 0;
    m_bGrayscale = mode == 2 ? 1 : 0;
}

} // namespace qx::options
