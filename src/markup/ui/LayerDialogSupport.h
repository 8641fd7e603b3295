// What the layer dialogs share: the lock icon beside their password fields, masked password
// edits, the OK and Cancel row, the F1 help and the error message of a refused command.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qx::markupui {

// Icon 224.
QLabel* MakeLockIcon(QWidget* parent);
// A masked edit named after its control id, taking at most maxLength characters.
QLineEdit* MakePasswordEdit(QWidget* parent, int id, int maxLength);
// "OK" (1, default) accepts and "Cancel" (2) rejects.
QDialogButtonBox* MakeOkCancel(QDialog* dialog);
// F1 opens the topic the function names at that moment.
void ConnectHelp(QDialog* dialog, std::function<QString()> topic);
// A refusal: the error icon, an OK button, the application's name as caption.
void ShowLayerError(const QString& text);

} // namespace qx::markupui
