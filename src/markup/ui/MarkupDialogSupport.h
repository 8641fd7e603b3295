// What the markup text and length dialogs share. Lengths: the caller holds plotter units (1016 per inch); the
// user reads and types millimetres or inches by the "Metric" setting. Typed numbers are read the way the C
// library reads them: the number at the start of the text, 0 when there is none.
#pragma once

#include "util/controls/DialogButtons.h"

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace qx::markupui {

inline constexpr double kPlotterUnitsPerInch = 1016.0;
inline constexpr double kMillimetresPerInch = 25.4;

// "mm" when the "Metric" setting is on, "inch" otherwise.
QString LengthUnitLabel();
bool IsMetric();

// The number at the start of the text; 0 when there is none, and for infinities and NaNs, which
// no length can be.
double ReadNumber(const QString& text);
// Truncates towards zero like a C cast, held to the int range so a huge typed value cannot
// overflow the conversion.
int TruncateToInt(double value);

// Opens the help topic through the application, when there is one; F1 in a dialog calls it.
void ShowHelp(QWidget* parent, const QString& topic);
// Binds F1 of the dialog to its help topic.
void BindHelpKey(QWidget* dialog, const QString& topic);

using qx::util::AddOkCancel;

} // namespace qx::markupui
