/*
 * Implements the pages of the elements that carry text, plus the rotation stepping that the text
 * and stamp pages share. The constructors put text and colours straight into the controls;
 * OnInitDialog, where a page has one, adds the remaining values, and OnOK moves the results into
 * the caller's sheet. The font takes another path: the font helpers get the address of
 * m_values.font, and OnOK copies that record. Multi-line text loses its carriage returns on the
 * way into the edit and regains them in OnOK if the element had them. Range checks sit in
 * OnKillActive, so it has to run before OnOK.
 */
#include "markup/ui/EntityPages.h"
#include "markup/ui/LineWidthBox.h"

#include "app/Settings.h"
#include "util/Geometry.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::markupui {

namespace {

// The group comes without a layout, so the caller has to install one. Groups appear in the column
// in call order.
QGroupBox* NewGroup(const char* title, QWidget* page, QVBoxLayout* column)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page);
    column->addWidget(group);
    return group;
}

// Multi-line text as the element keeps it: the edit works with bare line feeds, an element
// written with carriage returns gets them back.
QString ElementText(const QString& edited, bool carriageReturns)
{
    // Expects bare line feeds, as the edit delivers them: A LF B becomes A CR LF B. Text that
    // still had its carriage returns would get a second one at each break.
    QString text = edited;
    if (carriageReturns)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Takes its argument by value, so the replacement leaves the caller's string alone. A lone
// carriage return is not touched.
QString EditText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QPlainTextEdit* NewTextBox(const QString& text, QWidget* parent)
{
    auto* edit = Named(new QPlainTextEdit(EditText(text), parent), "1150");
    edit->setTabChangesFocus(true);
    return edit;
}

QString RotationText(int rotation)
{
    return QString::number(rotation);
}

// toInt() yields 0 for empty text, for non-integers such as 12.5 and for numbers too big for an
// int. Surrounding blanks are dropped first, so a padded 90 still reads as 90.
int ShownRotation(const QLineEdit* edit)
{
    return edit->text().trimmed().toInt();
}

} // namespace

void StepRotation(QLineEdit* rotation, int direction)
{
    // Steps from whatever is typed, without snapping to a multiple of 45: 30 goes up to 75. The
    // edit's text is the only place the current angle is kept, so the next step starts from what
    // is written here.
    int degrees = ShownRotation(rotation) + direction * 45;
    // Anything past 315 goes to 0 rather than keeping the remainder: 315 + 45 = 360 gives 0, and
    // so does 300 + 45 = 345. Downwards, 0 - 45 and 10 - 45 both give 315.
    if (degrees > 315)
        degrees = 0;
    else if (degrees < 0)
        degrees = 315;
    rotation->setText(RotationText(degrees));
}

// ---- text page -----------------------------------------------------------------------------------

