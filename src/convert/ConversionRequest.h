// One conversion request: every switch the conversion engine reads, so that the engine itself
// reads no setting. A caller fills it once from the settings (RequestFromSettings) and changes
// the fields its own run differs in: the e-mail commands their scale, the PDF wizard its
// password, a screenshot its resolution. Nothing it changes outlives the request.
#pragma once

#include "export/ExporterSettings.h"
#include "model/ExportOptions.h"
#include "model/LoadOptions.h"
#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>
#include <functional>

class CSettings;
class CZuvezed;

namespace qx::convert {

struct CONVERSIONREQUEST {
    // ---- the one run ------------------------------------------------------------------------
    QString path;
    int format = 0;
    // 256 entries, or null.
    const PENTABLEENTRY* penTable = nullptr;
    // 256 flags indexed by pen number (0 hides the pen), or null.
    const std::int32_t* penVisible = nullptr;
    double rotation = 0.0;
    int mirror = 0;
    int flip = 0;
    // Save As: asks the large-page questions, reports files it cannot create, draws the overlays
    // and renders blended bitmaps for one-bit output in grey first. Otherwise nothing is asked,
    // pages whose file cannot be begun are skipped, and a large PDF gets a user unit only where
    // pdfLargeFormat allows it.
    bool interactive = false;

    // ---- the writers and the replay ----------------------------------------------------------
    qx::exporter::ExporterSettings exporter;
    // The replay's switches (scaling type, line attributes, conversion log, thumbnails,
    // monochrome, greyscale, text pen table); page, scale, rotation and pens are set per page.
    EXPORTOPTIONS replay;

    // ---- the output device -------------------------------------------------------------------
    int includeMarkup = 1;
    int adjustColor = 0;
    int arcResolution = 60;
    int useWindowsLineStyles = 0;
    // The background of vector drawings: off, or the settings' background choice.
    int useActiveBackColor = 0;
    int backColorIndex = 0;
    COLORREF customBackColor = 0xFFFFFF;
    // PDF protection: an empty password protects nothing.
    QString password;
    int allowPrinting = 1;
    int allowCopying = 1;
    int allowModifications = 1;

    // ---- pages and files ---------------------------------------------------------------------
    // Every page into one file where the format allows it; every page a file of its own.
    int multiPage = 1;
    int multiFile = 0;
    // Merging: every page of each input, or the first page of each.
    int includeAllPages = 1;
    // A PDF page past what viewers draw gets a user unit instead of a question.
    int pdfLargeFormat = 1;

    // ---- scale and rotation ------------------------------------------------------------------
    double exportScale = 1.0;
    int paperIndex = 0;
    QString convertPaperName;
    int convertLandscape = 0;
    double userWidth = 8.5;
    double userHeight = 11.0;
    int initRotated = 0;
    int initRotation = 0;
    int useRotateInstruction = 0;

    // ---- reading inputs (merging, the command line) -------------------------------------------
    qx::model::LoadOptions load;
    int pdfImportDpi = 300;
    int pdfImportBpp = 24;
    int psImportDpi = 300;
    int psImportBpp = 24;
    int psDisablePageCropping = 1;
    int dxfImportUnits = 1;
    QString dxfFontFolder;
    // The author of markup made while reading.
    QString userName;
    // Where a missing merge input is looked for.
    QString programFolder;

    // ---- what the caller hears ----------------------------------------------------------------
    // A short status text ("Loading File...", "Converting File...").
    std::function<void(const QString& text)> status;
    // true when a conversion starts showing progress, false when it ends; the percentages go to
    // the platform's progress sink.
    std::function<void(bool running)> converting;
    // The user answered Yes to large format support: the caller keeps that choice.
    std::function<void()> largeFormatAccepted;
};

// The request of the settings as they stand, for a conversion to `format` into `path`.
CONVERSIONREQUEST RequestFromSettings(const CSettings& settings, const QString& path = QString(),
                                      int format = 0);

// Gives a display list the request's switches for reading PDF, PostScript and DXF inputs.
void ApplyImportSwitches(CZuvezed& model, const CONVERSIONREQUEST& request);

// The background a drawing of the file type is converted on, or -1 for none of the request's own.
COLORREF RequestBackground(const CONVERSIONREQUEST& request, int fileType);

// The turn every conversion gives a drawing before any of its own: the start rotation while the
// request turns every drawing, plus the file's own rotation while its instruction is followed.
double ConversionStartRotation(const CONVERSIONREQUEST& request, double fileRotation);

// The scale of the drawing on the output by the request's scaling type: the user scale, fit to
// the export paper or fit to the user size. width and height are the drawing's size in inches
// (after rotation).
double ConversionScale(const CONVERSIONREQUEST& request, double width, double height);

} // namespace qx::convert
