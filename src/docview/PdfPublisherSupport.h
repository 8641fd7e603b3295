// What the PDF Publisher pages and the signature settings dialog share: the heading label of the
// publisher's pages, the help topics the dialogs open, the output name the publisher proposes, and
// the desktop's opener for the finished file.
#pragma once

#include <QString>

#include <functional>

class QLabel;
class QUrl;
class QWidget;

namespace qx::docview {

// Control 1357, "PDF Publisher ", in the heading face of the settings, 17 pixels, extra-bold.
QLabel* MakePublisherHeading(QWidget* page);

// Opens a help topic through the application; tests install a recorder (null restores it).
void ShowDialogHelp(QWidget* parent, const QString& topic);
using HelpHandler = std::function<void(QWidget* parent, const QString& topic)>;
void SetHelpHandler(HelpHandler handler);

// Opens a file URL with the desktop's handler; tests install a recorder (null restores it).
void OpenWithDesktop(const QUrl& url);
using DesktopOpener = std::function<void(const QUrl& url)>;
void SetDesktopOpener(DesktopOpener opener);

// The publisher's proposed output: beside the document ("SaveAsOpenFolder") or in the last export
// folder, with the file name's extension replaced by "pdf" (".pdf" appended when it has none).
// When that is a file being read (the PDF drawing itself), the first free name with "_1",
// "_2" ... before ".pdf".
QString ProposedPdfPath(const QString& documentPath, int saveAsOpenFolder, const QString& lastExportPath);

} // namespace qx::docview
