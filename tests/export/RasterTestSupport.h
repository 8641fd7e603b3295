// A raster device page to draw on directly, for the raster device and writer tests.
#pragma once

#include "export/raster/RasterExport.h"

#include <QImage>

namespace qx::test {

class TestPage : public CRasterExport {
public:
    HRESULT Make(int width, int height, int bits, bool blackWhite = false)
    {
        return CreatePageRaster(0, 0, width, height, {bits, bits, blackWhite, false});
    }
    QImage Picture() const { return PageDib().ToQImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace qx::test
