// The program's icons: one per command, and the image strips of the ribbon (one picture per index).
#pragma once

#include <QIcon>

namespace qx::frame {

// The icon of a command; a null icon when the command has none.
QIcon CommandIcon(unsigned commandId);
// Picture `index` of image strip `stripId`; a null icon for an index outside the strip.
QIcon StripIcon(int stripId, int index);

} // namespace qx::frame
