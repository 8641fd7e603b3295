/*
 * Implements the property pages of dimension lines and of area measurements. Both cast the sheet's
 * element to their own class and do nothing on filling or OK when the cast gives null.
 * OnInitDialog copies the element's values into controls and members; OnOK writes them straight to
 * the element and ignores its ELEMENTSHEET argument. Between the two, m_font holds the face chosen
 * by the user, while the height is taken from its edit only at the end.
 */
#include "markup/ui/EntityPages.h"
#include "markup/ui/LineWidthBox.h"

#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/ui/DimLineSettings.h"
#include "util/Geometry.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx::markupui {

namespace {

// The element's font with the page's height, as the element takes it.
LOGFONTW FontWithHeight(LOGFONTW font, const CLengthEdit* height)
{
    // A negative lfHeight asks for the character height without the internal leading, by the
    // Windows LOGFONT convention. The pages show the absolute value, so a height of -200 appears
    // as 200 units and returns as -200. The font is passed by value, so the page's own m_font
    // keeps its old height.
    font.lfHeight = -qx::util::TruncToInt(height->Units());
    return font;
}

} // namespace

// ---- dimension line ------------------------------------------------------------------------------

CEntityPageDimensionLine::CEntityPageDimensionLine(const qx::docview::ELEMENTSHEET& sheet, bool metric,
                                                   QWidget* parent)
    : CElementPage("272", QStringLiteral("Properties"), QStringLiteral("dimlineprop.htm"), parent),
      m_pElement(dynamic_cast<CAnnotateElementDimensionLine*>(sheet.element)),
      m_dDrawingScale(sheet.drawingScale)
{
    auto* column = new QVBoxLayout(this);
    auto* lineGroup = new QGroupBox(QStringLiteral("Dimension Line"), this);
    auto* lineGrid = new QGridLayout(lineGroup);
    // These rows fill grid rows 0 to 2, so the page's own controls start at row 3.
    const LINEROWS lineRows = AddLineRows(lineGrid, 0, lineGroup, 0, "1324");
    m_pLineColor = lineRows.color;
    m_pWidth = lineRows.width;
    m_pCustomWidth = lineRows.custom;
    m_pHighlight = Named(new QCheckBox(QStringLiteral("&Highlight Mode"), lineGroup), "1227");
    auto* settings = Named(new QPushButton(QStringLiteral("&Dimension Line Settings..."), lineGroup), "1386");
    lineGrid->addWidget(m_pHighlight, 3, 0, 1, 2);
    lineGrid->addWidget(settings, 4, 0, 1, 2);
    lineGrid->setColumnStretch(3, 1);
    column->addWidget(lineGroup);

    auto* textGroup = new QGroupBox(QStringLiteral("Text"), this);
    auto* textGrid = new QGridLayout(textGroup);
    // The font chooser writes the chosen font directly into m_font, where OnOK picks it up. The
    // font and height rows take grid rows 0 and 1, which puts the unit at row 2.
    const FONTROWS font = AddFontRows(textGrid, 0, textGroup,
                                      "Height:", metric ? theSettings.UnitNameMm : theSettings.UnitNameInch,
                                      "1321", metric, &m_font, this);
    m_pSample = font.sample;
    m_pHeight = font.height;
    m_pUnit = Named(new QComboBox(textGroup), "1388");
    m_pUseCustomText = Named(new QCheckBox(QStringLiteral("Use &Custom Text "), textGroup), "1385");
    m_pCustomText = Named(new QLineEdit(textGroup), "1387");
    textGrid->addWidget(NewLabel(QStringLiteral("Unit:"), textGroup), 2, 0);
    textGrid->addWidget(m_pUnit, 2, 1);
    textGrid->addWidget(m_pUseCustomText, 3, 0);
    textGrid->addWidget(m_pCustomText, 3, 1, 1, 3);
    textGrid->setColumnStretch(3, 1);
    column->addWidget(textGroup);
    column->addStretch(1);

    connect(settings, &QPushButton::clicked, this, &CEntityPageDimensionLine::OnDimensionSettings);
    connect(m_pUseCustomText, &QCheckBox::toggled, this, &CEntityPageDimensionLine::EnableUnitOrText);
}

