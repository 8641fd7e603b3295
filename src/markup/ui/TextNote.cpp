/*
 * Shows a note's text in a plain edit box, for editing or just reading. The first show copies the
 * caller's settings into the box, and accept copies the text back.
 */
#include "markup/ui/TextNote.h"

#include "markup/ui/MarkupDialogSupport.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::markupui {

CTextNote::CTextNote(QWidget* parent) : QDialog(parent), m_pEdit(new QPlainTextEdit(this)), m_pOk(nullptr)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Note Text"));
    m_pEdit->setObjectName(QStringLiteral("1150"));
    // Tab moves on to the buttons instead of typing a tab character.
    m_pEdit->setTabChangesFocus(true);
    m_pEdit->setMinimumSize(300, 120);
    auto* group = new QGroupBox(QStringLiteral("Note Text"), this);
    (new QVBoxLayout(group))->addWidget(m_pEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    m_pOk = AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void CTextNote::showEvent(QShowEvent* event)
{
    // Running this on a later show would put the old text over what was typed.
    if (!m_bInitialised) {
        m_bInitialised = true;
        m_pEdit->setPlainText(m_strText);
        m_pEdit->setReadOnly(m_bReadOnly);
        if (m_bReadOnly)
            m_pOk->setFocus();
        else
            m_pEdit->setFocus();
    }
    QDialog::showEvent(event);
}

void CTextNote::accept()
{
    // A read-only note keeps the caller's string exactly, untouched by the box's line break
    // conversion.
    if (!m_bReadOnly)
        m_strText = m_pEdit->toPlainText();
    QDialog::accept();
}

} // namespace qx::markupui
