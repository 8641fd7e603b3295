// Pictures of hundreds of megabytes (a raster page at print resolution) in memory of their own,
// asked of the system in huge pages where it gives them on request: the system then clears and
// maps a page of 2 MB at a time instead of 4 KB, and drawing down the rows of such a picture,
// whose rows lie tens of kilobytes apart, does not miss the processor's address cache on
// every row.
#pragma once

#include <QImage>

namespace qx {

// A new picture of that size and format, its pixels not yet set (as QImage's own constructor
// leaves them); null when memory runs out. Small pictures are made as QImage makes them.
QImage NewLargeImage(int width, int height, QImage::Format format);

} // namespace qx
