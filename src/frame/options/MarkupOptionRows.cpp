/*
 * Builds the font and height rows of a markup page and turns the edited height back into plotter
 * units. AddTextRows shows the magnitude of the height, and TextHeightBack later compares the edit
 * with that same magnitude to see whether the user changed it. The font is edited in place, while
 * the height is read back only on request.
 */
#include "frame/options/MarkupOptionRows.h"

#include "markup/ui/ElementPage.h"
#include "markup/ui/SelectFont.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace qx::options {

using qx::markupui::Named;

QString UnitLabel(bool metric)
{
    return metric ? QStringLiteral("mm") : QStringLiteral("inch");
}

TEXTROWS AddTextRows(QGridLayout* grid, int row, QWidget* group, LOGFONTW* font, int height, bool metric,
                     QWidget* page)
{
    auto* select = Named(new QPushButton(QStringLiteral("Select..."), group), "1390");
    QLabel* sample = qx::markupui::NewFontSample(group);
    qx::markupui::ShowFontSample(sample, *font);
    auto* edit = new qx::markupui::CLengthEdit("1291", 2, metric, group);
    // The cast comes before abs because the magnitude of the lowest int does not fit in an int.
    edit->SetUnits(std::abs(static_cast<double>(height)));
    auto* spin = qx::markupui::NewSpinButtons("1293", group);
    grid->addWidget(select, row, 0);
    grid->addWidget(sample, row, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Text Height:"), group), row + 1, 0);
    grid->addWidget(qx::markupui::WithSpin(edit, spin, group), row + 1, 1);
    grid->addWidget(Named(new QLabel(UnitLabel(metric), group), "1322"), row + 1, 2);
    QObject::connect(spin, &qx::markupui::CUpDownButtons::Stepped, page,
                     [edit](int direction) { qx::markupui::StepTextHeight(edit, direction); });
    // The lambda keeps the font pointer, so the caller's LOGFONTW must live as long as the page,
    // whose destruction ends the connection.
    QObject::connect(select, &QPushButton::clicked, page, [font, sample, page] {
        // The dialog opens at the sample's height, which stays when it is cancelled.
        font->lfHeight = -18;
        if (qx::markupui::ChooseMarkupFont(*font, page, true))
            qx::markupui::ShowFontSample(sample, *font);
    });
    return {sample, edit};
}

int TextHeightBack(const qx::markupui::CLengthEdit* height, int original)
{
    const double units = height->Units();
    // A stored -400 is shown as 400 and, left alone, comes back as -400 with its sign. An edit
    // worth 250.7 units gives 250.
    if (units == std::abs(static_cast<double>(original)))
        return original;
    return qx::markupui::TruncateToInt(units);
}

} // namespace qx::options
