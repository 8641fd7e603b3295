/*
 * Copies the user's export switches out of the application settings into a plain struct, a
 * snapshot that later changes to those settings do not reach.
 */
#include "export/ExporterSettings.h"

#include "app/Settings.h"
#include "model/MemoryBudget.h"

namespace qx::exporter {

ExporterSettings ExporterSettings::FromSettings(const CSettings& settings)
{
    // Starts from the defaults in the header, so a field added there but not assigned below keeps
    // its default whatever the user chose.
    ExporterSettings s;
    s.metric = settings.Metric;
    s.acadR12 = settings.AcadR12;
    s.acadIgnoreWhite = settings.AcadIgnoreWhite;
    s.dxfMText = settings.DxfMText;
    s.hpglEncoded = settings.HpglEncoded;
    s.rasterDpi = settings.RasterDpi;
    s.rasterBitsPerPixel = settings.RasterBitsPerPixel;
    s.transparentRasterExport = settings.TransparentRasterExport;
    s.invertRaster = settings.InvertRaster;
    s.tiffMonoCompression = settings.TiffMonoCompression;
    s.tiffColorCompression = settings.TiffColorCompression;
    s.intelTiff = settings.IntelTiff;
    s.jpegQuality = settings.JpegQuality;
    s.jpeg2000Level = settings.Jpeg2000Level;
    s.svgCompression = settings.SvgCompression;
    s.dwfCompression = settings.DwfCompression;
    s.pdfG4Enable = settings.PdfG4Enable;
    s.pdfCompression = settings.PdfCompression;
    s.pdfTransparency = settings.PdfTransparency;
    s.pdfStandard = settings.PdfStandard;
    s.pdfEncrypterPath = settings.PdfEncrypterPath;
    // Worked out from the settings by the document memory rule rather than copied from one switch.
    s.pageMemoryBudget = qx::model::DocumentBudget(settings);
    return s;
}

} // namespace qx::exporter
