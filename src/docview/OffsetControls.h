// What the comparison and overlay dialogs share: offsets shown in millimetres when "Metric" is
// on, else in inches, beside a label naming the unit; their rows of offset (and scale) edits; and
// colour buttons offering the standard colours.
#pragma once

#include "platform/Types.h"

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;

namespace qx::util {
class CColorButton;
}

namespace qx::docview {

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kDrawingUnitsPerInch = 1016.0;

inline QString OffsetUnitText(bool metric)
{
    return metric ? QStringLiteral("mm") : QStringLiteral("inch");
}

inline double InchesToShown(double inches, bool metric)
{
    return metric ? inches * kMillimetresPerInch : inches;
}

inline double ShownToInches(double shown, bool metric)
{
    return metric ? shown / kMillimetresPerInch : shown;
}

inline double DrawingUnitsToShown(double units, bool metric)
{
    return InchesToShown(units / kDrawingUnitsPerInch, metric);
}

inline double ShownToDrawingUnits(double shown, bool metric)
{
    return ShownToInches(shown, metric) * kDrawingUnitsPerInch;
}

// A colour button with the standard colours, 8 to a row, and "More Colors...".
qx::util::CColorButton* NewStandardColorButton(QWidget* parent, int id);

// The labels beside the offset edits.
struct OFFSETROWS {
    QLabel* unitX = nullptr;
    QLabel* unitY = nullptr;
};
// Rows "Offset X:" (edit 1319, unit 1320), "Offset Y:" (1321, 1322) and, when asked for,
// "Scale:" (1323) from `row` on.
OFFSETROWS AddOffsetRows(QWidget* parent, QGridLayout* grid, int row, bool withScale);
// Both unit labels name the unit of "Metric"; the text is also returned.
QString ShowOffsetUnits(const OFFSETROWS& rows);

} // namespace qx::docview