void CEntityPageDimensionLine::OnInitDialog()
{
    if (!m_pElement)
        return;
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL highlight = FALSE;
    m_pElement->GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &highlight, &layer, &page);
    m_font = m_pElement->GetFont();
    m_pUseCustomText->setChecked(m_pElement->GetCustomText() != FALSE);
    // The edit gets a text only when the element carries a custom one; otherwise it stays empty.
    if (m_pElement->GetCustomText()) {
        QString text;
        m_pElement->GetText(&text);
        m_pCustomText->setText(text);
    }
    // These five values have no controls on this page. They are the working copy that the settings
    // dialog edits and OnOK writes back, so they must be loaded even if that dialog is never
    // opened; otherwise OK would overwrite the element's layout with whatever the members held.
    m_dExtension = m_pElement->GetExtensionLineExtension();
    m_dOriginOffset = m_pElement->GetExtensionLineOffset();
    m_dTextOffset = m_pElement->GetDimTextOffset();
    m_nTerminatorType = m_pElement->GetTerminatorType();
    m_dTerminatorSize = m_pElement->GetTerminatorSize();

    m_pLineColor->SetColor(color);
    m_pHighlight->setChecked(highlight != FALSE);
    m_pWidth->Fill(width, m_pCustomWidth, theSettings.GetUIText(17));
    ShowFontSample(m_pSample, m_font);
    // lfHeight is normally negative, and a length is shown without its sign.
    m_pHeight->SetUnits(std::abs(m_font.lfHeight));
    FillMeasureUnits(m_pUnit, m_pElement->GetMeasureUnit());
    // Needed even though the check box is connected to it: toggled is sent only when the state
    // changes, so an element without custom text would leave both fields enabled.
    EnableUnitOrText();
}

// Unit and custom text exclude each other: a typed text replaces the measured one, so just one of
// the two fields takes input at a time.
void CEntityPageDimensionLine::EnableUnitOrText()
{
    const bool custom = m_pUseCustomText->isChecked();
    m_pUnit->setEnabled(!custom);
    m_pCustomText->setEnabled(custom);
}

void CEntityPageDimensionLine::OnDimensionSettings()
{
    // The element changes only when the sheet is confirmed; until then the values live here.
    CDimLineSettings dialog(this);
    // Seeded from the members and not from the element, so a second visit to the dialog shows what
    // was accepted on the first.
    dialog.m_dExtension = m_dExtension;
    dialog.m_dOriginOffset = m_dOriginOffset;
    dialog.m_dTextOffset = m_dTextOffset;
    dialog.m_nTerminatorType = m_nTerminatorType;
    dialog.m_dTerminatorSize = m_dTerminatorSize;
    // Cancel leaves the members, and with them the values OnOK will write, as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_dExtension = dialog.m_dExtension;
    m_dOriginOffset = dialog.m_dOriginOffset;
    m_dTextOffset = dialog.m_dTextOffset;
    m_nTerminatorType = dialog.m_nTerminatorType;
    m_dTerminatorSize = dialog.m_dTerminatorSize;
}

