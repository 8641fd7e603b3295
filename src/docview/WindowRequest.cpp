/*
 * Ties a window's conversion commands to the engine. WindowRequest builds a request from
 * theSettings and adds callbacks to the frame, and ConvertWith runs a request on a document. A
 * ConvertingStatus object brackets such a run with status bar text. SettingsStartRotation makes a
 * request only to ask it for the angle.
 */
#include "docview/WindowRequest.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"

namespace qx::docview {

qx::convert::CONVERSIONREQUEST WindowRequest(const QString& path, int format)
{
    qx::convert::CONVERSIONREQUEST request = qx::convert::RequestFromSettings(theSettings, path, format);
    // The callbacks ask Frame() at each call instead of capturing it, so with no frame they do
    // nothing and the conversion still runs.
    request.status = [](const QString& text) {
        if (CFrameServices* frame = Frame())
            frame->SetStatusMessage(text);
    };
    request.converting = [](bool running) {
        if (CFrameServices* frame = Frame()) {
            if (running)
                frame->BeginProgress(0, kProgressConverting);
            else
                frame->EndProgress();
        }
    };
    request.largeFormatAccepted = [] { theSettings.PdfLargeFormat = 1; };
    return request;
}

BOOL ConvertWith(CQuorvexDoc& document, const qx::convert::CONVERSIONREQUEST& request)
{
    // Without a model the engine is not called, and the caller sees an ordinary failure.
    if (!document.GetModel())
        return FALSE;
    qx::convert::CONVERSIONSOURCE source;
    document.GetConversionSource(source, false);
    // An output that could not be written completely is a failed conversion, not a skipped page.
    return qx::convert::ConvertDocument(source, request) == qx::convert::ConversionResult::Written;
}

ConvertingStatus::ConvertingStatus()
{
    if (CFrameServices* frame = Frame())
        frame->SetStatusMessage(QStringLiteral("Converting..."));
}

ConvertingStatus::~ConvertingStatus()
{
    if (CFrameServices* frame = Frame())
        frame->SetStatusMessage(QString());
}

double SettingsStartRotation(double fileRotation)
{
    return qx::convert::ConversionStartRotation(qx::convert::RequestFromSettings(theSettings), fileRotation);
}

} // namespace qx::docview
