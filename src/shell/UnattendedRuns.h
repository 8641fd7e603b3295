// The command-line modes that run without a person and the switches applied once the main
// window shows. Start-up calls them at fixed points of its sequence.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <vector>

class CQuorvexApp;
class CQXCommandLineInfo;

namespace qx::app {

// The unattended modes (-analyze, -logonly, -pi, -c/-ci, -cm/-cmi), tested in this order after
// the main frame exists and the settings are read. TRUE when one ran: start-up then ends the
// run. FALSE lets the interactive start go on (also when -pi's configuration cannot be read).
BOOL RunUnattendedModes(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// The after-start switches (-t, -f, -dw, -rw, -ro, -lxml, -ml, -nosave, -noedit, -compare),
// applied once the main window is shown.
void ApplyAfterStartSwitches(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// The shell's print and print-to commands (-p, -pt): open the file and print it without a
// dialog. FALSE when nothing was printed.
BOOL PrintFromCommandLine(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// The lines of a list file (file lists, markup lists, merge lists): trailing white space cut,
// empty lines and lines that begin with white space left out. FALSE when the file is not a
// readable regular file.
BOOL ReadListFile(const QString& path, std::vector<QString>& lines);

// A markup list: the markup files in order (the first replaces the document's markup, the others
// are added to it) and the restrictions its switch lines ("-nosave", "-noedit") ask for.
struct MARKUPLIST {
    std::vector<QString> files;
    BOOL noSave = FALSE;
    BOOL noEdit = FALSE;
};
MARKUPLIST ParseMarkupList(const std::vector<QString>& lines);

// Order of merged files: whole paths compared with the letters A to Z counting as a to z.
int CompareFilePaths(const QString& a, const QString& b);

} // namespace qx::app
