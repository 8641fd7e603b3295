/*
 * Moves the export options between a CSettings and four option pages that a sheet shows. The
 * values sit in the pages' members while the sheet is open, so loading must come before the sheet
 * runs and storing after the pages have read their controls. Each value copied back goes to the
 * setting it was loaded from, so a new option needs a line in both directions.
 */
#include "frame/options/ExportOptionPages.h"

#include "app/Settings.h"
#include "frame/options/ConvertAdvanced.h"
#include "frame/options/ExportSettings.h"
#include "frame/options/FormatsSettings.h"
#include "frame/options/PageSecurity.h"

namespace qx::options {

EXPORTPAGES NewExportPages()
{
    // The braces fill EXPORTPAGES in the order its members are declared: general, formats,
    // advanced, security.
    return {new CExportSettings, new CFormatsSettings, new CConvertAdvanced, new CPageSecurity};
}

void LoadExportPages(const EXPORTPAGES& pages, const CSettings& s, BOOL enableRasterOptions)
{
    // Meant for newly made pages: the multi-page setters ignore a FALSE flag, so the "neither"
    // mode comes from the page's initial value of 2.
    CExportSettings& g = *pages.general;
    g.SetScalingType(s.ScalingType);
    g.SetUserSize(s.UserWidth, s.UserHeight);
    g.SetPaperIndex(s.PaperIndex);
    g.SetScale(s.ExportScale);
    g.SetBitsPerPixel(s.RasterBitsPerPixel);
    g.SetRasterDpi(s.RasterDpi);
    // Both set means multiple files: the second call wins.
    g.SetMultiPage(s.MultiPage);
    g.SetMultiFile(s.MultiFile);
    g.SetUseFilePaperSize(s.UseFilePaperSize);
    g.SetLineWidthIncrease(s.LineWidthIncrease);
    g.SetInvertRaster(s.InvertRaster);
    g.SetRasterOptionsEnabled(enableRasterOptions);

    CFormatsSettings& f = *pages.formats;
    f.SetTiffColorCompression(s.TiffColorCompression);
    f.SetTiffMonoCompression(s.TiffMonoCompression);
    f.SetJpegQuality(s.JpegQuality);
    f.SetJpeg2000Level(s.Jpeg2000Level);
    f.SetIntelTiff(s.IntelTiff);
    f.SetPdfStandard(s.PdfStandard);

    CPageSecurity& p = *pages.security;
    p.m_bAllowPrinting = s.AllowPrinting;
    p.m_bAllowModifications = s.AllowModifications;
    p.m_bAllowCopying = s.AllowCopying;
    p.m_szPassword = s.SavePassword;

    ToConvertAdvancedPage(s, pages.advanced);
}

void StoreExportPages(const EXPORTPAGES& pages, CSettings& s)
{
    const CExportSettings& g = *pages.general;
    s.ScalingType = g.GetScalingType();
    // The size is in inches here, as it was when loaded; the page undoes its own metric display in
    // OnOK.
    g.GetUserSize(s.UserWidth, s.UserHeight);
    s.PaperIndex = g.GetPaperIndex();
    s.ExportScale = g.GetScale();
    s.RasterBitsPerPixel = g.GetBitsPerPixel();
    s.RasterDpi = g.GetRasterDpi();
    // One mode gives both flags, so at most one comes back set: a load with both TRUE ends as
    // MultiPage FALSE and MultiFile TRUE.
    s.MultiPage = g.IsMultiPage();
    s.MultiFile = g.IsMultiFile();
    s.UseFilePaperSize = g.GetUseFilePaperSize();
    s.LineWidthIncrease = g.GetLineWidthIncrease();
    s.InvertRaster = g.GetInvertRaster();

    const CFormatsSettings& f = *pages.formats;
    s.TiffColorCompression = f.GetTiffColorCompression();
    s.TiffMonoCompression = f.GetTiffMonoCompression();
    s.JpegQuality = f.GetJpegQuality();
    s.Jpeg2000Level = f.GetJpeg2000Level();
    s.IntelTiff = f.GetIntelTiff();
    s.PdfStandard = f.GetPdfStandard();

    const CPageSecurity& p = *pages.security;
    s.AllowPrinting = p.m_bAllowPrinting;
    s.AllowModifications = p.m_bAllowModifications;
    s.AllowCopying = p.m_bAllowCopying;
    s.SavePassword = p.m_szPassword;

    FromConvertAdvancedPage(s, pages.advanced);
}

} // namespace qx::options
