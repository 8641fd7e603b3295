/*
 * Builds the wizard and runs it either by exec() or through a replacement. The runner lives in a
 * function-local static, so one SetRunner call affects every sheet, and its return value becomes
 * the result of DoModal. The pages are children of the sheet, which therefore deletes them.
 */
#include "docview/PDFPublishSheet.h"

#include "docview/PDFPublishPageOne.h"
#include "docview/PDFPublishPageThree.h"
#include "docview/PDFPublishPageTwo.h"
#include "docview/PdfPublisherSupport.h"

#include <QShortcut>

namespace {

CPDFPublishSheet::Runner& SheetRunner()
{
    static CPDFPublishSheet::Runner runner;
    return runner;
}

} // namespace

CPDFPublishSheet::CPDFPublishSheet(QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QStringLiteral("Publish PDF"));
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::NoBackButtonOnStartPage | QWizard::HaveHelpButton);
    m_pFormat = new CPDFPublishPageOne(this);
    m_pSecurity = new CPDFPublishPageTwo(this);
    m_pOutput = new CPDFPublishPageThree(this);
    addPage(m_pFormat);
    addPage(m_pSecurity);
    addPage(m_pOutput);

    const auto help = [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("pdfpublisher.htm")); };
    connect(this, &QWizard::helpRequested, this, help);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, help);
}

int CPDFPublishSheet::DoModal()
{
    // Without restart() a second DoModal would open on the page where the last run ended.
    restart();
    if (SheetRunner())
        return SheetRunner()(*this);
    return exec();
}

void CPDFPublishSheet::SetRunner(Runner runner)
{
    SheetRunner() = std::move(runner);
}
