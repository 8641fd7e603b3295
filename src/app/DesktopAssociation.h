// The desktop's side of a file association: a desktop entry that opens files with the program
// and a shared-mime-info package per extension, under $XDG_DATA_HOME.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace qx::app {

// $XDG_DATA_HOME, or ~/.local/share.
QString XdgDataHome();

// Writes mime/packages/quorvex-<ext>.xml (a glob "*.<ext>") and applications/quorvex.desktop
// naming every extension registered so far, then lets the desktop's caches know when their tools
// are installed. FALSE for an extension that is not a plain word or when a file cannot be written.
BOOL RegisterDesktopAssociation(const QString& extension, const QString& programPath);

} // namespace qx::app
