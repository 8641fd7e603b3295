// The records a caller hands the page renderer: the render options and the pen-table entries.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

// One entry of a pen table. Stored packed in 20 bytes; pen-table files are read and written field
// by field at these offsets.
#pragma pack(push, 4)
struct PENTABLEENTRY {
    std::int32_t number = 0;
    // -1 keeps the drawing's line type; 1-4 choose a pen-table line style; other values draw solid.
    std::int32_t style = -1;
    // Inches; 0 or less keeps the drawing's width.
    double width = 0.01;
    // 0xFFFFFFFF keeps the drawing's colour.
    std::uint32_t color = 0xFFFFFFFFu;
};
#pragma pack(pop)
static_assert(sizeof(PENTABLEENTRY) == 20);
static_assert(offsetof(PENTABLEENTRY, width) == 8 && offsetof(PENTABLEENTRY, color) == 16);

constexpr int kPenTableEntries = 256;

struct RENDEROPTIONS {
    double scale = 0;         // device units per plotter unit
    std::int32_t offsetX = 0; // added to every transformed point
    std::int32_t offsetY = 0;
    double rotation = 0;            // degrees
    const RECT* clipRect = nullptr; // visible device rectangle, edges included
    std::int32_t printQuality = 0;
    std::int32_t showFills = 0;
    std::int32_t mirrorLeftRight = 0;
    std::int32_t mirrorTopBottom = 0;
    std::int32_t singleColour = 0;
    std::int32_t monochrome = 0;
    std::int32_t grayscale = 0;
    const PENTABLEENTRY* penTable = nullptr;  // 256 entries, or null
    const std::int32_t* penVisible = nullptr; // 256 flags, or null
    COLORREF background = 0;                  // 0 leaves the device's background colour alone
    COLORREF monoColour = 0;                  // 0xFFFFFFFF: none (black)
    std::int32_t page = 0;
    std::int32_t arcResolution = 0;
    std::int32_t textPenTable = 0;
    // The user's drawing switches, filled with the two above by GetRenderOptions so that the
    // renderer reads no setting of its own. The defaults are the settings' own.
    std::int32_t antiAlias = 1;          // pictures shown smaller are shrunk by area averaging
    std::int32_t transparentRaster = 0;  // the white of pictures lets what lies beneath show
    std::int32_t scalePenTable = 1;      // pen-table widths follow the zoom
    std::int32_t windowsLineStyles = 0;  // the device's own dash styles instead of the drawing's
    std::int32_t lineAttributes = 1;     // the drawing's caps and joins
    std::int32_t userLineTypes = 1;      // the drawing's own line types
    std::int32_t geometricPrintPens = 1; // print-quality strokes use geometric pens
};

class CSettings;

namespace qx::model {
// Fills the arc resolution, the text-pen-table flag and the drawing switches from the settings,
// as every fill of the record does so a changed setting takes effect at the next redraw.
void GetRenderOptions(const CSettings& settings, RENDEROPTIONS& options);
} // namespace qx::model
