/*
 * Builds two property pages and carries their values back: one for general drawn shapes, one for
 * arrows. Each constructor copies the sheet into m_values and creates the controls, OnInitDialog
 * fills and enables them from that copy, and OnOK reads the controls into the caller's sheet.
 * OnInitDialog must therefore run before OnOK, because until then the lists are empty and the
 * width and length fields have not been filled. Sheet fields a page does not edit are left as the
 * caller passed them.
 */
#include "app/Settings.h"
#include "markup/AnnotateElement.h"
#include "markup/ui/EntityPages.h"
#include "markup/ui/LineWidthBox.h"
#include "util/Geometry.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace qx::markupui {

namespace {

// An entry's position is the fill style code: OnOK stores the combo index unchanged. Reordering
// would change what stored codes mean and could break kFirstHatch, which relies on the hatches
// filling the table from entry 2 to its end.
constexpr const char* kFillStyles[] = {
    "Outlined",    "Solid",          "Horizontal Hatch",    "Vertical Hatch",
    "Cross Hatch", "Diagonal Hatch", "Diagonal Cross Hatch"};
constexpr const char* kLineStyles[] = {"Solid", "Dashed", "Dotted", "Dash-Dot", "Dash-Dot-Dot"};

// Fill styles from this one on are hatches, drawn at the element's hatch spacing.
constexpr int kFirstHatch = 2;

QComboBox* NewList(const char* resource, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(resource));
    return combo;
}

QCheckBox* NewCheck(const char* resource, const char* text, bool checked, QWidget* parent)
{
    auto* check = new QCheckBox(QString::fromUtf8(text), parent);
    check->setObjectName(QString::fromLatin1(resource));
    check->setChecked(checked);
    return check;
}

// A titled group of label / control / unit rows.
class CRows {
public:
    // The widgets belong to their Qt parents, so a CRows can go out of scope once the page is
    // built. m_pGroup must stay declared before m_pGrid, since the grid is constructed on the
    // group.
    CRows(const char* title, QWidget* page, QVBoxLayout* column)
        : m_pGroup(new QGroupBox(QString::fromUtf8(title), page)), m_pGrid(new QGridLayout(m_pGroup))
    {
        column->addWidget(m_pGroup);
        m_pGrid->setColumnStretch(1, 1);
    }
    QWidget* Group() const { return m_pGroup; }
    QGridLayout* Grid() const { return m_pGrid; }
    void Add(const char* label, QWidget* control, QWidget* unit = nullptr)
    {
        // rowCount() is one past the last row, so new rows land below those AddLineRows put in the
        // same grid.
        const int row = m_pGrid->rowCount();
        if (label)
            m_pGrid->addWidget(new QLabel(QString::fromUtf8(label), m_pGroup), row, 0);
        // With a label the control takes column 1 and leaves column 2 for the unit; without one it
        // spans all three columns, so a unit would overlap it.
        m_pGrid->addWidget(control, row, label ? 1 : 0, 1, label ? 1 : 3);
        if (unit)
            m_pGrid->addWidget(unit, row, 2);
    }
    QLabel* Unit(const char* resource, const QString& text)
    {
        auto* label = new QLabel(text, m_pGroup);
        label->setObjectName(QString::fromLatin1(resource));
        return label;
    }

private:
    QGroupBox* m_pGroup;
    QGridLayout* m_pGrid;
};

} // namespace

// Appends without clearing, so a combo may be filled only once. The style is checked after filling
// because the check uses count(): 6 selects the last entry, while 7 or -3 selects nothing.
void FillFillStyles(QComboBox* combo, int style)
{
    for (const char* text : kFillStyles)
        combo->addItem(QString::fromUtf8(text));
    combo->setCurrentIndex(style >= 0 && style < combo->count() ? style : -1);
}

// ---- general page --------------------------------------------------------------------------------

CEntityPageProperties::CEntityPageProperties(const qx::docview::ELEMENTSHEET& sheet, bool metric,
                                             QWidget* parent)
    : CElementPage("240", QStringLiteral("Properties"), QStringLiteral("generalentityprop.htm"), parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    CRows line("Line", this, column);
    const LINEROWS lineRows = AddLineRows(line.Grid(), 0, line.Group(), sheet.color, "1187");
    m_pLineColor = lineRows.color;
    m_pWidth = lineRows.width;
    m_pCustomWidth = lineRows.custom;
    m_pLineStyle = NewList("1243", line.Group());
    line.Add("Line Style", m_pLineStyle);

    CRows fill("Fill", this, column);
    m_pFillColor = NewColorButton("1241", sheet.fillColor, fill.Group());
    m_pFillStyle = NewList("1149", fill.Group());
    m_pSpacing = new CLengthEdit("1150", 2, metric, fill.Group());
    fill.Add("Color", m_pFillColor);
    fill.Add("Fill Style", m_pFillStyle);
    fill.Add("Spacing:", m_pSpacing, fill.Unit("1186", LengthUnitLabel()));

    CRows other("Other", this, column);
    m_pHighlight = NewCheck("1227", "&Highlight Mode", sheet.highlight, other.Group());
    m_pKeepAspect = NewCheck("1303", "&Keep Aspect Ratio", sheet.keepAspect, other.Group());
    other.Add(nullptr, m_pHighlight);
    other.Add(nullptr, m_pKeepAspect);
    column->addStretch(1);
}

