/*
 * Gathers the settings a load depends on into one value, converting the default paper to
 * millimetres and taking the memory and work limits from their own functions.
 */
#include "model/LoadOptions.h"

#include "app/Settings.h"
#include "model/MemoryBudget.h"
#include "model/WorkLimit.h"

namespace qx::model {

LoadOptions LoadOptions::FromSettings(const CSettings& settings)
{
    LoadOptions o;
    o.strictTypeDetection = settings.StrictTypeDetection;
    o.arcResolution = settings.ArcResolution;
    o.showFilePaperSize = settings.ShowFilePaperSize;
    o.allowClipping = settings.AllowClipping;
    o.loadRtlImages = settings.LoadRTLImages;
    o.fixedSpaceFont = settings.FixedSpaceDefaultFont;
    o.useDefaultPaper = settings.UseDefaultPaper;
    // Runs whether or not useDefaultPaper is set, so both sizes are filled in either way.
    HpglDefaultPaperMm(settings, o.defaultPaperWidthMm, o.defaultPaperHeightMm);
    o.hpglDefaultPenWidth = settings.HpglDefaultPenWidth;
    o.tiffNote = settings.GetTranslatedString(5, 0);
    o.exifNote = settings.GetTranslatedString(5, 1);
    o.documentBudget = DocumentBudget(settings);
    o.workPerInputByte = WorkPerInputByte();
    return o;
}

void HpglDefaultPaperMm(const CSettings& settings, double& width, double& height)
{
    // This size stands when the table lookup below fails.
    width = 297.0;
    height = 210.0;
    if (settings.DefaultPaper > 0) {
        PAPERINFO paper;
        if (CSettings::GetPaperSize(settings.DefaultPaper - 1, paper)) {
            // A nonzero unit marks a size in inches.
            const double toMm = paper.unit != 0 ? 25.4 : 1.0;
            width = paper.width * toMm;
            height = paper.height * toMm;
        }
    } else {
        // The custom size is kept in plotter units.
        width = settings.CustomPaperWidth / 1016.0 * 25.4;
        // 1016 units make an inch, so 8400 units give 210 mm.
        height = settings.CustomPaperHeight / 1016.0 * 25.4;
    }
}

} // namespace qx::model
