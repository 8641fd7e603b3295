/*
 * Shows the general markup settings and converts sizes between plotter units and the millimetres
 * the user edits. The setters fill the members, OnInitDialog derives the shown numbers and builds
 * the controls, and UpdateData moves numbers and check boxes through the Bindings table. Arrow
 * type and text height are not in that table: OnInitDialog sets them up and OnOK reads them by
 * hand. OnOK converts a size only when its number has changed, so that a mere visit to the page
 * does not shift a stored value.
 */
#include "frame/options/MarkupSettings.h"

#include "app/Settings.h"
#include "frame/options/MarkupOptionRows.h"
#include "markup/ui/ElementPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qx::options {

using qx::markupui::Named;

namespace {

// 1016 plotter units to an inch of 25.4 mm make 40 to the millimetre.
constexpr double kUnitsPerMm = 1016.0 / 25.4;

} // namespace

// The unit is fixed here: changing Metric on another page of the same sheet does not alter how
// this page shows the text height.
CMarkupSettings::CMarkupSettings(QWidget* parent)
    : COptionPage("204", QStringLiteral("General"), QStringLiteral("markup.htm"), parent),
      m_bMetric(theSettings.Metric != 0)
{
}

void CMarkupSettings::SetEraserSize(int size)
{
    m_nEraserSize = size;
    // 50 units give 1.25 mm. The unit value is kept beside it, so a page that is never opened
    // returns it unchanged.
    m_dEraserMm = size / kUnitsPerMm;
}

std::vector<qx::util::OPTIONBINDING> CMarkupSettings::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The ranges are in millimetres, so the eraser's 0.1 to 50 stands for 4 to 2000 units. The ids
    // are the object names given to the controls in OnInitDialog.
    return {
        {1150, B::kNumber, &m_dArrowMm, 0, 100},   {1244, B::kCheck, &m_bAspect},
        {1249, B::kCheck, &m_bIncludeMarkup},      {1358, B::kCheck, &m_bEditAfterCreate},
        {1151, B::kNumber, &m_dEraserMm, 0.1, 50}, {1384, B::kCheck, &m_bSnapMarkup},
        {1243, B::kCheck, &m_bHighQuality},
    };
}

void CMarkupSettings::OnInitDialog()
{
    // Arrow sizes are always shown in millimetres.
    m_dArrowMm = m_dArrowSize / kUnitsPerMm;
    m_dArrowMmShown = m_dArrowMm;
    m_dEraserMmShown = m_dEraserMm;

    auto* column = new QVBoxLayout(this);
    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* g = new QVBoxLayout(general);
    const struct {
        const char* id;
        const char* text;
    } boxes[] = {{"1244", "&Keep Aspect Ratio for Inserted Pictures"},
                 {"1249", "&Include Markup When  Converting Files"},
                 {"1358", "&Switch to Edit Mode When a New Entity is Created"},
                 {"1384", "&Snap to Drawing Geometry when Adding Markup"},
                 {"1243", "High Quality Element Drawing"}};
    for (const auto& box : boxes)
        g->addWidget(Named(new QCheckBox(QString::fromLatin1(box.text), general), box.id));
    column->addWidget(general);

    auto* sizes = new QHBoxLayout;
    auto* arrow = new QGroupBox(QStringLiteral("Arrow Settings"), this);
    auto* a = new QGridLayout(arrow);
    m_pArrowType = Named(new QComboBox(arrow), "1149");
    m_pArrowType->addItems({QStringLiteral("Open"), QStringLiteral("Closed"), QStringLiteral("Filled")});
    // A stored type outside 0 to 2 selects nothing, and OnOK then keeps it: 7 gives index -1 and
    // stays 7 unless the user picks an entry.
    m_pArrowType->setCurrentIndex(m_nArrowType >= 0 && m_nArrowType < 3 ? m_nArrowType : -1);
    a->addWidget(m_pArrowType, 0, 0, 1, 3);
    a->addWidget(new QLabel(QStringLiteral("Size:"), arrow), 1, 0);
    a->addWidget(Named(new QLineEdit(arrow), "1150"), 1, 1);
    a->addWidget(new QLabel(QStringLiteral("mm"), arrow), 1, 2);
    sizes->addWidget(arrow);
    auto* eraser = new QGroupBox(QStringLiteral("Eraser Settings"), this);
    auto* e = new QGridLayout(eraser);
    e->addWidget(new QLabel(QStringLiteral("Width:"), eraser), 0, 0);
    e->addWidget(Named(new QLineEdit(eraser), "1151"), 0, 1);
    e->addWidget(new QLabel(QStringLiteral("mm"), eraser), 0, 2);
    e->setRowStretch(1, 1);
    sizes->addWidget(eraser);
    column->addLayout(sizes);

    auto* text = new QGroupBox(QStringLiteral("Text"), this);
    auto* t = new QGridLayout(text);
    m_pTextHeight = AddTextRows(t, 0, text, &m_font, m_nTextHeight, m_bMetric, this).height;
    column->addWidget(text);
    column->addStretch(1);
    // Comes last, because the controls listed in Bindings must exist before values can be put into
    // them.
    UpdateData(FALSE);
}

void CMarkupSettings::OnOK()
{
    UpdateData(TRUE);
    if (m_pArrowType->currentIndex() >= 0)
        m_nArrowType = m_pArrowType->currentIndex();
    // Sizes left as they were shown keep their exact value.
    if (m_dArrowMm != m_dArrowMmShown)
        m_dArrowSize = m_dArrowMm * kUnitsPerMm;
    // 1.26 mm comes to 50.4 units and is stored as 50. The arrow size is a double and keeps its
    // fraction.
    if (m_dEraserMm != m_dEraserMmShown)
        m_nEraserSize = qx::markupui::TruncateToInt(m_dEraserMm * kUnitsPerMm);
    m_nTextHeight = TextHeightBack(m_pTextHeight, m_nTextHeight);
}

} // namespace qx::options
