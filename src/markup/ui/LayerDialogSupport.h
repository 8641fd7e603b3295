// What the layer dialogs share: the lock icon beside their password fields, masked password
// edits and the error message of a refused command.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace qx::markupui {

// Icon 224.
QLabel* MakeLockIcon(QWidget* parent);
// A masked edit named after its control id, taking at most maxLength characters.
QLineEdit* MakePasswordEdit(QWidget* parent, int id, int maxLength);
// A refusal: the error icon, an OK button, the application's name as caption.
void ShowLayerError(const QString& text);

} // namespace qx::markupui
