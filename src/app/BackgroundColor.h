// The background a drawing of a file type is drawn and converted on, by the background choice
// ("BackColorIndex": 0 white, 1 black, 2 the custom colour).
#pragma once

#include "platform/Types.h"

namespace qx::app {

COLORREF BackgroundColorFor(int fileType, int backColorIndex, COLORREF customBackColor);

} // namespace qx::app
