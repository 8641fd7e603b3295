/*
 * Copies the settings into a request and derives from it what a conversion needs: the import
 * switches for the model, the background, the start rotation and the scale. RequestFromSettings
 * comes first, and the other functions read the request, so a field the caller changes in between
 * takes effect. Scaling works in inches throughout, and the engine may ask for it again for each
 * page with that page's own size.
 */
#include "convert/ConversionRequest.h"

#include "app/BackgroundColor.h"
#include "app/Settings.h"
#include "model/Zuvezed.h"

#include <algorithm>
#include <utility>

namespace qx::convert {

namespace {

constexpr double kMmPerInch = 25.4;

} // namespace

// Pens, rotation, mirror, flip, the interactive flag and the callbacks keep their defaults here,
// so a caller that needs them sets them on the returned request.
CONVERSIONREQUEST RequestFromSettings(const CSettings& settings, const QString& path, int format)
{
    CONVERSIONREQUEST r;
    r.path = path;
    r.format = format;
    r.exporter = qx::exporter::ExporterSettings::FromSettings(settings);
    qx::model::GetExportSwitches(settings, r.replay);
    // These three are assigned after GetExportSwitches has been given the replay options, so the
    // values here are the ones that stand.
    r.replay.monochrome = settings.Monochrome;
    r.replay.grayscale = settings.Grayscale;
    r.replay.textPenTable = settings.TextPenTable;

    r.includeMarkup = settings.IncludeMarkup;
    r.adjustColor = settings.AdjustColor;
    r.arcResolution = settings.ArcResolution;
    r.useWindowsLineStyles = settings.UseWindowsLineStyles;
    r.useActiveBackColor = settings.UseActiveBackColor;
    r.backColorIndex = settings.BackColorIndex;
    r.customBackColor = settings.CustomBackColor;
    r.password = settings.SavePassword;
    r.allowPrinting = settings.AllowPrinting;
    r.allowCopying = settings.AllowCopying;
    r.allowModifications = settings.AllowModifications;

    r.multiPage = settings.MultiPage;
    r.multiFile = settings.MultiFile;
    r.includeAllPages = settings.IncludeAllPages;
    r.pdfLargeFormat = settings.PdfLargeFormat;

    r.exportScale = settings.ExportScale;
    r.paperIndex = settings.PaperIndex;
    r.convertPaperName = settings.ConvertPaperName;
    r.convertLandscape = settings.ConvertLandscape;
    r.userWidth = settings.UserWidth;
    r.userHeight = settings.UserHeight;
    r.initRotated = settings.InitRotated;
    r.initRotation = settings.InitRotation;
    r.useRotateInstruction = settings.UseRotateInstruction;

    r.load = qx::model::LoadOptions::FromSettings(settings);
    r.pdfImportDpi = settings.PdfImportDpi;
    r.pdfImportBpp = settings.PdfImportBpp;
    r.psImportDpi = settings.PsImportDpi;
    r.psImportBpp = settings.PsImportBpp;
    r.psDisablePageCropping = settings.PsDisablePageCropping;
    r.dxfImportUnits = settings.DxfImportUnits;
    r.dxfFontFolder = settings.DxfFontFolder;
    r.userName = settings.UserName;
    r.programFolder = settings.ProgramFolder;
    return r;
}

void ApplyImportSwitches(CZuvezed& model, const CONVERSIONREQUEST& request)
{
    model.SetPdfRasterOptions(request.pdfImportDpi, request.pdfImportBpp);
    model.SetPsRasterOptions(request.psImportDpi, request.psImportBpp, request.psDisablePageCropping);
    model.SetDxfOptions(request.dxfImportUnits, request.dxfFontFolder);
}

COLORREF RequestBackground(const CONVERSIONREQUEST& request, int fileType)
{
    // As an unsigned value -1 is 0xFFFFFFFF, which lies outside the 24-bit colours and so differs
    // from white, 0xFFFFFF.
    if (!request.useActiveBackColor)
        return static_cast<COLORREF>(-1);
    return qx::app::BackgroundColorFor(fileType, request.backColorIndex, request.customBackColor);
}

double ConversionStartRotation(const CONVERSIONREQUEST& request, double fileRotation)
{
    // The sum is not reduced to one turn: a start rotation of 270 and a file rotation of 180 give
    // 450.
    double rotation = request.initRotated ? request.initRotation : 0.0;
    if (request.useRotateInstruction)
        rotation += fileRotation;
    return rotation;
}

double ConversionScale(const CONVERSIONREQUEST& request, double width, double height)
{
    // The smaller ratio keeps both sides inside the paper: 34 by 22 on 11 by 8.5 gives min(0.324,
    // 0.386) = 0.324. A small drawing is enlarged the same way.
    auto fit = [&](double paperWidth, double paperHeight) {
        // An empty drawing has nothing to fit: it keeps its size.
        if (width <= 0.0 || height <= 0.0)
            return 1.0;
        return std::min(paperWidth / width, paperHeight / height);
    };
    switch (request.replay.scalingType) {
    case 0:
        return request.exportScale;
    case 1: {
        PAPERINFO paper;
        // A paper name takes precedence over the index. An unknown paper gives scale 1.0, not the
        // export scale.
        const BOOL found = request.convertPaperName.isEmpty()
                               ? CSettings::GetPaperSize(request.paperIndex, paper)
                               : CSettings::FindPaperSizeW(request.convertPaperName, paper);
        if (!found)
            return 1.0;
        double pw = paper.width, ph = paper.height;
        if (request.convertLandscape)
            std::swap(pw, ph);
        // Unit 0 is millimetres, so 297 by 210 becomes about 11.69 by 8.27 inches; other units are
        // taken as inches already.
        if (paper.unit == 0) {
            pw /= kMmPerInch;
            ph /= kMmPerInch;
        }
        return fit(pw, ph);
    }
    case 2:
        return fit(request.userWidth, request.userHeight);
    default:
        return 1.0;
    }
}

} // namespace qx::convert