// OnInitDialog and OnOK both ask this, so the aspect box is written back exactly when the user
// could change it.
bool CEntityPageProperties::KeepsAspect() const
{
    return m_values.type == qx::markup::kPicture || m_values.type == qx::markup::kSymbol;
}

void CEntityPageProperties::OnInitDialog()
{
    // An element without a fill gets no list entries, so the combo index stays -1; OnOK skips
    // fillStyle for it and that -1 never reaches the sheet.
    if (m_values.fillable) {
        FillFillStyles(m_pFillStyle, m_values.fillStyle);
    } else {
        m_pFillStyle->setEnabled(false);
        m_pFillColor->setEnabled(false);
    }
    m_pWidth->Fill(m_values.lineWidth, m_pCustomWidth);
    for (const char* style : kLineStyles)
        m_pLineStyle->addItem(QString::fromUtf8(style));
    m_pLineStyle->setCurrentIndex(
        m_values.lineStyle >= 0 && m_values.lineStyle < m_pLineStyle->count() ? m_values.lineStyle : -1);
    m_pSpacing->SetUnits(m_values.hatchSpacing);
    // A picture or symbol draws its own colours at its own line widths: only the frame's aspect
    // and the highlight apply to it.
    if (KeepsAspect()) {
        for (QWidget* control : std::initializer_list<QWidget*>{m_pFillStyle, m_pWidth, m_pLineStyle,
                                                                m_pLineColor, m_pFillColor, m_pSpacing})
            control->setEnabled(false);
    } else {
        m_pKeepAspect->setEnabled(false);
    }
    // Codes 0 and 1 have no hatch lines to space. This only disables, so it cannot give the field
    // back to a picture or symbol.
    if (m_values.fillStyle < kFirstHatch)
        m_pSpacing->setEnabled(false);
    m_pLineStyle->setEnabled(m_values.hasLineStyle != FALSE);
    // Connected last because filling the combo already emits index changes, which would switch the
    // spacing field too early. From here on, picking entry 1 disables the spacing and picking
    // entry 2 enables it.
    connect(m_pFillStyle, &QComboBox::currentIndexChanged, this, [this](int style) {
        m_values.fillStyle = style;
        m_pSpacing->setEnabled(style >= kFirstHatch);
    });
}

void CEntityPageProperties::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    sheet.color = m_pLineColor->GetColor();
    sheet.fillColor = m_pFillColor->GetColor();
    if (m_values.fillable)
        sheet.fillStyle = m_pFillStyle->currentIndex();
    sheet.lineWidth = m_pWidth->Width();
    sheet.lineStyle = m_pLineStyle->currentIndex();
    sheet.hatchSpacing = qx::util::TruncToInt(m_pSpacing->Units());
    sheet.highlight = m_pHighlight->isChecked() ? TRUE : FALSE;
    // For other types the box is disabled and the sheet's own keepAspect stays.
    if (KeepsAspect())
        sheet.keepAspect = m_pKeepAspect->isChecked() ? TRUE : FALSE;
}

// ---- arrow page ----------------------------------------------------------------------------------

CEntityPageArrowElement::CEntityPageArrowElement(const qx::docview::ELEMENTSHEET& sheet, bool metric,
                                                 QWidget* parent)
    : CElementPage("285", QStringLiteral("Properties"), QStringLiteral("generalentityprop.htm"), parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    CRows line("Line", this, column);
    const LINEROWS lineRows = AddLineRows(line.Grid(), 0, line.Group(), sheet.color, "1321");
    m_pLineColor = lineRows.color;
    m_pWidth = lineRows.width;
    m_pCustomWidth = lineRows.custom;
    // Stays without entries on this page: OnInitDialog only disables it and OnOK does not read it,
    // so the sheet keeps its lineStyle.
    m_pLineStyle = NewList("1243", line.Group());
    line.Add("Line Style", m_pLineStyle);

    CRows terminator("Terminator", this, column);
    m_pTerminator = NewList("1149", terminator.Group());
    m_pTerminatorSize = new CLengthEdit("1153", -1, metric, terminator.Group());
    terminator.Add("Type", m_pTerminator);
    terminator.Add("Size", m_pTerminatorSize, terminator.Unit("1324", LengthUnitLabel()));

    CRows other("Other", this, column);
    m_pHighlight = NewCheck("1227", "&Highlight Mode", sheet.highlight, other.Group());
    other.Add(nullptr, m_pHighlight);
    column->addStretch(1);
}

void CEntityPageArrowElement::OnInitDialog()
{
    m_pWidth->Fill(m_values.lineWidth, m_pCustomWidth);
    FillTerminatorTypes(m_pTerminator, m_values.terminatorType);
    // An arrow is always drawn solid.
    m_pLineStyle->setEnabled(false);
    m_pTerminatorSize->SetUnits(m_values.terminatorSize);
}

// OnOK does not check the size again, so this has to pass first.
bool CEntityPageArrowElement::OnKillActive()
{
    return CheckNumberRange(m_pTerminatorSize, 0.0, 100.0);
}

void CEntityPageArrowElement::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    sheet.color = m_pLineColor->GetColor();
    sheet.lineWidth = m_pWidth->Width();
    // The list position is the type code, so FillTerminatorTypes has to add its entries in code
    // order.
    sheet.terminatorType = m_pTerminator->currentIndex();
    sheet.terminatorSize = m_pTerminatorSize->Units();
    sheet.highlight = m_pHighlight->isChecked() ? TRUE : FALSE;
}

} // namespace qx::markupui
