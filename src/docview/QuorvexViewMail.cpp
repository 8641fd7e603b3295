// Sending the drawing by e-mail: as it lies on disk with its markup, converted to PDF or JPEG, or
// packed with its markup into a ZIP archive. Converted and packed copies are made in a private
// folder of their own and stay there until the program ends, since the mail program reads them
// after it has answered.
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/SendAsJPEG.h"
#include "docview/SendMail.h"
#include "platform/PluginLibrary.h"
#include "markup/Annotate.h"
#include "markup/elements/ElementText.h"
#include "platform/Prompt.h"
#include "util/RestoreFields.h"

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

bool CQuorvexView::ConvertForMail(const QString& attachment, int format)
{
    if (!m_pDocument->ConvertTo(attachment, format, m_PenTable.data(), 0.0, m_PenVisible.data()) ||
        !QFileInfo(attachment).isFile()) {
        qx::ShowMessage(kCannotCreate, kErrorCaption, qx::PromptIcon::Warning);
        return false;
    }
    return true;
}

void CQuorvexView::OnSendAsPdf()
{
    if (!m_pDocument || !m_pDocument->OfferMarkupSaveBeforeSending())
        return;
    const QString folder = dv::NewAttachmentFolder();
    const QString attachment = dv::AttachmentPath(folder, m_pDocument->GetPathName(), QStringLiteral("pdf"));
    {
        // The PDF is the drawing at its own size, whatever the export scaling says.
        qx::RestoreFields restore(theSettings.ScalingType, theSettings.ExportScale);
        theSettings.ScalingType = 0;
        theSettings.ExportScale = 1.0;
        if (folder.isEmpty() ||
            !ConvertForMail(attachment, CSettings::GetExportFormatFromName(QStringLiteral("pdf"))))
            return;
    }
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
    {
        qx::RestoreFields restore(theSettings.ScalingType, theSettings.ExportScale,
                                  theSettings.RasterBitsPerPixel, theSettings.RasterDpi,
                                  theSettings.UserWidth, theSettings.UserHeight, theSettings.PaperIndex);
        theSettings.RasterBitsPerPixel = 24;
        theSettings.ScalingType = dialog.m_nSizeMode;
        theSettings.ExportScale = dialog.m_dScale;
        theSettings.RasterDpi = dialog.m_nResolution;
        theSettings.PaperIndex = dialog.m_nPaperIndex;
        if (dialog.m_nSizeMode == 2 && dialog.m_nResolution > 0) {
            // A user size in inches that gives exactly the pixels asked for at that resolution.
            theSettings.UserWidth = double(dialog.m_nWidth) / dialog.m_nResolution;
            theSettings.UserHeight = double(dialog.m_nHeight) / dialog.m_nResolution;
        }
        if (folder.isEmpty() ||
            !ConvertForMail(attachment, CSettings::GetExportFormatFromName(QStringLiteral("JPEG"))))
            return;
    }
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
