// Handing a drawing to the desktop's mail program: a new message with the files attached and no
// address or subject, which the mail program shows for the user to complete and send.
#pragma once

#include <QString>
#include <QStringList>

class CQuorvexDoc;

namespace qx::docview {

// The desktop's mail command ("xdg-email") as found on PATH; empty when there is none. Looked up
// once for each PATH the process has.
QString MailProgram();

enum class MailResult { Sent, NoMailSystem, Failed };

// Starts the mail program with one "--attach" pair per file and waits for it within the time
// limit. The files must outlive the call: the mail program may read them after it has answered.
MailResult SendMail(const QStringList& attachments);
// How long the mail program may take to take the message over (two minutes unless set).
void SetMailWaitLimit(int milliseconds);

// Shows what a result means to the user: nothing when sent, else "Unable to load mail system
// support." or "Send Mail failed to send message.".
void ReportMailResult(MailResult result);

// A new folder for one command's attachments inside the process's private temporary folder. It
// stays until the program ends, since the mail program reads the files after the call; empty
// when none can be made.
QString NewAttachmentFolder();

// folder/name, where name is the drawing's file name with its extension replaced (or added).
// Characters a file name cannot hold become '_'.
QString AttachmentPath(const QString& folder, const QString& drawingPath, const QString& extension);

// The drawing file as it lies on disk: the private copy of an archive entry or a download, else
// the document's path.
QString DrawingFileOnDisk(const CQuorvexDoc& document);

} // namespace qx::docview
