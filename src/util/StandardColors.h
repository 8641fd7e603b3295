// The program's 40 named colours, offered by every colour button (pen tables, layers, watermark,
// header and footer) in this order, 8 to a row.
#pragma once

#include "platform/Types.h"

#include <array>

namespace qx {

struct STANDARDCOLOR {
    COLORREF color; // 0x00BBGGRR
    const char* name;
};

inline constexpr std::array<STANDARDCOLOR, 40> STANDARDCOLORS = {{
    {0x000000, "Black"},
    {0x002AA5, "Brown"},
    {0x404000, "Dark Olive Green"},
    {0x005500, "Dark Green"},
    {0x5E0000, "Dark Teal"},
    {0x8B0000, "Dark Blue"},
    {0x82004B, "Indigo"},
    {0x282828, "Gray-80%"},
    {0x00008B, "Dark Red"},
    {0x2068FF, "Orange"},
    {0x008B8B, "Dark Yellow"},
    {0x009300, "Green"},
    {0x8E8E38, "Teal"},
    {0xFF0000, "Blue"},
    {0xC07B7B, "Blue-Gray"},
    {0x666666, "Gray-50%"},
    {0x0000FF, "Red"},
    {0x5BADFF, "Light Orange"},
    {0x32CD32, "Lime"},
    {0x71B33C, "Sea Green"},
    {0xCCCC33, "Aqua"},
    {0xC09E7D, "Light Blue"},
    {0x800080, "Violet"},
    {0x7F7F7F, "Gray-40%"},
    {0xCBC0FF, "Pink"},
    {0x00D7FF, "Gold"},
    {0x00FFFF, "Yellow"},
    {0x00FF00, "Bright Green"},
    {0xFFFF00, "Turquoise"},
    {0xFFCC00, "Sky Blue"},
    {0x6680EA, "Plum"},
    {0xC0C0C0, "Gray-25%"},
    {0xE1E4FF, "Rose"},
    {0x99FEFF, "Tan"},
    {0xE0FFFF, "Light Yellow"},
    // The stored name carries a trailing blank; lists that look colours up by name rely on it.
    {0xCCFFCC, "Light Green "},
    {0xFFFFCC, "Light Turquoise"},
    {0xFFCC99, "Pale Blue"},
    {0xFF99CC, "Lavender"},
    {0xFFFFFF, "White"},
}};

} // namespace qx
