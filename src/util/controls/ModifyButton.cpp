/*
 * Hands each click to the folder control's Browse; without a control a click does nothing.
 */
#include "util/controls/ModifyButton.h"

#include "util/controls/GetFolderControl.h"

CModifyButton::CModifyButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("100"));
    setText(QStringLiteral("..."));
    setToolTip(QStringLiteral("Modify"));
    // Keeps Enter for the dialog's default button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CModifyButton::OnClicked);
}

void CModifyButton::OnClicked()
{
    if (m_pFolderControl)
        m_pFolderControl->Browse();
}
