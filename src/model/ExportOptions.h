// The request of an export replay: which page, how it is placed on the device, and how pens and
// colours are changed on the way.
#pragma once

#include "model/RenderOptions.h"

#include <cstdint>

class CPageMarkup;

struct EXPORTOPTIONS
{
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
};
