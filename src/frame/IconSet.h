// The pictures of the commands and of the ribbon's image strips.
#pragma once

#include <QIcon>

namespace qx::frame {

// The picture of a command; a null icon when the command has none.
QIcon CommandIcon(unsigned commandId);
// Picture `index` of one of the ribbon's image strips; a null icon when there is none.
QIcon StripIcon(int stripId, int index);

} // namespace qx::frame
