/*
 * Builds the button row: the box turns each button's role into an accepted or rejected signal, and
 * these run the dialog's virtual accept and reject, so a dialog that overrides accept can still
 * refuse to close.
 */
#include "util/controls/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace qx::util {

QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout, const QString& ok, const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* okButton = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("1"));
    okButton->setDefault(true);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return okButton;
}

} // namespace qx::util
