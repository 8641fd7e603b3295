/*
 * Asks which uses of the PDF are allowed and for an optional password, and keeps the answers in
 * members. Each time the page is entered the controls are loaded from the members, so both ways of
 * leaving it, forwards and back, store the controls first.
 */
#include "docview/PDFPublishPageTwo.h"

#include "docview/PdfPublisherSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CPDFPublishPageTwo::CPDFPublishPageTwo(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("339"));
    setTitle(QStringLiteral("PDF Publisher Security Options"));

    m_pPrinting = new QCheckBox(QStringLiteral("Allow &Printing."), this);
    m_pPrinting->setObjectName(QStringLiteral("1331"));
    m_pModifications = new QCheckBox(QStringLiteral("Allow &Modifications."), this);
    m_pModifications->setObjectName(QStringLiteral("1302"));
    m_pCopying = new QCheckBox(QStringLiteral("Allow C&opying."), this);
    m_pCopying->setObjectName(QStringLiteral("1301"));
    auto* label = new QLabel(QStringLiteral("Enter a password (leave blank if not required):"), this);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("1150"));
    // Somebody looking over the shoulder must not read the password off the screen.
    m_pPassword->setEchoMode(QLineEdit::Password);
    label->setBuddy(m_pPassword);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(qx::docview::MakePublisherHeading(this));
    layout->addSpacing(8);
    layout->addWidget(m_pPrinting);
    layout->addWidget(m_pModifications);
    layout->addWidget(m_pCopying);
    layout->addSpacing(8);
    layout->addWidget(label);
    layout->addWidget(m_pPassword);
    layout->addStretch(1);
}

// Like on the format page, FALSE fills the controls and TRUE reads them. Nothing can fail here, so
// there is no result.
void CPDFPublishPageTwo::UpdateData(BOOL save)
{
    if (!save) {
        m_pPrinting->setChecked(m_bAllowPrinting != 0);
        m_pModifications->setChecked(m_bAllowModifications != 0);
        m_pCopying->setChecked(m_bAllowCopying != 0);
        m_pPassword->setText(m_strPassword);
        return;
    }
    m_bAllowPrinting = m_pPrinting->isChecked() ? 1 : 0;
    m_bAllowModifications = m_pModifications->isChecked() ? 1 : 0;
    m_bAllowCopying = m_pCopying->isChecked() ? 1 : 0;
    // The password is taken exactly as typed, with spaces at either end kept.
    m_strPassword = m_pPassword->text();
}

void CPDFPublishPageTwo::initializePage()
{
    UpdateData(FALSE);
}

bool CPDFPublishPageTwo::validatePage()
{
    UpdateData(TRUE);
    // No input is refused, so Next is never held up by this page.
    return true;
}

// The wizard calls this on Back. Without the store, initializePage would put the older members
// over what the user had typed.
void CPDFPublishPageTwo::cleanupPage()
{
    UpdateData(TRUE);
}
