// How many page thumbnails the Pages pane has drawn in this process: a run without a window draws
// none, and tests read it to see that.
#pragma once

namespace qx::frame {

int ThumbnailsRendered();

} // namespace qx::frame
