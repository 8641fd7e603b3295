// What the ribbon holds, as data: the application menu, the tab-row buttons, the categories with
// their panels and elements, the hidden elements, the quick access toolbar and the drop-down menus
// of ribbon and toolbar buttons. The ribbon and the classic toolbars read these tables; nothing
// else keeps a copy.
#pragma once

#include <cstdint>
#include <span>

namespace qx::frame::ribbon {

enum class Kind : std::uint8_t {
    Button,     // runs its command
    Split,      // runs its command; its arrow opens its menu
    MenuButton, // only opens its menu
    Label,      // a heading inside a drop-down
    Separator,
    Combo,
    Color,
    Gallery,
};

// An interface text (group, number); group -1 is no text.
struct Text {
    int group = -1;
    int number = 0;
};

// A menu entry; id 0 is a separator.
struct MenuEntry {
    unsigned id;
    const char* text;
};

struct Menu {
    int id;
    std::span<const MenuEntry> entries;
};

// The menus of ribbon and toolbar buttons; null for an unknown number.
const Menu* FindMenu(int id);

// An element of a panel. `group` 1 or 2 puts it in that row of small buttons of its panel.
struct Element {
    int panel; // the panel's label number in its category's text group
    Kind kind;
    int group;
    unsigned id;
    Text label;
    int small; // image indices into the category's strips, -1 none
    int large;
    int menu; // the attached menu's number, 0 none
};

// An element shown in no panel: found by its command, never shown.
struct HiddenElement {
    unsigned id;
    int small;
};

struct Category {
    Text label;
    int smallStrip;
    int smallCount;
    int largeStrip;
    int largeCount;
    std::span<const Element> elements;
    std::span<const HiddenElement> hidden;
};

// An entry of the application menu; `item` entries belong to the drop-down of the split or menu
// button before them.
struct AppMenuEntry {
    Kind kind;
    bool item;
    unsigned id;
    Text label;
    int small;
    int large;
};

struct TabRowButton {
    unsigned id;
    char keyTip;
    int icon;     // into the panel strip
    int textBase; // tooltip (0, base + 100) and description (0, base + 200); -1 none
    int menu;
};

struct BottomButton {
    unsigned id;
    Text label;
    int small;
};

inline constexpr int kPanelStrip = 317;
inline constexpr int kPanelStripCount = 17;
inline constexpr int kPanelIcon = 9;
inline constexpr int kApplicationImage = 318;

// The application menu's own image strips.
inline constexpr Category kApplicationCategory{{50, 0}, 319, 15, 320, 24, {}, {}};

std::span<const AppMenuEntry> ApplicationMenu();
std::span<const BottomButton> ApplicationMenuBottom();
inline constexpr Text kRecentFilesLabel{50, 24};
std::span<const TabRowButton> TabRowButtons();
std::span<const Category> Categories();
std::span<const unsigned> QuickAccessCommands();

// The gallery's row labels, one per line width from 0.25 mm to 2 mm.
std::span<const char* const> LineWidthLabels();

// The classic Markup toolbar: the line-width drop-down button and the tools beside it.
std::span<const unsigned> MarkupToolbarTools();
inline constexpr int kLineWidthMenu = 193;

} // namespace qx::frame::ribbon
