// The command-line modes that print without a person and the switches applied once the main
// window shows. Start-up calls them at fixed points of its sequence.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <vector>

class CQuorvexApp;
class CQXCommandLineInfo;

namespace qx::app {

// Printing with a plot configuration (-pi), run after the main frame exists and the settings are
// read. TRUE when it ran: start-up then ends the run. FALSE lets the start go on. The conversions
// and reports never get here: they run before any window exists.
BOOL RunUnattendedModes(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// The after-start switches (-t, -f, -dw, -rw, -ro, -lxml, -ml, -nosave, -noedit, -compare),
// applied once the main window is shown.
void ApplyAfterStartSwitches(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// The shell's print and print-to commands (-p, -pt): open the file and print it without a
// dialog. FALSE when nothing was printed.
BOOL PrintFromCommandLine(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo);

// A markup list: the markup files in order (the first replaces the document's markup, the others
// are added to it) and the restrictions its switch lines ("-nosave", "-noedit") ask for.
struct MARKUPLIST {
    std::vector<QString> files;
    BOOL noSave = FALSE;
    BOOL noEdit = FALSE;
};
MARKUPLIST ParseMarkupList(const std::vector<QString>& lines);

} // namespace qx::app
