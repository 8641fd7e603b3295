/*
 * Lays out a dialog with three text fields for a new library and keeps what was typed. The edits
 * hold the text while the dialog is open; accept() copies it into the strings that the getters
 * return, so callers read those after OK.
 */
#include "markup/ui/AddSymbolLibrary.h"

#include "markup/ui/MarkupDialogSupport.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

AddSymbolLibrary::AddSymbolLibrary(QWidget* parent)
    : QDialog(parent), m_pName(new QLineEdit(this)), m_pDescription(new QLineEdit(this)),
      m_pCopyright(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Add Symbol Library"));
    m_pName->setObjectName(QString::number(kNameId));
    m_pDescription->setObjectName(QString::number(kDescriptionId));
    m_pCopyright->setObjectName(QString::number(kCopyrightId));
    m_pName->setMinimumWidth(280);

    auto* group = new QGroupBox(QStringLiteral("Enter Infomation About New Library"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Name:"), m_pName);
    form->addRow(QStringLiteral("Description:"), m_pDescription);
    form->addRow(QStringLiteral("Copyright:"), m_pCopyright);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
    qx::markupui::BindHelpKey(this, QStringLiteral("symbolnewlibrary.htm"));
}

// Runs when the dialog is confirmed. The texts are copied before the base call, which ends exec(),
// so the getters are up to date when the caller resumes. Cancel does not come through here and
// leaves the strings as they were.
void AddSymbolLibrary::accept()
{
    m_strName = m_pName->text();
    m_strDescription = m_pDescription->text();
    m_strCopyright = m_pCopyright->text();
    QDialog::accept();
}