void CEntityPageDimensionLine::OnOK(qx::docview::ELEMENTSHEET&)
{
    if (!m_pElement)
        return;
    const LOGFONTW font = FontWithHeight(m_font, m_pHeight);
    m_pElement->SetFont(&font);
    const bool custom = m_pUseCustomText->isChecked();
    m_pElement->SetCustomText(custom ? TRUE : FALSE);
    // Without custom text the edit's content is not passed on, even if something was typed before
    // the box was unchecked.
    if (custom)
        m_pElement->SetText(reinterpret_cast<const char16_t*>(m_pCustomText->text().utf16()));
    m_pElement->SetLayout(m_dExtension, m_dOriginOffset, m_dTextOffset, m_nTerminatorType, m_dTerminatorSize);
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL highlight = FALSE;
    // SetAttributes takes the complete set, so the current values are read again first. Fill
    // style, line style, layer and page have no control here and go back unchanged.
    m_pElement->GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &highlight, &layer, &page);
    color = m_pLineColor->GetColor();
    // The line colour is passed for both line and fill, as this page offers no separate fill
    // colour; choosing red sets both to red.
    m_pElement->SetAttributes(color, color, fillStyle, m_pWidth->Width(), lineStyle,
                              m_pHighlight->isChecked() ? TRUE : FALSE, layer, page);
    // The unit applies only to a measured text, and index -1 means that nothing is selected. The
    // combo index is the unit code. The number of decimals comes from the current markup defaults
    // and not from the element, so OK also applies that default here.
    if (!custom && m_pUnit->currentIndex() >= 0)
        m_pElement->SetMeasureUnit(m_pUnit->currentIndex(), theMarkupDefaults.Decimals, m_dDrawingScale);
}

// ---- area ----------------------------------------------------------------------------------------

CEntityPageArea::CEntityPageArea(const qx::docview::ELEMENTSHEET& sheet, bool metric, QWidget* parent)
    : CElementPage("275", QStringLiteral("Properties"), QStringLiteral("measureareaprop.htm"), parent),
      m_pElement(dynamic_cast<CAnnotateElementArea*>(sheet.element)), m_dDrawingScale(sheet.drawingScale)
{
    auto* column = new QVBoxLayout(this);
    auto* outline = new QGroupBox(QStringLiteral("Outline"), this);
    auto* outlineGrid = new QGridLayout(outline);
    // The outline's colour, width and custom width occupy the group's first three rows.
    const LINEROWS lineRows = AddLineRows(outlineGrid, 0, outline, 0, "1187");
    m_pLineColor = lineRows.color;
    m_pWidth = lineRows.width;
    m_pCustomWidth = lineRows.custom;
    outlineGrid->setColumnStretch(3, 1);
    column->addWidget(outline);

    auto* fill = new QGroupBox(QStringLiteral("Fill"), this);
    auto* fillGrid = new QGridLayout(fill);
    m_pFillColor = NewColorButton("1241", 0, fill);
    m_pFillStyle = Named(new QComboBox(fill), "1149");
    // The spacing is edited with two decimals, in millimetres or inches depending on metric.
    m_pSpacing = new CLengthEdit("1150", 2, metric, fill);
    fillGrid->addWidget(NewLabel(QStringLiteral("Color"), fill), 0, 0);
    fillGrid->addWidget(m_pFillColor, 0, 1);
    fillGrid->addWidget(NewLabel(QStringLiteral("Fill Style"), fill), 1, 0);
    fillGrid->addWidget(m_pFillStyle, 1, 1);
    fillGrid->addWidget(NewLabel(QStringLiteral("Spacing:"), fill), 2, 0);
    fillGrid->addWidget(m_pSpacing, 2, 1);
    fillGrid->addWidget(NewLabel(LengthUnitLabel(), fill, "1324"), 2, 2);
    fillGrid->setColumnStretch(3, 1);
    column->addWidget(fill);

    auto* text = new QGroupBox(QStringLiteral("Area Text"), this);
    auto* textGrid = new QGridLayout(text);
    // As on the dimension line page, a chosen font lands in m_font, and the unit, perimeter and
    // highlight rows follow from row 2.
    const FONTROWS font =
        AddFontRows(textGrid, 0, text, "Height:", LengthUnitLabel(), "1321", metric, &m_font, this);
    m_pSample = font.sample;
    m_pHeight = font.height;
    m_pUnit = Named(new QComboBox(text), "1388");
    m_pPerimeter =
        Named(new QCheckBox(QStringLiteral("&Include Perimeter in Measurement Text"), text), "1350");
    m_pHighlight = Named(new QCheckBox(QStringLiteral("&Highlight Mode"), text), "1227");
    textGrid->addWidget(NewLabel(QStringLiteral("Unit:"), text), 2, 0);
    textGrid->addWidget(m_pUnit, 2, 1);
    textGrid->addWidget(m_pPerimeter, 3, 0, 1, 4);
    textGrid->addWidget(m_pHighlight, 4, 0, 1, 4);
    textGrid->setColumnStretch(3, 1);
    column->addWidget(text);
    column->addStretch(1);
}

