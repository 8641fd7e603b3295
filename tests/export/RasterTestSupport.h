// A raster device page to draw on directly, for the raster device and writer tests.
#pragma once

#include "app/Settings.h"
#include "export/raster/RasterExport.h"

#include <QImage>

namespace qx::test {

class TestPage : public CRasterExport {
public:
    // Made with the program's settings, as a conversion makes its device.
    TestPage() : CRasterExport(qx::exporter::ExporterSettings::FromSettings(theSettings)) {}
    HRESULT Make(int width, int height, int bits, bool blackWhite = false)
    {
        return CreatePageRaster(0, 0, width, height, {bits, bits, blackWhite, false});
    }
    QImage Picture() const { return PageDib().ToQImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace qx::test
