/*
 * Turns the choices of the signature dialog into the bytes the signer reads, then runs the signer
 * on them and puts its outcome into words. SignatureParameters touches no file; RunPdfSigner
 * writes its bytes to a temporary file, waits for the program and returns an empty string for
 * success.
 */
#include "docview/PdfSignature.h"

#include "docview/GetSignatureData.h"
#include "platform/Process.h"
#include "platform/TempFile.h"

#include <QStringList>

namespace qx::docview {

QByteArray SignatureParameters(const QString& document, const CGetSignatureData& data)
{
    const bool fromFile = data.m_bFromStorage == 0;
    const QString lines[] = {document,
                             data.m_strOutput,
                             fromFile ? data.m_strCertificate : QString(),
                             fromFile ? data.m_strPassword : QString(),
                             data.m_strReason,
                             data.m_strLocation,
                             data.m_strContact,
                             data.m_strImage,
                             QString::number(data.m_nPlacement)};
    QByteArray bytes("\xFF\xFE", 2);
    // Writes the low byte first, as the byte-order mark announces: 'A' (U+0041) becomes 41 00.
    const auto put = [&bytes](char16_t c) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    };
    for (const QString& line : lines) {
        for (const QChar c : line)
            put(c.unicode());
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

QString RunPdfSigner(const QString& signer, const QByteArray& parameters, int timeoutMs)
{
    qx::TempFile file = qx::TempFile::Create(QStringLiteral("qxp"), QStringLiteral(".tmp"));
    if (file.isNull())
        return QStringLiteral("The parameter file for the PDF signer could not be created.");
    const bool written = file.Write(parameters);
    // Close() comes first in the test so that it runs even after a failed write. The signer must
    // not start on a file that is still open or incomplete.
    if (!file.Close() || !written)
        return QStringLiteral("The parameter file for the PDF signer could not be written.");
    qx::ProcessOptions options;
    options.timeoutMs = timeoutMs;
    const qx::ProcessResult run = qx::RunProgram(signer, {file.Path()}, options);
    file.Remove();
    if (run.Succeeded())
        return QString();
    if (!run.started)
        return QStringLiteral("The PDF signer could not be started: %1").arg(run.error);
    if (run.timedOut)
        return QStringLiteral("The PDF signer did not finish in time and was stopped.");
    // The signer says why in one line on its standard error.
    QString reason = QString::fromUtf8(run.standardError).trimmed();
    // Only the first line is kept; the second trim removes a carriage return left before the line
    // feed.
    reason = reason.section(u'\n', 0, 0).trimmed();
    if (run.crashed)
        return QStringLiteral("The PDF signer ended abnormally.");
    if (reason.isEmpty())
        reason = QStringLiteral("exit status %1").arg(run.exitCode);
    return QStringLiteral("The PDF file was not signed: %1").arg(reason);
}

} // namespace qx::docview