CEntityPageText::CEntityPageText(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent)
    : CElementPage("278", QStringLiteral("Properties"), QStringLiteral("textprop.htm"), parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    auto* textGroup = NewGroup("Element Text", this, column);
    m_pText = NewTextBox(sheet.text, textGroup);
    (new QVBoxLayout(textGroup))->addWidget(m_pText);

    auto* fontGroup = NewGroup("Font Settings", this, column);
    auto* fontGrid = new QGridLayout(fontGroup);
    // Passing the address ties the chooser to the page's own font record, which OnOK copies out;
    // handing it a temporary copy would lose the user's choice.
    const FONTROWS fontRows = AddFontRows(fontGrid, 0, fontGroup, "Height:", LengthUnitLabel(), "1186",
                                          metric, &m_values.font, this);
    m_pSelectFont = fontRows.select;
    m_pSample = fontRows.sample;
    m_pHeight = fontRows.height;
    fontGrid->setColumnStretch(3, 1);

    auto* propertyGroup = NewGroup("Element Properties", this, column);
    auto* propertyGrid = new QGridLayout(propertyGroup);
    m_pRotation = Named(new QLineEdit(propertyGroup), "1294");
    auto* rotationSpin = NewSpinButtons("1295", propertyGroup);
    m_pTextColor = NewColorButton("1241", sheet.color, propertyGroup);
    m_pHighlight = Named(new QCheckBox(QStringLiteral("&Highlight Mode"), propertyGroup), "1227");
    // Both radio buttons need the same parent widget: that is what makes Qt treat them as one
    // exclusive pair.
    m_pTransparent = Named(new QRadioButton(QStringLiteral("&Transparent"), propertyGroup), "1299");
    m_pOpaque = Named(new QRadioButton(QStringLiteral("&Opaque"), propertyGroup), "1300");
    propertyGrid->addWidget(NewLabel(QStringLiteral("Rotation:"), propertyGroup), 0, 0);
    propertyGrid->addWidget(WithSpin(m_pRotation, rotationSpin, propertyGroup), 0, 1);
    propertyGrid->addWidget(NewLabel(QStringLiteral("Text Color:"), propertyGroup), 1, 0);
    propertyGrid->addWidget(m_pTextColor, 1, 1);
    propertyGrid->addWidget(m_pHighlight, 2, 0, 1, 2);
    propertyGrid->addWidget(NewLabel(QStringLiteral("Background:"), propertyGroup), 0, 2);
    propertyGrid->addWidget(m_pTransparent, 1, 2);
    propertyGrid->addWidget(m_pOpaque, 2, 2);
    propertyGrid->setColumnStretch(3, 1);

    connect(rotationSpin, &CUpDownButtons::Stepped, this,
            [this](int direction) { StepRotation(m_pRotation, direction); });
}

void CEntityPageText::OnInitDialog()
{
    // Without a font record there is nothing the chooser could start from.
    if (m_values.font.lfHeight == 0 && m_values.font.FaceName().isEmpty())
        m_pSelectFont->setEnabled(false);
    ShowFontSample(m_pSample, m_values.font);
    m_pHeight->SetUnits(m_values.textHeight);
    m_pRotation->setText(RotationText(m_values.rotation));
    m_pHighlight->setChecked(m_values.highlight != FALSE);
    // A background code other than 0 or 1 checks neither button, and OnOK then leaves the sheet's
    // code as it is.
    m_pTransparent->setChecked(m_values.background == 0);
    m_pOpaque->setChecked(m_values.background == 1);
}

// The upper bound is 360, not 359, since OnOK folds a full circle into 0. OnOK would also read
// unparsable text as 0, so this check must come before it.
bool CEntityPageText::OnKillActive()
{
    return CheckIntegerRange(m_pRotation, 0, 360);
}

void CEntityPageText::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    // The original text decides: one CR LF pair anywhere gives every line break a carriage return,
    // so text with mixed breaks comes back uniform. An element without such a pair gets bare line
    // feeds.
    sheet.text = ElementText(m_pText->toPlainText(), m_values.text.contains(QStringLiteral("\r\n")));
    sheet.color = m_pTextColor->GetColor();
    sheet.highlight = m_pHighlight->isChecked() ? TRUE : FALSE;
    if (m_pTransparent->isChecked() || m_pOpaque->isChecked())
        sheet.background = m_pOpaque->isChecked() ? 1 : 0;
    const int rotation = ShownRotation(m_pRotation);
    // 360 and 0 are the same direction, and only 0 is stored; 359 passes unchanged.
    sheet.rotation = rotation == 360 ? 0 : rotation;
    sheet.font = m_values.font;
    sheet.textHeight = qx::util::TruncToInt(m_pHeight->Units());
}

// ---- arrowed-text page ---------------------------------------------------------------------------

