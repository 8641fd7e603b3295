// The OK and Cancel row every dialog of the program ends with.
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace qx::util {

// Appends the dialog's OK (control 1, the default button) and Cancel (control 2) buttons to the
// layout; they end the dialog through its own accept and reject. Gives the OK button.
QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout, const QString& ok, const QString& cancel);

} // namespace qx::util
