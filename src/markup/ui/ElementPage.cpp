/*
 * Supplies the building blocks that element property pages share: length edits that convert
 * between plotter units and the shown unit, filled combo boxes, and ready-made rows for fonts and
 * lines. The row builders create the widgets, place them in the caller's grid, connect the buttons
 * and return the pointers the page needs later. Loading and reading back the values is left to the
 * page. A length edit remembers the value it was given, so an untouched field returns it exactly.
 */
#include "markup/ui/ElementPage.h"

#include "app/Settings.h"
#include "util/StandardColors.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/ui/LineWidthBox.h"
#include "markup/ui/SelectFont.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "util/controls/ColorButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace qx::markupui {

// ---- length edit ---------------------------------------------------------------------------------

CLengthEdit::CLengthEdit(const char* resource, int decimals, bool metric, QWidget* parent)
    : QLineEdit(parent), m_nDecimals(decimals), m_bMetric(metric)
{
    setObjectName(QString::fromLatin1(resource));
}

// A negative decimal count selects the shortest general format instead of a fixed number of
// places. The remembered text is not updated, so a value set here counts as an edit when Units()
// compares.
void CLengthEdit::SetShown(double shown)
{
    setText(m_nDecimals < 0 ? qx::CFormatQ("%g", shown) : qx::CFormatQ("%.*f", m_nDecimals, shown));
}

void CLengthEdit::SetUnits(double units)
{
    m_dUnits = units;
    // There are 1016 plotter units to the inch, so 1016 units show as 25.4 in metric mode and as 1
    // in inches.
    SetShown(m_bMetric ? units / 1016.0 * 25.4 : units / 1016.0);
    // Taken after SetShown, so that it holds the formatted text exactly as the edit returns it.
    m_szShown = text();
}

double CLengthEdit::Units() const
{
    // Avoids rounding through the display. With two decimals in metric mode, 33.3 units show as
    // 0.83, which would convert back to 33.2; unchanged text returns 33.3 instead.
    if (text() == m_szShown)
        return m_dUnits;
    const double shown = Shown();
    return m_bMetric ? shown / 25.4 * 1016.0 : shown * 1016.0;
}

// ---- spin buttons --------------------------------------------------------------------------------

CUpDownButtons* NewSpinButtons(const char* resource, QWidget* parent)
{
    return Named(new CUpDownButtons(parent), resource);
}

// ---- colours and fonts ---------------------------------------------------------------------------

void FillTerminatorTypes(QComboBox* combo, int type)
{
    for (int text : {45, 46, 47})
        combo->addItem(theSettings.GetUIText(text));
    // A type outside the list selects nothing rather than a wrong entry.
    combo->setCurrentIndex(type >= 0 && type < combo->count() ? type : -1);
}

namespace {

// A code outside the list (a damaged file) selects nothing.
template <class Names> void FillList(QComboBox* combo, const Names& names, int selected)
{
    for (const char16_t* name : names)
        combo->addItem(QString::fromUtf16(name));
    combo->setCurrentIndex(selected >= 0 && selected < combo->count() ? selected : -1);
}

} // namespace

void FillTerminators(QComboBox* combo, int type)
{
    FillList(combo, qx::markup::kTerminatorNames, type);
}

void FillMeasureUnits(QComboBox* combo, int unit)
{
    // FillList wants plain name pointers, so the names are gathered from the unit table first. The
    // array takes its size from that table and follows it when units are added.
    std::array<const char16_t*, qx::markup::kMeasureUnits.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = qx::markup::kMeasureUnits[i].name;
    FillList(combo, names, unit);
}

qx::util::CColorButton* NewColorButton(const char* resource, COLORREF color, QWidget* parent)
{
    auto* button = new qx::util::CColorButton(parent);
    button->setObjectName(QString::fromLatin1(resource));
    button->SetColors(qx::STANDARDCOLORS, 8);
    button->EnableOtherButton(QStringLiteral("More Colors..."));
    button->SetColor(color);
    return button;
}

