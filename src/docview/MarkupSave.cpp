/*
 * Builds the question and turns the three buttons into a dialog result plus m_nSave. Yes and No
 * both accept, with 1 and 0, while Cancel rejects with 0. A caller therefore has to check the
 * dialog result before GetSave, since 0 alone fits both No and Cancel.
 */
#include "docview/MarkupSave.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMarkupSave::CMarkupSave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("222"));
    setWindowTitle(QStringLiteral("Markup Changed - Save?"));
    auto* layout = new QVBoxLayout(this);
    auto* changed = new QLabel(QStringLiteral("Markup has been changed for the file named:"), this);
    changed->setAlignment(Qt::AlignCenter);
    layout->addWidget(changed);
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QStringLiteral("1139"));
    m_pFileName->setReadOnly(true);
    m_pFileName->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pFileName);
    auto* question = new QLabel(QStringLiteral("Do you want to save changes?"), this);
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);

    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setObjectName(QStringLiteral("1"));
    // Enter saves, so a hasty key press does not lose the markup.
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(QStringLiteral("3"));
    buttons->addStretch();
    // Closing the program by mistake must be something the user can take back.
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(m_pCancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(yes, &QPushButton::clicked, this, [this] {
        m_nSave = 1;
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        m_nSave = 0;
        accept();
    });
    connect(m_pCancel, &QPushButton::clicked, this, &CMarkupSave::reject);
}

// Hides the button only: Escape and the close box still reach reject, so a caller can get a
// rejected result even then.
void CMarkupSave::SetCancelAllowed(bool allowed)
{
    m_pCancel->setVisible(allowed);
}

void CMarkupSave::SetFileName(const QString& name)
{
    m_pFileName->setText(name);
}

// Clears the choice so that a dialog used again after Yes does not report 1 when cancelled.
void CMarkupSave::reject()
{
    m_nSave = 0;
    QDialog::reject();
}
