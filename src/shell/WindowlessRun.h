// The start of a conversion or report from the command line: it reads the settings a window's
// start would read, runs the conversion engine and ends, without making any window.
#pragma once

#include "convert/UnattendedConversion.h"

#include <QStringList>

class CQXCommandLineInfo;

namespace qx::app {

// Whether these arguments ask for a run that needs no window (-c, -ci, -cm, -cmi, -analyze,
// -logonly; not when they also ask to register an extension or reset the layout, which end the
// run first).
bool IsWindowlessStart(const CQXCommandLineInfo& cmd);

// Whether the run is a conversion of PDF or PostScript pages, which the rasteriser draws on
// pages of tens of megabytes in any order, worth a heap in huge pages: the file named is one by
// its first bytes, or a pattern names such files by their extension. Lists and other drawings
// are not looked into, so that a small run does not pay for starting twice.
bool DrawsPageDescriptions(const CQXCommandLineInfo& cmd);

// Whether the run needs the platform's graphics part (QGuiApplication) rather than the core
// application object alone. Only that part gives the system's fonts, which a conversion draws
// with where it plays a metafile (metafile drawings, pictures in markup); every run that is not
// plainly plots converted on their own takes it. Asked before any application object exists.
// When a pattern's files need no graphics, checked (if given) gets them: the run is to convert
// those and no file that came later, which could need them.
bool NeedsGuiPlatform(const CQXCommandLineInfo& cmd, const QStringList& arguments,
                      qx::convert::PatternFiles* checked = nullptr);

// Reads the stored settings as the main frame would and applies the command line's log and
// multi-file switches. The start-up settings and the drawing scales are read already.
void LoadWindowlessSettings(const CQXCommandLineInfo& cmd);

// The whole run from the arguments (without the program name): the process exit status.
// checked are the pattern's files as NeedsGuiPlatform found them, or null.
int RunWindowless(const QStringList& arguments, const qx::convert::PatternFiles* checked = nullptr);

} // namespace qx::app