CEntityPageArrowText::CEntityPageArrowText(const qx::docview::ELEMENTSHEET& sheet, bool metric,
                                           QWidget* parent)
    : CElementPage("269", QStringLiteral("Properties"), QStringLiteral("textarrowprop.htm"), parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    auto* lineGroup = NewGroup("Line", this, column);
    auto* lineGrid = new QGridLayout(lineGroup);
    const LINEROWS lineRows = AddLineRows(lineGrid, 0, lineGroup, sheet.color, "1324");
    m_pLineColor = lineRows.color;
    m_pWidth = lineRows.width;
    m_pCustomWidth = lineRows.custom;
    lineGrid->setColumnStretch(3, 1);

    auto* textGroup = NewGroup("Text", this, column);
    auto* textGrid = new QGridLayout(textGroup);
    const FONTROWS fontRows = AddFontRows(textGrid, 0, textGroup, "Height", LengthUnitLabel(), "1321", metric,
                                          &m_values.font, this);
    m_pSelectFont = fontRows.select;
    m_pSample = fontRows.sample;
    m_pHeight = fontRows.height;
    m_pText = Named(new QLineEdit(sheet.text, textGroup), "1150");
    // The row is fixed at 2, so the rows AddFontRows starts at 0 must end at row 1, or the text
    // field would overlap them.
    textGrid->addWidget(NewLabel(QStringLiteral("Text"), textGroup), 2, 0);
    textGrid->addWidget(m_pText, 2, 1, 1, 3);
    textGrid->setColumnStretch(3, 1);

    auto* terminatorGroup = NewGroup("Terminator", this, column);
    auto* terminatorGrid = new QGridLayout(terminatorGroup);
    m_pTerminator = Named(new QComboBox(terminatorGroup), "1149");
    m_pTerminatorSize = new CLengthEdit("1153", -1, metric, terminatorGroup);
    auto* sizeUnit = NewLabel(LengthUnitLabel(), terminatorGroup, "1325");
    terminatorGrid->addWidget(NewLabel(QStringLiteral("Type"), terminatorGroup), 0, 0);
    terminatorGrid->addWidget(m_pTerminator, 0, 1);
    terminatorGrid->addWidget(NewLabel(QStringLiteral("Size"), terminatorGroup), 1, 0);
    terminatorGrid->addWidget(m_pTerminatorSize, 1, 1);
    terminatorGrid->addWidget(sizeUnit, 1, 2);
    terminatorGrid->setColumnStretch(3, 1);

    auto* otherGroup = NewGroup("Other", this, column);
    m_pHighlight = Named(new QCheckBox(QStringLiteral("&Highlight Mode"), otherGroup), "1227");
    (new QVBoxLayout(otherGroup))->addWidget(m_pHighlight);
    column->addStretch(1);
}

void CEntityPageArrowText::OnInitDialog()
{
    // The constructor has already set the text and the line colour, so only the remaining controls
    // are filled here.
    m_pWidth->Fill(m_values.lineWidth, m_pCustomWidth);
    ShowFontSample(m_pSample, m_values.font);
    m_pHeight->SetUnits(m_values.textHeight);
    FillTerminatorTypes(m_pTerminator, m_values.terminatorType);
    m_pTerminatorSize->SetUnits(m_values.terminatorSize);
    m_pHighlight->setChecked(m_values.highlight != FALSE);
}

bool CEntityPageArrowText::OnKillActive()
{
    return CheckNumberRange(m_pTerminatorSize, 0.0, 100.0);
}

void CEntityPageArrowText::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    // Taken as the line edit holds it, with none of the line-break conversion the multi-line pages
    // need.
    sheet.text = m_pText->text();
    sheet.color = m_pLineColor->GetColor();
    sheet.lineWidth = m_pWidth->Width();
    sheet.highlight = m_pHighlight->isChecked() ? TRUE : FALSE;
    sheet.font = m_values.font;
    sheet.textHeight = qx::util::TruncToInt(m_pHeight->Units());
    sheet.terminatorType = m_pTerminator->currentIndex();
    sheet.terminatorSize = m_pTerminatorSize->Units();
}

// ---- stamp page ----------------------------------------------------------------------------------

