/*
 * Builds the small widgets shared by dialogs that ask for a password, and shows their error
 * messages; the widgets belong to the parent passed in.
 */
#include "markup/ui/LayerDialogSupport.h"

#include "docview/FrameServices.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace qx::markupui {

QLabel* MakeLockIcon(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("224"));
    // The picture is the style's standard warning icon, so it follows the desktop's look.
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

void ShowLayerError(const QString& text)
{
    const qx::docview::CFrameServices* frame = qx::docview::Frame();
    // Without a frame the caption falls back to the name held by QCoreApplication.
    qx::ShowMessage(text, frame ? frame->GetAppName() : QCoreApplication::applicationName(),
                    qx::PromptIcon::Error);
}

} // namespace qx::markupui