QLabel* NewFontSample(QWidget* parent)
{
    auto* sample = new QLabel(QStringLiteral("Sample Text"), parent);
    sample->setObjectName(QStringLiteral("1117"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setMinimumHeight(40);
    return sample;
}

void ShowFontSample(QLabel* sample, const LOGFONTW& record)
{
    sample->setFont(SampleFontOf(record, 18));
    sample->update();
}

QLabel* NewLabel(const QString& text, QWidget* parent, const char* resource)
{
    auto* label = new QLabel(text, parent);
    // A null resource leaves the label without an object name, for labels nobody looks up.
    if (resource)
        label->setObjectName(QString::fromLatin1(resource));
    return label;
}

// Puts an edit and its arrows into one widget, so they fill a single grid cell. The layout makes
// both children of the new box, whatever parent they had before.
QWidget* WithSpin(QLineEdit* edit, CUpDownButtons* spin, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit);
    row->addWidget(spin);
    return box;
}

// The click handler keeps the font pointer and writes the chosen font through it, so the record
// must live as long as the page. The sample changes only after a choice; showing the initial font
// is up to the caller.
FONTCHOOSER NewFontChooser(QWidget* group, LOGFONTW* font, QWidget* page)
{
    auto* select = Named(new QPushButton(QStringLiteral("&Select Font..."), group), "1045");
    QLabel* sample = NewFontSample(group);
    QObject::connect(select, &QPushButton::clicked, page, [font, sample, page] {
        if (ChooseMarkupFont(*font, page))
            ShowFontSample(sample, *font);
    });
    return {select, sample};
}

void StepTextHeight(CLengthEdit* height, int direction)
{
    // The bounds keep the text legible and inside what a drawing can hold.
    const bool metric = height->IsMetric();
    const double step = metric ? 0.1 : 0.01;
    const double low = metric ? 1.0 : 0.01;
    const double high = metric ? 1000.0 : 100.0;
    // Stepping down from 1.0 mm gives 0.9, which is clamped back to 1.0. SetShown rather than
    // SetUnits is used, so the step counts as a change and Units() converts the new text.
    height->SetShown(std::clamp(height->Shown() + direction * step, low, high));
}

// Uses two grid rows, row and row + 1, and columns 0 to 3, over which the sample stretches; the
// caller continues at row + 2. The font pointer has the lifetime rule of NewFontChooser.
FONTROWS AddFontRows(QGridLayout* grid, int row, QWidget* group, const char* heightLabel, const QString& unit,
                     const char* unitResource, bool metric, LOGFONTW* font, QWidget* page)
{
    const FONTCHOOSER chooser = NewFontChooser(group, font, page);
    auto* height = new CLengthEdit("1291", 2, metric, group);
    auto* spin = NewSpinButtons("1293", group);
    grid->addWidget(chooser.select, row, 0);
    grid->addWidget(chooser.sample, row, 1, 1, 3);
    grid->addWidget(NewLabel(QString::fromUtf8(heightLabel), group), row + 1, 0);
    grid->addWidget(WithSpin(height, spin, group), row + 1, 1);
    grid->addWidget(NewLabel(unit, group, unitResource), row + 1, 2);
    QObject::connect(spin, &CUpDownButtons::Stepped, page,
                     [height](int direction) { StepTextHeight(height, direction); });
    return {chooser.select, chooser.sample, height};
}

// Uses three grid rows, so the caller continues at row + 3. Only the colour is preset; the width
// box and the custom edit still need their values.
LINEROWS AddLineRows(QGridLayout* grid, int row, QWidget* group, COLORREF color, const char* unitResource)
{
    // The custom width is metric whatever unit the page uses, matching the fixed mm label below.
    LINEROWS rows{NewColorButton("1244", color, group), new CLineWidthBox(group),
                  new CLengthEdit("1151", 3, true, group)};
    grid->addWidget(NewLabel(QStringLiteral("Color"), group), row, 0);
    grid->addWidget(rows.color, row, 1);
    grid->addWidget(NewLabel(QStringLiteral("Line Width"), group), row + 1, 0);
    grid->addWidget(rows.width, row + 1, 1);
    grid->addWidget(NewLabel(QStringLiteral("Custom Width:"), group), row + 2, 0);
    grid->addWidget(rows.custom, row + 2, 1);
    // Line widths are always typed in millimetres.
    grid->addWidget(NewLabel(QStringLiteral("mm"), group, unitResource), row + 2, 2);
    return rows;
}

} // namespace qx::markupui
