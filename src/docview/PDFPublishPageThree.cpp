#include "docview/PDFPublishPageThree.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/controls/BrowseEdit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

CPDFPublishPageThree::CPDFPublishPageThree(QWidget* parent) : QWizardPage(parent)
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
    // Finish writes over what is there: never over the drawing being published (or any file
    // being read), never without asking over another file.
    const qx::OUTPUTCHECK check = qx::CheckOutputPath(m_strOutput);
    if (check.Refused()) {
        qx::CurrentPrompt().Ask(qx::DescribeOutputRefusal(m_strOutput, check) +
                                    QStringLiteral(".\nChoose another name."),
                                QStringLiteral("PDF Publisher"), qx::PromptButtons::Ok,
                                qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
        return false;
    }
    if (QFileInfo::exists(m_strOutput)) {
        const qx::PromptAnswer answer = qx::CurrentPrompt().Ask(
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(m_strOutput),
            QStringLiteral("PDF Publisher"), qx::PromptButtons::YesNo, qx::PromptIcon::Warning,
            qx::PromptAnswer::No);
        return answer == qx::PromptAnswer::Yes;
    }
    return true;
}

void CPDFPublishPageThree::cleanupPage()
{
    UpdateData(TRUE);
}
