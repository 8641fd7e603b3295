// What the markup option pages share: the text font's sample and "Select..." button, and the
// text height in millimetres or inches with its arrows.
#pragma once

#include "app/SettingsTypes.h"

class QGridLayout;
class QLabel;
class QWidget;

namespace qx::markupui {
class CLengthEdit;
}

namespace qx::options {

struct TEXTROWS {
    QLabel* sample;
    qx::markupui::CLengthEdit* height;
};

// From `row` on: "Select..." (1390) and the sample (1117) of `font`, then "Text Height:" (1291)
// with its arrows (1293) and unit label (1322) showing |height| plotter units.
TEXTROWS AddTextRows(QGridLayout* grid, int row, QWidget* group, LOGFONTW* font, int height, bool metric,
                     QWidget* page);

// The height the edit gives back: the value handed in while the text is as it was shown, else
// the typed text in plotter units, truncated.
int TextHeightBack(const qx::markupui::CLengthEdit* height, int original);

// "mm" or "inch" by the "Metric" setting.
QString UnitLabel(bool metric);

} // namespace qx::options
