/*
 * Edits a text with its font, height, rotation and background on values held in the dialog's own
 * members. The setters store them first, the first showing converts the height from plotter units
 * and fills the controls, and accept() checks the rotation and converts the height back for the
 * getters. A chosen font and a stepped rotation reach their members at once; text, background and
 * height do so in accept().
 */
#include "markup/ui/MarkupText.h"

#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/SelectFont.h"
#include "markup/ui/UpDownButtons.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qx::markupui {

namespace {

constexpr int kMinRotation = 0;
constexpr int kMaxRotation = 360;
// The rotation arrows cycle through the eight multiples of 45 degrees.
constexpr int kRotationStep = 45;
// One more step from here would be 360 degrees, the same turn as 0, so the cycle ends at 315.
constexpr int kLastRotationStop = 315;

// Heights the arrows keep to: 1 mm to 1 m, or a hundredth of an inch to 100 inches.
constexpr double kMinHeightMm = 1.0;
constexpr double kMaxHeightMm = 1000.0;
constexpr double kMinHeightInch = 0.01;
constexpr double kMaxHeightInch = 100.0;

QLineEdit* NumberEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setFixedWidth(70);
    return edit;
}

} // namespace

// Builds and connects the controls but shows no values yet: the setters run after construction,
// and InitDialog() fills the controls from what they stored.
CMarkupText::CMarkupText(QWidget* parent)
    : QDialog(parent), m_pText(new QPlainTextEdit(this)), m_pUnit(new QLabel(QStringLiteral("mm"), this)),
      m_pRotation(NumberEdit(1294, this)), m_pHeight(NumberEdit(1291, this)),
      m_pTransparent(new QRadioButton(QStringLiteral("&Transparent"), this)),
      m_pOpaque(new QRadioButton(QStringLiteral("&Opaque"), this)), m_pSample(new QLabel(this)),
      m_pHeightSpin(new CUpDownButtons(this)), m_pRotationSpin(new CUpDownButtons(this))
{
    m_font.lfHeight = 20;
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Markup Text"));

    m_pText->setObjectName(QStringLiteral("1150"));
    // Tab moves to the next control instead of putting a tab character into the text.
    m_pText->setTabChangesFocus(true);
    m_pText->setMinimumSize(320, 90);
    auto* textGroup = new QGroupBox(QStringLiteral("Markup Text"), this);
    (new QVBoxLayout(textGroup))->addWidget(m_pText);

    m_pTransparent->setObjectName(QStringLiteral("1299"));
    m_pOpaque->setObjectName(QStringLiteral("1300"));
    // The button ids match m_nBackground: 0 for transparent, 1 for opaque.
    auto* background = new QButtonGroup(this);
    background->addButton(m_pTransparent, 0);
    background->addButton(m_pOpaque, 1);
    auto* backgroundGroup = new QGroupBox(QStringLiteral("Background"), this);
    auto* backgroundLayout = new QVBoxLayout(backgroundGroup);
    backgroundLayout->addWidget(m_pTransparent);
    backgroundLayout->addWidget(m_pOpaque);
    backgroundLayout->addStretch();

    auto* selectFont = new QPushButton(QStringLiteral("&Select Font..."), this);
    selectFont->setObjectName(QStringLiteral("1045"));
    m_pSample->setObjectName(QStringLiteral("1117"));
    m_pSample->setAlignment(Qt::AlignCenter);
    m_pSample->setMinimumSize(180, 40);
    m_pSample->setFrameShape(QFrame::StyledPanel);
    m_pUnit->setObjectName(QStringLiteral("1186"));
    m_pHeightSpin->setObjectName(QStringLiteral("1293"));
    m_pRotationSpin->setObjectName(QStringLiteral("1295"));
    auto* fontGroup = new QGroupBox(QStringLiteral("Markup Font"), this);
    auto* fontLayout = new QGridLayout(fontGroup);
    fontLayout->addWidget(selectFont, 0, 0);
    fontLayout->addWidget(m_pSample, 0, 1, 1, 4);
    auto* heightLabel = new QLabel(QStringLiteral("Height:"), fontGroup);
    heightLabel->setBuddy(m_pHeight);
    fontLayout->addWidget(heightLabel, 1, 0, Qt::AlignRight);
    fontLayout->addWidget(m_pHeight, 1, 1);
    fontLayout->addWidget(m_pHeightSpin, 1, 2);
    fontLayout->addWidget(m_pUnit, 1, 3);
    auto* rotationLabel = new QLabel(QStringLiteral("Rotation:"), fontGroup);
    rotationLabel->setBuddy(m_pRotation);
    fontLayout->addWidget(rotationLabel, 2, 0, Qt::AlignRight);
    fontLayout->addWidget(m_pRotation, 2, 1);
    fontLayout->addWidget(m_pRotationSpin, 2, 2);
    fontLayout->setColumnStretch(4, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(fontGroup, 1);
    lower->addWidget(backgroundGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textGroup, 1);
    layout->addLayout(lower);
    AddOkCancel(this, layout, QStringLiteral("&Ok"), QStringLiteral("&Cancel"));

    connect(selectFont, &QPushButton::clicked, this, &CMarkupText::OnSelectFont);
    connect(m_pHeightSpin, &CUpDownButtons::Stepped, this, &CMarkupText::OnHeightStep);
    connect(m_pRotationSpin, &CUpDownButtons::Stepped, this, &CMarkupText::OnRotationStep);
    BindHelpKey(this, QStringLiteral("textprop.htm"));
}

// Before the first showing the font is just stored, as InitDialog() draws the sample; a later call
// redraws it at once.
void CMarkupText::SetFont(const LOGFONTW& font)
{
    m_font = font;
    if (m_bInitialised)
        ShowSample();
}

// Takes plotter units and has to be called before the first showing: the height edit is filled
// once, and accept() replaces m_nHeight with what the edit holds.
void CMarkupText::SetTextHeight(int height)
{
    m_nHeight = height;
}

void CMarkupText::SetRotation(int rotation)
{
    m_nRotation = rotation;
}

// The member has the opposite sense of the argument: 0 stands for transparent. GetTransparent()
// turns it round again.
void CMarkupText::SetTransparent(int transparent)
{
    m_nBackground = transparent ? 0 : 1;
}

// Call this before the first showing, when InitDialog() disables the edit and its arrows. accept()
// then skips reading the rotation and works with the value from SetRotation().
void CMarkupText::DisableRotation()
{
    m_bRotationDisabled = true;
}

void CMarkupText::showEvent(QShowEvent* event)
{
    // Filling the controls a second time, when a hidden dialog is shown again, would overwrite
    // what the user has typed.
    if (!m_bInitialised) {
        m_bInitialised = true;
        InitDialog();
    }
    QDialog::showEvent(event);
}

void CMarkupText::InitDialog()
{
    ShowSample();
    // The unit is kept for the dialog's lifetime so that the arrows and accept() read the height
    // in the unit it was written in, even if the setting changes meanwhile.
    m_bMetric = IsMetric();
    const bool metric = m_bMetric;
    m_pUnit->setText(LengthUnitLabel());
    double height = m_nHeight / kPlotterUnitsPerInch;
    if (metric)
        height *= kMillimetresPerInch;
    m_pHeight->setText(qx::CFormatQ("%2.2f", height));
    // Both steps show up in an edit written with two decimals.
    m_dSpinStep = metric ? 0.1 : 0.01;
    if (m_bRotationDisabled) {
        m_pRotation->setEnabled(false);
        m_pRotationSpin->setEnabled(false);
    }
    m_pText->setFocus();
    ShowData();
}

void CMarkupText::ShowData()
{
    m_pText->setPlainText(m_strText);
    (m_nBackground == 0 ? m_pTransparent : m_pOpaque)->setChecked(true);
    m_pRotation->setText(QString::number(m_nRotation));
}

void CMarkupText::ShowSample()
{
    m_pSample->setFont(SampleFontOf(m_font, kPreviewHeight));
    m_pSample->setText(QStringLiteral("Sample Text"));
}

// Stores the rotation only when the trimmed text is a whole number in range; otherwise m_nRotation
// keeps its value. An empty edit or "45.5" gives the first message, 361 the second, and 360
// passes. Without complain a failure stays silent and leaves the focus alone.
bool CMarkupText::TakeRotation(bool complain)
{
    bool ok = false;
    const int rotation = m_pRotation->text().trimmed().toInt(&ok);
    QString problem;
    if (!ok)
        problem = QStringLiteral("Please enter an integer.");
    else if (rotation < kMinRotation || rotation > kMaxRotation)
        problem = qx::CFormatQ("Please enter an integer between %d and %d.", kMinRotation, kMaxRotation);
    if (!problem.isEmpty()) {
        if (complain) {
            qx::ShowMessage(problem, windowTitle(), qx::PromptIcon::Warning);
            m_pRotation->setFocus();
            m_pRotation->selectAll();
        }
        return false;
    }
    m_nRotation = rotation;
    return true;
}

void CMarkupText::OnHeightStep(int direction)
{
    double value = ReadNumber(m_pHeight->text()) + direction * m_dSpinStep;
    const double low = m_bMetric ? kMinHeightMm : kMinHeightInch;
    const double high = m_bMetric ? kMaxHeightMm : kMaxHeightInch;
    // In metric mode "2.50" steps up to "2.60", while "1.00" stepped down gives 0.90 and is held
    // at 1.00. The result goes to the edit alone; m_nHeight follows in accept().
    value = std::clamp(value, low, high);
    m_pHeight->setText(qx::CFormatQ("%2.2f", value));
}

void CMarkupText::OnRotationStep(int direction)
{
    // A rotation that does not read keeps the last good one as the start of the step.
    TakeRotation(false);
    // Steps start from the current value without snapping to a multiple of 45: 10 goes up to 55.
    // At the ends it wraps: 300 + 45 = 345 is past 315 and becomes 0, and 30 - 45 = -15 becomes
    // 315.
    int rotation = m_nRotation + direction * kRotationStep;
    if (rotation > kLastRotationStop)
        rotation = 0;
    else if (rotation < 0)
        rotation = kLastRotationStop;
    m_nRotation = rotation;
    m_pRotation->setText(QString::number(m_nRotation));
}

void CMarkupText::OnSelectFont()
{
    if (ChooseMarkupFont(m_font, this))
        ShowSample();
}

void CMarkupText::accept()
{
    // The rotation is checked before anything else is taken over, so a rejected entry keeps the
    // dialog open with the text, background and height members unchanged.
    if (!m_bRotationDisabled && !TakeRotation(true))
        return;
    m_strText = m_pText->toPlainText();
    m_nBackground = m_pOpaque->isChecked() ? 1 : 0;
    double height = ReadNumber(m_pHeight->text());
    if (m_bMetric)
        height /= kMillimetresPerInch;
    // Undoes the conversion of InitDialog() in reverse order: millimetres became inches above, and
    // inches become whole plotter units here.
    m_nHeight = TruncateToInt(height * kPlotterUnitsPerInch);
    // 360 degrees is the same turn as 0, and the elements store 0.
    if (m_nRotation == kMaxRotation)
        m_nRotation = 0;
    QDialog::accept();
}

} // namespace qx::markupui
