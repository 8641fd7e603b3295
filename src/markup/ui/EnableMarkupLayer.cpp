/*
 * Collects a modify password and a view password for a markup layer and leaves the comparison to
 * the caller. The locked flags have to be set before the dialog is shown, because showEvent turns
 * them into enabled or disabled edits; both start out false, which disables both. On OK, accept
 * copies the texts into the strings that the getters return.
 */
#include "markup/ui/EnableMarkupLayer.h"

#include "markup/ui/LayerDialogSupport.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/NewMarkupLayer.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

// Both edits start as children of the dialog and move under the group box once its grid takes them
// in.
CEnableMarkupLayer::CEnableMarkupLayer(QWidget* parent)
    : QDialog(parent), m_pModifyPassword(qx::markupui::MakePasswordEdit(this, kModifyPasswordId,
                                                                        CNewMarkupLayer::kMaxPassword)),
      m_pViewPassword(qx::markupui::MakePasswordEdit(this, kViewPasswordId, CNewMarkupLayer::kMaxPassword))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Enable Layer Access"));
    auto* group = new QGroupBox(QStringLiteral("Enter password"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(qx::markupui::MakeLockIcon(group), 0, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Enter password to get modify access:"), group), 0, 1);
    grid->addWidget(m_pModifyPassword, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Enter password to get view access:"), group), 2, 1);
    grid->addWidget(m_pViewPassword, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
    qx::markupui::BindHelpKey(this, QStringLiteral("markupenablelayer.htm"));
}

void CEnableMarkupLayer::showEvent(QShowEvent* event)
{
    // Only a locked kind of access takes a password.
    if (!event->spontaneous()) {
        // Spontaneous show events come from the window system, for example on restoring a
        // minimised window, and leave the edits as they are.
        m_pModifyPassword->setEnabled(m_bModifyLocked);
        m_pViewPassword->setEnabled(m_bViewLocked);
    }
    QDialog::showEvent(event);
}

void CEnableMarkupLayer::accept()
{
    // Copied before QDialog::accept ends the modal loop; Cancel does not pass here, so the getters
    // then return the earlier strings, empty on a new dialog.
    m_strModifyPassword = m_pModifyPassword->text();
    m_strViewPassword = m_pViewPassword->text();
    QDialog::accept();
}
