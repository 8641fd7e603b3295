/*
 * Hands files to the desktop's mail command as a child process and turns the outcome into a
 * message for the user. Attachments are written under paths that AttachmentPath() builds in a
 * folder from NewAttachmentFolder(); SendMail() then takes those paths, and its result goes to
 * ReportMailResult(). The program found, the wait limit and the list of kept folders are shared by
 * the whole process.
 */
#include "docview/SendMail.h"

#include "app/PrivateFolder.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <mutex>
#include <vector>

namespace qx::docview {

namespace {

const QString kCaption = QStringLiteral("Quorvex");
int g_waitMs = 120 * 1000;

} // namespace

QString MailProgram()
{
    static std::mutex lock;
    static QByteArray searchedPath;
    static QString found;
    static bool searched = false;
    const std::lock_guard<std::mutex> guard(lock);
    const QByteArray path = qgetenv("PATH");
    // The flag is needed besides the path: with PATH unset both byte arrays are empty on the first
    // call, and the search would be skipped. A failed search is remembered too, until PATH
    // changes.
    if (!searched || path != searchedPath) {
        found = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        searchedPath = path;
        searched = true;
    }
    return found;
}

void SetMailWaitLimit(int milliseconds)
{
    g_waitMs = milliseconds;
}

MailResult SendMail(const QStringList& attachments)
{
    const QString program = MailProgram();
    if (program.isEmpty())
        return MailResult::NoMailSystem;
    QStringList arguments;
    for (const QString& file : attachments) {
        // Absolute paths: a file name starting with '-' must never read as an option.
        arguments << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    }
    qx::ProcessOptions options;
    options.timeoutMs = g_waitMs;
    const qx::ProcessResult result = qx::RunProgram(program, arguments, options);
    // A program that was found but could not be started counts as no mail system; Failed is kept
    // for one that started without succeeding.
    if (!result.started)
        return MailResult::NoMailSystem;
    return result.Succeeded() ? MailResult::Sent : MailResult::Failed;
}

void ReportMailResult(MailResult result)
{
    switch (result) {
    case MailResult::Sent:
        break;
    case MailResult::NoMailSystem:
        qx::ShowMessage(QStringLiteral("Unable to load mail system support."), kCaption,
                        qx::PromptIcon::Warning);
        break;
    case MailResult::Failed:
        qx::ShowMessage(QStringLiteral("Send Mail failed to send message."), kCaption,
                        qx::PromptIcon::Warning);
        break;
    }
}

QString NewAttachmentFolder()
{
    // The mail program reads the files after it has answered, so each folder stays until the
    // program ends; the process's private folder goes with everything in it then.
    static std::mutex lock;
    static std::vector<std::shared_ptr<qx::app::PrivateFolder>> kept;
    auto folder = qx::app::PrivateFolder::Create(QStringLiteral("qxmail"));
    if (!folder)
        return QString();
    // The lock covers only the shared list; the pointer stored in it keeps the folder object alive
    // past this call.
    const std::lock_guard<std::mutex> guard(lock);
    kept.push_back(folder);
    return folder->Path();
}

QString AttachmentPath(const QString& folder, const QString& drawingPath, const QString& extension)
{
    // The extension is replaced first, so its characters pass through the loop as well. A file
    // name of "a", a tab and "b.dwg" with the extension "jpg" becomes "a_b.jpg"; spaces stay.
    QString name = qx::util::ReplaceExtension(qx::util::FindFileName(drawingPath), extension);
    for (QChar& c : name)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    return qx::util::JoinPath(folder, name);
}

QString DrawingFileOnDisk(const CQuorvexDoc& document)
{
    const QString copy = document.GetTempFilePath();
    return copy.isEmpty() ? document.GetPathName() : copy;
}

} // namespace qx::docview
