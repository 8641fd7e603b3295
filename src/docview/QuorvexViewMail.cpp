// Sending the drawing by e-mail: as it lies on disk with its markup, converted to PDF or JPEG, or
// packed with its markup into a ZIP archive. Converted and packed copies are made in a private
// folder of their own and stay there until the program ends, since the mail program reads them
// after it has answered.
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/SendAsJPEG.h"
#include "docview/SendMail.h"
#include "docview/WindowRequest.h"
#include "platform/PluginLibrary.h"
#include "markup/Annotate.h"
#include "markup/elements/ElementText.h"
#include "platform/Prompt.h"

#include <QFileInfo>

#include <cstdint>
#include <string>

namespace dv = qx::docview;

namespace {

const QString kCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");
const QString kErrorCaption = QStringLiteral("Quorvex Error");

// The markup file that goes with the drawing, when there is one.
QString MarkupFileBeside(const CQuorvexDoc& document)
{
    const QString markup = CQuorvexDoc::GetMarkupPath(document.GetPathName());
    return QFileInfo(markup).isFile() ? markup : QString();
}

void SendOne(const QString& attachment)
{
    dv::ReportMailResult(dv::SendMail({attachment}));
}

} // namespace

bool CQuorvexDoc::OfferMarkupSaveBeforeSending()
{
    CAnnotate& markup = m_Annotate;
    int modified = 0;
    markup.GetModified(&modified);
    if (!modified || !markup.CanSave() || !markup.CanEdit())
        return true;
    const qx::PromptAnswer answer =
        qx::CurrentPrompt().Ask(QStringLiteral("Save markup before sending?"), QStringLiteral("Quorvex"),
                                qx::PromptButtons::YesNo, qx::PromptIcon::Question, qx::PromptAnswer::Yes);
    // No is no cancel: the markup file as it is on disk goes with the drawing.
    if (answer != qx::PromptAnswer::Yes)
        return true;
    return SaveMarkupOnClose() != FALSE;
}

void CQuorvexDoc::OnFileSendMail()
{
    if (!OfferMarkupSaveBeforeSending())
        return;
    QStringList files{dv::DrawingFileOnDisk(*this)};
    if (const QString markup = MarkupFileBeside(*this); !markup.isEmpty())
        files << markup;
    const dv::MailResult result = dv::SendMail(files);
    // With "usemapi" 0 the message went the shell's way, which has never reported a failure.
    if (theSettings.UseMapi != 0)
        dv::ReportMailResult(result);
}

namespace {

// Converts the view's document for an e-mail attachment (request.path) with the view's pens;
// false (the user told) when no file came of it.
bool ConvertAttachment(const CQuorvexView& view, qx::convert::CONVERSIONREQUEST& request)
{
    request.penTable = view.GetPenTable();
    request.penVisible = view.GetPenVisibility();
    if (!qx::docview::ConvertWith(*view.GetDocument(), request) || !QFileInfo(request.path).isFile()) {
        qx::ShowMessage(kCannotCreate, kErrorCaption, qx::PromptIcon::Warning);
        return false;
    }
    return true;
}

} // namespace

void CQuorvexView::OnSendAsPdf()
{
    if (!m_pDocument || !m_pDocument->OfferMarkupSaveBeforeSending())
        return;
    const QString folder = dv::NewAttachmentFolder();
    const QString attachment = dv::AttachmentPath(folder, m_pDocument->GetPathName(), QStringLiteral("pdf"));
    qx::convert::CONVERSIONREQUEST request =
        qx::docview::WindowRequest(attachment, CSettings::GetExportFormatFromName(QStringLiteral("pdf")));
    // The PDF is the drawing at its own size, whatever the export scaling says.
    request.replay.scalingType = 0;
    request.exportScale = 1.0;
    if (folder.isEmpty() || !ConvertAttachment(*this, request))
        return;
    SendOne(attachment);
}

