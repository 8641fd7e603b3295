// The program's small images: the 16-pixel image of a command, and one image of a numbered image
// strip (toolbox pages, ribbon panels).
#pragma once

#include <QIcon>

namespace qx::frame {

// The image of a command; a null icon when the command has none.
QIcon CommandIcon(unsigned commandId);
// Image `index` of strip `stripId`; a null icon when the strip or the index is unknown.
QIcon StripIcon(int stripId, int index);

} // namespace qx::frame
