#include "markup/ui/LayerDialogSupport.h"

#include "app/gui/QuorvexApp.h"
#include "docview/PdfPublisherSupport.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

namespace qx::markupui {

QLabel* MakeLockIcon(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("224"));
    icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

QLineEdit* MakePasswordEdit(QWidget* parent, int id, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaxLength(maxLength);
    // Layer passwords are secrets like any other: never shown on the screen.
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
    return edit;
}

QDialogButtonBox* MakeOkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void ConnectHelp(QDialog* dialog, std::function<QString()> topic)
{
    QObject::connect(new QShortcut(QKeySequence::HelpContents, dialog), &QShortcut::activated, dialog,
                     [dialog, topic = std::move(topic)] { qx::docview::ShowDialogHelp(dialog, topic()); });
}

void ShowLayerError(const QString& text)
{
    const CQuorvexApp* app = TheApp();
    qx::ShowMessage(text, app ? app->GetAppName() : QCoreApplication::applicationName(), qx::PromptIcon::Error);
}

} // namespace qx::markupui
