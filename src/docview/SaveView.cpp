/*
 * Builds a modal form with a single text edit and gives the text to the caller only after OK. The
 * constructor wires the buttons and accept() stores the text, so GetName() is read after exec()
 * has returned Accepted.
 */
#include "docview/SaveView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSaveView::CSaveView(QWidget* parent) : QDialog(parent), m_pName(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Save View"));
    m_pName->setObjectName(QString::number(kNameId));
    m_pName->setMaxLength(kMaxName);
    m_pName->setMinimumWidth(280);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter view name / description:"), this));
    layout->addWidget(m_pName);
    layout->addWidget(buttons);
}

void CSaveView::accept()
{
    // Stored before the base class ends exec(); Cancel skips this method and leaves the name
    // unchanged. Empty text is accepted as well.
    m_strName = m_pName->text();
    QDialog::accept();
}
