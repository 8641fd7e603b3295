#include "docview/PDFPublishPageThree.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "util/controls/BrowseEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

CPDFPublishPageThree::CPDFPublishPageThree(QWidget* parent)
    : QWizardPage(parent)
{
    setObjectName(QStringLiteral("340"));
    setTitle(QStringLiteral("PDF Publisher Output File"));
    m_pOutput = new CBCGPMyEdit(this);
    m_pOutput->setObjectName(QStringLiteral("1139"));
    m_pOpenAfter = new QCheckBox(QStringLiteral("Open PDF in the default PDF viewer"), this);
    m_pOpenAfter->setObjectName(QStringLiteral("1460"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(qx::docview::MakePublisherHeading(this));
    layout->addSpacing(8);
    layout->addWidget(m_pOutput);
    layout->addWidget(m_pOpenAfter);
    layout->addStretch(1);
}

void CPDFPublishPageThree::UpdateData(BOOL save)
{
    if (!save) {
        m_pOutput->setText(m_strOutput);
        m_pOpenAfter->setChecked(m_bOpenAfter != 0);
        return;
    }
    m_strOutput = m_pOutput->text();
    m_bOpenAfter = m_pOpenAfter->isChecked() ? 1 : 0;
}

void CPDFPublishPageThree::initializePage()
{
    // Set up once: coming back to the page keeps what the user typed.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // The name comes with the user's choice of extension; no other is forced on it.
    m_pOutput->SetOpenFileDialog(FALSE);
    m_pOutput->EnableFileBrowseButton(QString(), theSettings.GetUIText(23));
    UpdateData(FALSE);
}

bool CPDFPublishPageThree::validatePage()
{
    UpdateData(TRUE);
    return true;
}

void CPDFPublishPageThree::cleanupPage()
{
    UpdateData(TRUE);
}