EntityPageStamp::EntityPageStamp(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent)
    : CElementPage("268", QStringLiteral("Properties"), QStringLiteral("stampprop.htm"), parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    auto* colorGroup = NewGroup("Colors", this, column);
    auto* colorGrid = new QGridLayout(colorGroup);
    m_pTextColor = NewColorButton("1371", sheet.color, colorGroup);
    m_pFillColor = NewColorButton("1245", sheet.fillColor, colorGroup);
    m_pHighlight = Named(new QCheckBox(QStringLiteral("&Highlight Mode"), colorGroup), "1227");
    colorGrid->addWidget(NewLabel(QStringLiteral("Text Color"), colorGroup), 0, 0);
    colorGrid->addWidget(m_pTextColor, 0, 1);
    colorGrid->addWidget(NewLabel(QStringLiteral("Fill Color"), colorGroup), 1, 0);
    colorGrid->addWidget(m_pFillColor, 1, 1);
    colorGrid->addWidget(m_pHighlight, 2, 0, 1, 2);
    colorGrid->setColumnStretch(2, 1);

    auto* textGroup = NewGroup("Text", this, column);
    auto* textGrid = new QGridLayout(textGroup);
    m_pText = Named(new QLineEdit(sheet.text, textGroup), "1150");
    const FONTCHOOSER chooser = NewFontChooser(textGroup, &m_values.font, this);
    m_pSample = chooser.sample;
    m_pRotation = Named(new QLineEdit(textGroup), "1294");
    auto* rotationSpin = NewSpinButtons("1295", textGroup);
    textGrid->addWidget(NewLabel(QStringLiteral("Stamp Text:"), textGroup), 0, 0);
    textGrid->addWidget(m_pText, 0, 1, 1, 2);
    textGrid->addWidget(chooser.select, 1, 0);
    textGrid->addWidget(m_pSample, 1, 1, 1, 2);
    textGrid->addWidget(NewLabel(QStringLiteral("Rotation:"), textGroup), 2, 0);
    textGrid->addWidget(WithSpin(m_pRotation, rotationSpin, textGroup), 2, 1);
    textGrid->setColumnStretch(2, 1);
    column->addStretch(1);

    connect(rotationSpin, &CUpDownButtons::Stepped, this,
            [this](int direction) { StepRotation(m_pRotation, direction); });
}

void EntityPageStamp::OnInitDialog()
{
    m_pHighlight->setChecked(m_values.highlight != FALSE);
    m_pRotation->setText(RotationText(m_values.rotation));
    // SetFont only stores the font, so one set before this point shows in the sample, while a
    // later one does not refresh it.
    ShowFontSample(m_pSample, m_values.font);
}

bool EntityPageStamp::OnKillActive()
{
    return CheckIntegerRange(m_pRotation, 0, 360);
}

// This page has no length fields, so textHeight and the line width stay as the caller passed them.
void EntityPageStamp::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    sheet.color = m_pTextColor->GetColor();
    sheet.fillColor = m_pFillColor->GetColor();
    sheet.highlight = m_pHighlight->isChecked() ? TRUE : FALSE;
    sheet.text = m_pText->text();
    // The stamp itself turns a full circle into 0 when it is written.
    sheet.rotation = ShownRotation(m_pRotation);
    sheet.font = m_values.font;
}

// ---- note page -----------------------------------------------------------------------------------

CEntityPageNote::CEntityPageNote(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent)
    : CElementPage("277", QStringLiteral("Properties"), QString(), parent),
      m_bCarriageReturns(sheet.text.contains(QStringLiteral("\r\n")))
{
    // The page keeps only the line-break flag, taken from the sheet's text before it is converted
    // for the edit. With the text set here, nothing remains for an OnInitDialog.
    auto* column = new QVBoxLayout(this);
    auto* group = NewGroup("Note Text", this, column);
    m_pText = NewTextBox(sheet.text, group);
    (new QVBoxLayout(group))->addWidget(m_pText);
}

void CEntityPageNote::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    // The edit returns bare line feeds, so the flag remembered at construction is the page's only
    // record of how the note was written.
    sheet.text = ElementText(m_pText->toPlainText(), m_bCarriageReturns);
}

} // namespace qx::markupui
