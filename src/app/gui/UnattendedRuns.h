// The command-line modes that run without a person and the switches applied once the main
// window shows. Start-up calls them at fixed points of its sequence.
#pragma once

#include "platform/Types.h"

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

} // namespace qx::app
