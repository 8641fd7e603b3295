// The view's PDF commands: the PDF Publisher, whose wizard's choices become the settings of one
// conversion; signing the open PDF file; and appending another file as further pages.
#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/GetSignatureData.h"
#include "docview/PDFPublishPageOne.h"
#include "docview/PDFPublishPageThree.h"
#include "docview/PDFPublishPageTwo.h"
#include "docview/PDFPublishSheet.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/PdfSignature.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/WindowRequest.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "util/controls/QXCFileDialog.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kSignerTimeoutSeconds = 120;

bool NobodyToAsk()
{
    // Without a frame there is no window to ask in.
    const qx::docview::CFrameServices* frame = qx::docview::Frame();
    return !frame || frame->IsUnattended();
}

} // namespace

void CQuorvexView::OnPdfPublisher()
{
    if (!OnUpdatePdfPublisher() || NobodyToAsk())
        return;
    // No password or withheld permission, the wizard's or one left from elsewhere, carries over
    // to a later conversion, whichever way the command ends.
    struct SecurityReset {
        ~SecurityReset() { theSettings.ResetSaveSecurity(); }
    } securityReset;

    CPDFPublishSheet sheet(window());
    CPDFPublishPageOne& format = *sheet.m_pFormat;
    format.m_nDpi = theSettings.RasterDpi;
    format.m_nBitsPerPixel = theSettings.RasterBitsPerPixel;
    format.m_bPdfA = theSettings.PdfStandard == 1 ? 1 : 0;
    format.m_bTransparency = theSettings.PdfTransparency;
    format.m_nDataMode = 0;
    sheet.m_pOutput->m_strOutput = qx::docview::ProposedPdfPath(
        m_pDocument->GetPathName(), theSettings.SaveAsOpenFolder, theSettings.LastExportPath);
    if (sheet.DoModal() != QDialog::Accepted)
        return;

    // The wizard's choices hold for its one conversion: the settings keep their raster, PDF/A and
    // protection values.
    const CPDFPublishPageTwo& security = *sheet.m_pSecurity;
    const QString output = sheet.m_pOutput->m_strOutput;
    const int exportFormat = CSettings::GetExportFormatFromName(
        format.m_nDataMode == 1 ? QStringLiteral("PDFRASTER") : QStringLiteral("PDF"));
    qx::convert::CONVERSIONREQUEST request = qx::docview::WindowRequest(output, exportFormat);
    request.exporter.rasterDpi = format.m_nDpi;
    request.exporter.rasterBitsPerPixel = format.m_nBitsPerPixel;
    request.exporter.pdfStandard = format.m_bPdfA ? 1 : 0;
    request.exporter.pdfTransparency = format.m_bTransparency;
    request.password = security.m_strPassword;
    request.allowPrinting = security.m_bAllowPrinting;
    request.allowModifications = security.m_bAllowModifications;
    request.allowCopying = security.m_bAllowCopying;
    request.penTable = m_PenTable.data();
    request.penVisible = m_PenVisible.data();
    if (!qx::docview::ConvertWith(*m_pDocument, request)) {
        // The user pressed Finish and waits for a file: a conversion that wrote none says so.
        qx::CurrentPrompt().Ask(
            QStringLiteral("Can't create or overwrite file. File is probably opened by another application."),
            QStringLiteral("Quorvex Error"), qx::PromptButtons::Ok, qx::PromptIcon::Warning,
            qx::PromptAnswer::Ok);
        return;
    }
    if (sheet.m_pOutput->m_bOpenAfter)
        qx::docview::OpenWithDesktop(QUrl::fromLocalFile(output));
}

void CQuorvexView::OnAddPdfSignature()
{
    if (!m_pDocument || !IsCommandEnabled(ID_ADD_PDF_SIGNATURE) || NobodyToAsk())
        return;
    CGetSignatureData dialog(window());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    QByteArray parameters = qx::docview::SignatureParameters(m_pDocument->GetPathName(), dialog);
    // The signer may take this long ("PdfSignTimeout", seconds) before it is stopped.
    const int seconds = qx::Profile().GetProfileInt(QStringLiteral("Workspace (Unicode)"),
                                                    QStringLiteral("PdfSignTimeout"), kSignerTimeoutSeconds);
    const int timeoutMs = std::clamp(seconds, 1, 3600) * 1000;
    const QString failure = qx::docview::RunPdfSigner(theSettings.PdfSignPath, parameters, timeoutMs);
    // The password was in there.
    parameters.fill('\0');
    dialog.m_strPassword.fill(u'\0');
    if (!failure.isEmpty())
        qx::CurrentPrompt().Ask(failure, QStringLiteral("Quorvex Error"), qx::PromptButtons::Ok,
                                qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
}

void CQuorvexView::OnAppendFile()
{
    if (!m_pDocument || NobodyToAsk())
        return;
    QString filter;
    theSettings.BuildOpenFilter(filter);
    const QStringList filters = QXCFileDialog::FilterEntries(filter);
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, filter, window());
    // The dialog says what the file is chosen for: the command's own label.
    const QString title = theSettings.GetTranslatedString(53, 16);
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Append File") : title);
    if (QFileInfo(theSettings.GetLastLoadPath()).isDir())
        dialog.setDirectory(theSettings.GetLastLoadPath());
    dialog.SetFilterIndex(std::clamp(theSettings.LastFileType, 0, std::max(0, int(filters.size()) - 1)));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    int lastPage = 0;
    // A refused file leaves the document and the view as they were; the user, who chose a file
    // and saw nothing happen, is told why.
    if (!m_pDocument->AppendFile(dialog.GetPathName(), lastPage)) {
        qx::CurrentPrompt().Ask(
            QStringLiteral("\"%1\" was not appended: only a drawing this program reads, and of the same "
                           "kind as the open one (raster or vector), can be added as further pages.")
                .arg(QFileInfo(dialog.GetPathName()).fileName()),
            QStringLiteral("Quorvex Error"), qx::PromptButtons::Ok, qx::PromptIcon::Warning,
            qx::PromptAnswer::Ok);
        return;
    }
    int loaded = 0;
    m_pDocument->SetPage(lastPage, loaded);
    qx::docview::CFrameServices* frame = qx::docview::Frame();
    if (frame)
        frame->UpdatePageThumbnail(lastPage);
    m_nPage = lastPage;
    if (frame) {
        // The pane shows one document's pages: this one's, when it is the one shown there.
        if (frame->GetPagesPaneDocument() == m_pDocument)
            frame->FillPagesPane(this, m_pDocument);
        frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
    }
    UpdateLayout(TRUE);
    m_ZoomHistory.Clear();
    RedrawDrawing();
}
