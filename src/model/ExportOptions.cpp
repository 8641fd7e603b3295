/*
 * Copies the user's conversion switches and thumbnail choices into an export request, leaving the
 * page, placement and pen fields as the caller set them.
 */
#include "model/ExportOptions.h"

#include "app/Settings.h"
#include "model/ThumbnailSettings.h"

namespace qx::model {

void GetExportSwitches(const CSettings& settings, EXPORTOPTIONS& options)
{
    options.scalingType = settings.ScalingType;
    options.useFilePaperSize = settings.UseFilePaperSize;
    options.lineWidthIncrease = settings.LineWidthIncrease;
    options.scalePenTable = settings.ScalePenTable;
    options.lineAttributes = settings.UseLA;
    options.userLineTypes = settings.UseUL;
    options.conversionLog = settings.ConversionLogEnabled;
    options.logInches = settings.LogUnits != 0;
    options.sharedLog = settings.ConversionLog;
    const THUMBNAILSETTINGS& thumbs = PageThumbnails();
    options.thumbnailSize = thumbs.enabled ? thumbs.size : 0;
    GetRenderOptions(settings, options.thumbnailRender);
    // Set after GetRenderOptions, so the monochrome setting holds whatever that call stored.
    options.thumbnailRender.monochrome = settings.Monochrome;
}

} // namespace qx::model