void CEntityPageArea::OnInitDialog()
{
    if (!m_pElement)
        return;
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL highlight = FALSE;
    m_pElement->GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &highlight, &layer, &page);
    m_font = m_pElement->GetFont();
    m_pFillColor->SetColor(fill);
    m_pLineColor->SetColor(color);
    // Filled before the signal is connected at the end of this method, so filling the combo box
    // does not trigger the handler.
    FillFillStyles(m_pFillStyle, fillStyle);
    m_pWidth->Fill(width, m_pCustomWidth);
    m_pSpacing->SetUnits(m_pElement->GetHatchSpacing());
    // Sets the starting state by hand, because the handler reacts only to later changes of the
    // style. Styles 0 and 1 lock the spacing, 2 and above open it.
    m_pSpacing->setEnabled(fillStyle >= 2);
    ShowFontSample(m_pSample, m_font);
    m_pHeight->SetUnits(std::abs(m_font.lfHeight));
    FillMeasureUnits(m_pUnit, m_pElement->GetMeasureUnit());
    m_pPerimeter->setChecked(m_pElement->GetIncludePerimeter() != FALSE);
    m_pHighlight->setChecked(highlight != FALSE);
    // Hatches are drawn at the spacing; outline and solid fills have none.
    connect(m_pFillStyle, &QComboBox::currentIndexChanged, this,
            [this](int style) { m_pSpacing->setEnabled(style >= 2); });
}

void CEntityPageArea::OnOK(qx::docview::ELEMENTSHEET&)
{
    if (!m_pElement)
        return;
    // Cut to whole plotter units, so 100.6 becomes 100. The comparison with the default spacing
    // below then works on a whole number and not on the fractions that a conversion from
    // millimetres or inches can leave.
    const double spacing = qx::util::TruncToInt(m_pSpacing->Units());
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL highlight = FALSE;
    // Read again for line style, layer and page, which have no control on this page and must
    // survive SetAttributes; the other values come from the controls.
    m_pElement->GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &highlight, &layer, &page);
    m_pElement->SetAttributes(m_pLineColor->GetColor(), m_pFillColor->GetColor(),
                              m_pFillStyle->currentIndex(), m_pWidth->Width(), lineStyle,
                              m_pHighlight->isChecked() ? TRUE : FALSE, layer, page);
    m_pElement->SetIncludePerimeter(m_pPerimeter->isChecked() ? TRUE : FALSE);
    // An area has no custom text here, so the unit is set whenever one is selected, again with the
    // default number of decimals and the sheet's drawing scale.
    if (m_pUnit->currentIndex() >= 0)
        m_pElement->SetMeasureUnit(m_pUnit->currentIndex(), theMarkupDefaults.Decimals, m_dDrawingScale);
    const LOGFONTW font = FontWithHeight(m_font, m_pHeight);
    m_pElement->SetFont(&font);
    // A spacing of its own is kept in the file only while the flag says so.
    const std::uint32_t flags = m_pElement->GetFlags() & ~std::uint32_t(qx::markup::kFlagHatchSpacing);
    // The flag was cleared just above and is set again only for a spacing other than the default.
    // Returning to the default therefore removes a flag from an earlier edit, while the other
    // flags stay as they were.
    m_pElement->SetFlags(
        spacing != CAnnotateElement::kDefaultHatchSpacing ? flags | qx::markup::kFlagHatchSpacing : flags);
    // Set in both cases, so that going back to the default also replaces the element's earlier
    // spacing.
    m_pElement->SetHatchSpacing(spacing);
}

} // namespace qx::markupui
