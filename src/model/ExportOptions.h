// The request of an export replay: which page, how it is placed on the device, and how pens and
// colours are changed on the way.
#pragma once

#include "model/RenderOptions.h"

#include <cstdint>
#include <cstdio>

class CConversionLog;
class CPageMarkup;
class CSettings;

struct EXPORTOPTIONS {
    // 0-based page; -1 replays every page from page 0 on into one multi-page file.
    std::int32_t page = 0;
    // User scale on top of the unit conversion.
    double scale = 1.0;
    // Degrees, counter-clockwise.
    double rotation = 0.0;
    // 256 entries overriding the drawing's pen attributes, or null.
    const PENTABLEENTRY* penTable = nullptr;
    // 256 flags; 0 hides every primitive of that pen. Null: all pens visible.
    const std::int32_t* penVisible = nullptr;
    std::int32_t mirrorLeftRight = 0;
    std::int32_t mirrorTopBottom = 0;
    // Single page on a multi-page device: NewPage after the page (0 when overlays follow).
    std::int32_t newPageAtEnd = 1;
    // The page is already set up (an overlay drawn into it): no placement, no SetPageExtent.
    std::int32_t keepPageExtent = 0;
    std::int32_t monochrome = 0;
    std::int32_t grayscale = 0;
    // The pen table also governs the strokes of text groups.
    std::int32_t textPenTable = 0;
    // Added to every output coordinate, device units.
    double offsetX = 0.0;
    double offsetY = 0.0;
    // Markup burnt into each replayed page, or null.
    const CPageMarkup* markup = nullptr;

    // The user's conversion switches, filled once by the caller from the settings
    // (qx::model::GetExportSwitches) so that the replay reads no setting of its own. The defaults
    // are the settings' own.
    // 0: each page gets a device page of its own extent; other: the caller set the extent.
    std::int32_t scalingType = 0;
    // With scalingType other than 0 and every page replayed, the user scale that fits a page of
    // this width and height in inches (turned as it is drawn): each page after the first gets its
    // own scale and extent. Null keeps the first page's for all.
    double (*fitScale)(const void* context, double widthInches, double heightInches) = nullptr;
    const void* fitContext = nullptr;
    // With scalingType 0, a page that names its paper is placed on that paper.
    std::int32_t useFilePaperSize = 0;
    // Percent by which raster devices widen every stroke.
    std::int32_t lineWidthIncrease = 0;
    // Pen-table widths follow the user scale.
    std::int32_t scalePenTable = 1;
    // Line attributes (caps, joins) and user line types of the drawing reach the device.
    std::int32_t lineAttributes = 1;
    std::int32_t userLineTypes = 1;
    // A conversion log "<output>.log" is written beside the output, its lengths in inches
    // (logInches) or millimetres...
    std::int32_t conversionLog = 0;
    std::int32_t logInches = 0;
    // ... unless the conversion command keeps one log of its own, open here: notes go there.
    std::FILE* sharedLog = nullptr;
    // A log the caller names itself, once the output it describes has its name (or drops): the
    // replay writes the page's log into it as into its own, begun anew, and leaves it unnamed.
    CConversionLog* heldLog = nullptr;
    // Pixels on the longer side of the page thumbnails devices may ask for; 0 makes none.
    std::int32_t thumbnailSize = 320;
    // How the thumbnails are drawn: the drawing switches and monochrome.
    RENDEROPTIONS thumbnailRender;
};

namespace qx::model {
// Fills the conversion switches of `options` from the settings.
void GetExportSwitches(const CSettings& settings, EXPORTOPTIONS& options);
} // namespace qx::model