void CQuorvexView::OnSendAsJpeg()
{
    if (!m_pDocument || !m_pDocument->OfferMarkupSaveBeforeSending())
        return;
    CSendAsJPEG dialog(this);
    dialog.m_nResolution = theSettings.JpegDpi;
    dialog.m_nSizeMode = theSettings.JpegScalingType;
    dialog.m_nWidth = theSettings.JpegUserWidth;
    dialog.m_nHeight = theSettings.JpegUserHeight;
    dialog.m_dScale = theSettings.JpegScale;
    if (dialog.exec() != QDialog::Accepted)
        return;
    theSettings.JpegDpi = dialog.m_nResolution;
    theSettings.JpegScalingType = dialog.m_nSizeMode;
    theSettings.JpegUserWidth = dialog.m_nWidth;
    theSettings.JpegUserHeight = dialog.m_nHeight;
    theSettings.JpegScale = dialog.m_dScale;

    const QString folder = dv::NewAttachmentFolder();
    const QString attachment = dv::AttachmentPath(folder, m_pDocument->GetPathName(), QStringLiteral("JPEG"));
    qx::convert::CONVERSIONREQUEST request =
        qx::docview::WindowRequest(attachment, CSettings::GetExportFormatFromName(QStringLiteral("JPEG")));
    request.exporter.rasterBitsPerPixel = 24;
    request.replay.scalingType = dialog.m_nSizeMode;
    request.exportScale = dialog.m_dScale;
    request.exporter.rasterDpi = dialog.m_nResolution;
    request.paperIndex = dialog.m_nPaperIndex;
    if (dialog.m_nSizeMode == 2 && dialog.m_nResolution > 0) {
        // A user size in inches that gives exactly the pixels asked for at that resolution.
        request.userWidth = double(dialog.m_nWidth) / dialog.m_nResolution;
        request.userHeight = double(dialog.m_nHeight) / dialog.m_nResolution;
    }
    if (folder.isEmpty() || !ConvertAttachment(*this, request))
        return;
    SendOne(attachment);
}

void CQuorvexView::OnSendAsZip()
{
    if (!m_pDocument)
        return;
    using CreateArchiveFn = std::uint32_t (*)(const char16_t*);
    using AddFileFn = std::int32_t (*)(std::uint32_t, const char16_t*);
    using CloseArchiveFn = std::int32_t (*)(std::uint32_t);
    qx::PluginLibrary plugin;
    const bool loaded = plugin.Load(QStringLiteral("olrwZIP.so"));
    const auto create = loaded ? plugin.ResolveFunction<CreateArchiveFn>("CreateArchive") : nullptr;
    const auto add = loaded ? plugin.ResolveFunction<AddFileFn>("AddFile") : nullptr;
    const auto close = loaded ? plugin.ResolveFunction<CloseArchiveFn>("CloseArchive") : nullptr;
    if (!create || !add || !close) {
        qx::ShowMessage(QStringLiteral("Can't find ZIP support module!"), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return;
    }
    if (!m_pDocument->OfferMarkupSaveBeforeSending())
        return;
    const QString folder = dv::NewAttachmentFolder();
    const QString archive = dv::AttachmentPath(folder, m_pDocument->GetPathName(), QStringLiteral("zip"));
    const std::uint32_t handle = folder.isEmpty() ? 0 : create(qx::markup::FromQString(archive).c_str());
    bool written = false;
    if (handle != 0) {
        bool added = add(handle, qx::markup::FromQString(dv::DrawingFileOnDisk(*m_pDocument)).c_str()) == 0;
        if (const QString markup = MarkupFileBeside(*m_pDocument); !markup.isEmpty())
            added = add(handle, qx::markup::FromQString(markup).c_str()) == 0 && added;
        // An archive without the drawing, or one not written whole, is not worth sending.
        written = close(handle) == 0 && added;
    }
    if (!written) {
        qx::ShowMessage(theSettings.GetTranslatedMessage(0), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return;
    }
    SendOne(archive);
}
