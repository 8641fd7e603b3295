/*
 * Defines constant arrays that refer to one another by number and hands out read-only views of
 * them. A category row points at its element array; an element names its panel and label by text
 * number, its pictures by index into the category's strips, and its menu by a number that FindMenu
 * resolves. The arrays are compile-time constants with static storage, so no setup call is needed
 * and the spans and pointers stay valid until the program ends. Order carries meaning: it decides,
 * for example, which button a drop-down entry belongs to.
 */
#include "frame/RibbonTables.h"

#include <array>

namespace qx::frame::ribbon {

namespace {

// A separator has a null text as well as id 0, so a reader must test the id before making a string
// of the text. The ampersand marks the letter that selects the entry from the keyboard.
constexpr MenuEntry kMenu325[] = {{57650, "&Cascade"},         {57651, "Tile &Horizontally"},
                                  {57652, "Tile &Vertically"}, {57649, "Arrange &Icons"},
                                  {32788, "Close &All"},       {0, nullptr},
                                  {110, "Window Manager..."}};
// Hangs on the split button 32967 in kCategory1, whose own command is repeated as the first entry.
// The three snap commands 32960, 32961 and 32997 get their pictures from kHidden1, since a menu
// entry has no image field.
constexpr MenuEntry kMenu330[] = {{32967, "Measure &Length"},
                                  {32824, "Measure &Polygon Area"},
                                  {33050, "Measure &Rectangle"},
                                  {0, nullptr},
                                  {32960, "Snap to &Center"},
                                  {32961, "Snap to &Endpoint"},
                                  {32997, "Snap to Midpoint"},
                                  {33083, "Enable Snap"},
                                  {0, nullptr},
                                  {33003, "Drawing Scale..."}};
constexpr MenuEntry kMenu331[] = {{32822, "Open From &Internet..."}, {33035, "Reload File"}};
// The part after the tab is shortcut text for display and does not bind the key by itself.
constexpr MenuEntry kMenu332[] = {{33045, "Copy Whole &Drawing to Clipboard"},
                                  {57634, "Select Area and &Copy to Clipboard\tCtrl+C"},
                                  {33037, "Select &Area and Save to File"}};
constexpr MenuEntry kMenu333[] = {{33032, "Grayscale"}, {32825, "&Monochrome"}, {33033, "&Normal"}};
// 33102 and 32923 are also buttons of their own in kCategory2, so a changed command id has to be
// changed in both places.
constexpr MenuEntry kMenu334[] = {{33101, "Save As..."},
                                  {0, nullptr},
                                  {33102, "Export Markup..."},
                                  {0, nullptr},
                                  {32923, "&Import Markup from File..."}};
constexpr MenuEntry kMenu335[] = {{57606, "Printer &Setup..."}};
constexpr MenuEntry kMenu217[] = {
    {32945, "Solid"}, {32946, "Dashed"}, {32947, "Dotted"}, {32948, "Dash-Dot"}, {32949, "Dash-Dot-Dot"}};
constexpr MenuEntry kMenu201[] = {{32910, "&Outlined"},           {32911, "&Solid"},
                                  {32912, "&Horizontal Hatch"},   {32913, "&Vertical Hatch"},
                                  {32914, "&Cross Hatch"},        {32915, "Diagonal Hatch"},
                                  {32916, "Diagonal Cross Hatch"}};
constexpr MenuEntry kMenu204[] = {{32920, "From Clipboard"},
                                  {32921, "From File..."},
                                  {0, nullptr},
                                  {33108, "Insert Symbol from Library..."}};
// The line widths of the classic Markup toolbar; the frame draws each entry as a sample.
constexpr MenuEntry kMenu193[] = {
    {33006, "0.125 mm"}, {33007, "0.25 mm"}, {33008, "0.3 mm"},        {33009, "0.35 mm"}, {33010, "0.5 mm"},
    {33011, "0.6 mm"},   {33012, "0.8 mm"},  {33013, "1.0 mm"},        {33014, "1.2 mm"},  {33015, "1.4 mm"},
    {33016, "2.0 mm"},   {0, nullptr},       {33017, "More widths..."}};

// FindMenu sees just the menus listed here, so a new array needs a row in this table too. The
// numbers are the ones used in the menu fields of the elements and of the tab row, and in
// kLineWidthMenu; they are keys, not positions.
constexpr Menu kMenus[] = {{325, kMenu325}, {330, kMenu330}, {331, kMenu331}, {332, kMenu332},
                           {333, kMenu333}, {334, kMenu334}, {335, kMenu335}, {217, kMenu217},
                           {201, kMenu201}, {204, kMenu204}, {193, kMenu193}};

using K = Kind;

// The second field decides ownership by position. Split 57601 owns the heading and the three
// buttons after it, until split 32780, marked false, ends that drop-down and starts its own.
// Separators follow the same rule: the one before 57607 divides the main menu, the one before
// 33070 lies inside a drop-down. Id 0 occurs on headings, separators and menu buttons alike, so a
// reader must go by the kind.
constexpr AppMenuEntry kApplicationMenu[] = {
    {K::Split, false, 57601, {50, 1}, 1, 1},    {K::Label, true, 0, {50, 8}, -1, -1},
    {K::Button, true, 32822, {50, 3}, 12, 10},  {K::Button, true, 33035, {50, 2}, 13, 9},
    {K::Button, true, 32797, {50, 9}, 14, 11},  {K::Split, false, 32780, {50, 5}, 3, 3},
    {K::Label, true, 0, {50, 31}, -1, -1},      {K::Button, true, 33115, {50, 32}, -1, 23},
    {K::Separator, false, 0, {}, -1, -1},       {K::Split, false, 57607, {50, 6}, 4, 4},
    {K::Label, true, 0, {50, 10}, -1, -1},      {K::Button, true, 57609, {50, 7}, 6, 6},
    {K::Button, true, 57606, {50, 29}, -1, 22}, {K::Button, true, 57605, {50, 11}, 0, 0},
    {K::Button, true, 32826, {50, 12}, -1, 14}, {K::MenuButton, false, 0, {50, 13}, -1, 13},
    {K::Label, true, 0, {50, 14}, -1, -1},      {K::Button, true, 32804, {50, 15}, -1, 15},
    {K::Button, true, 32805, {50, 16}, -1, 16}, {K::Separator, true, 0, {}, -1, -1},
    {K::Button, true, 33070, {50, 28}, -1, 21}, {K::Button, true, 33110, {50, 30}, -1, 12},
    {K::MenuButton, false, 0, {50, 18}, 8, 8},  {K::Label, true, 0, {50, 19}, -1, -1},
    {K::Button, true, 57612, {50, 20}, -1, 8},  {K::Button, true, 33034, {50, 21}, -1, 18},
    {K::Button, true, 33069, {50, 22}, -1, 19}, {K::Button, true, 33065, {50, 23}, -1, 20},
    {K::Button, false, 57602, {50, 4}, 5, 5},
};

constexpr BottomButton kBottom[] = {{32786, {50, 25}, 10}, {57664, {50, 26}, 9}, {57665, {50, 27}, 11}};

// The fourth field is a text base for which 0 is valid, hence -1 for none: 32787 has base 0 and so
// tooltip (0, 100) and description (0, 200), while 57667 with base 3 has (0, 103) and (0, 203).
// The first button has no such texts but attaches menu 325.
constexpr TabRowButton kTabRow[] = {
    {110, 'W', 3, -1, 325}, {32787, 'F', 8, 0, 0}, {57667, 'H', 1, 3, 0}, {57664, 'A', 6, 2, 0}};

constexpr Text kNone{};
// Shorthand for a label in the first category's text group: T51(2) is {51, 2}. The panel numbers
// in kCategory1 count in the same group, so panel 7 is titled by text (51, 7).
constexpr Text T51(int n)
{
    return {51, n};
}
constexpr Text T52(int n)
{
    return {52, n};
}
constexpr Text T53(int n)
{
    return {53, n};
}

// The first row reads: panel titled (51, 1), split button, no shared row, command 57601, label
// (51, 2), no small picture, large picture 9, menu 331. Within a panel the entries of row 1 stand
// together before those of row 2, which CRibbonPanel::Add needs to build just two rows. Elements
// with a large picture have a label here; those with kNone have a small picture or, like the combo
// and the separators, none.
constexpr Element kCategory1[] = {
    {1, K::Split, 0, 57601, T51(2), -1, 9, 331},    {1, K::Button, 0, 32797, kNone, 12, -1, 0},
    {1, K::Button, 0, 32952, kNone, 13, -1, 0},     {1, K::Button, 0, 32951, kNone, 14, -1, 0},
    {1, K::Button, 0, 32780, T51(3), -1, 10, 0},    {1, K::Button, 0, 32956, T51(4), -1, 13, 0},
    {1, K::Button, 0, 33077, kNone, 25, -1, 0},     {1, K::Button, 0, 33113, kNone, 38, -1, 0},
    {1, K::Button, 0, 33076, kNone, 3, -1, 0},      {1, K::Separator, 0, 0, kNone, -1, -1, 0},
    {1, K::Button, 0, 57609, T51(5), 17, 12, 0},    {1, K::Split, 0, 57607, T51(6), 16, 11, 335},
    {1, K::Button, 0, 33039, kNone, 6, -1, 0},      {1, K::Button, 0, 32826, kNone, 7, -1, 0},
    {1, K::Button, 0, 57605, kNone, 15, -1, 0},     {7, K::Button, 0, 32820, T51(8), -1, 7, 0},
    {7, K::Button, 0, 32776, T51(9), 34, 4, 0},     {7, K::Button, 0, 32774, T51(10), 33, 0, 0},
    {7, K::Button, 0, 32773, T51(11), 32, 1, 0},    {7, K::Button, 0, 32785, T51(12), 35, 3, 0},
    {7, K::Button, 0, 32777, T51(13), -1, 5, 0},    {7, K::Button, 0, 33063, T51(14), -1, 6, 0},
    {7, K::Button, 1, 32781, kNone, 10, -1, 0},     {7, K::Button, 1, 32827, kNone, 11, -1, 0},
    {7, K::Button, 1, 32870, kNone, 8, -1, 0},      {7, K::Button, 1, 32869, kNone, 9, -1, 0},
    {7, K::Button, 1, 32779, kNone, 36, -1, 0},     {7, K::Button, 2, 32775, kNone, 21, -1, 0},
    {7, K::Button, 2, 32828, kNone, 20, -1, 0},     {7, K::Button, 2, 32928, kNone, 19, -1, 0},
    {7, K::Button, 2, 33028, kNone, 18, -1, 0},     {7, K::MenuButton, 2, 33105, kNone, 37, -1, 333},
    {15, K::Split, 0, 32967, T51(16), -1, 16, 330}, {15, K::Button, 0, 32824, kNone, 23, -1, 0},
    {15, K::Button, 0, 33050, kNone, 24, -1, 0},    {15, K::Button, 0, 32809, kNone, 22, -1, 0},
    {15, K::Separator, 0, 0, kNone, -1, -1, 0},     {15, K::Button, 0, 32823, T51(17), -1, 14, 0},
    {15, K::Button, 0, 32812, T51(18), -1, 15, 0},  {19, K::Split, 0, 57634, T51(20), 1, 17, 332},
    {19, K::Button, 0, 33037, kNone, 0, -1, 0},     {19, K::Button, 0, 57636, kNone, 2, -1, 0},
    {19, K::Button, 0, 32959, kNone, 4, -1, 0},     {21, K::Combo, 1, 33080, kNone, -1, -1, 0},
    {21, K::Button, 2, 32798, kNone, 29, -1, 0},    {21, K::Button, 2, 32799, kNone, 30, -1, 0},
    {21, K::Button, 2, 33068, kNone, 31, -1, 0},
};
// The indices point into the same small strip as kCategory1, which leaves 26 to 28 unused.
constexpr HiddenElement kHidden1[] = {{32960, 26}, {32961, 27}, {32997, 28}};

// Label numbers do not tell the panel: text 24 labels a button of panel 11, although 22 is the
// title of a later panel. The panel field alone decides where an element goes.
constexpr Element kCategory2[] = {
    {1, K::Split, 0, 32889, T52(2), -1, 6, 334},      {1, K::Button, 0, 32900, T52(3), -1, 7, 0},
    {1, K::Button, 0, 32977, T52(4), -1, 8, 0},       {1, K::Separator, 0, 0, kNone, -1, -1, 0},
    {1, K::Button, 0, 33044, kNone, 26, -1, 0},       {1, K::Button, 0, 32923, kNone, 8, -1, 0},
    {1, K::Button, 0, 33102, kNone, 30, -1, 0},       {5, K::Button, 0, 32884, T52(6), -1, 0, 0},
    {5, K::Button, 1, 57643, kNone, 9, -1, 0},        {5, K::Button, 1, 32909, kNone, 25, -1, 0},
    {5, K::Button, 1, 32917, kNone, 2, -1, 0},        {5, K::Button, 1, 32954, kNone, 0, -1, 0},
    {5, K::Button, 1, 32955, kNone, 1, -1, 0},        {5, K::Button, 1, 33104, kNone, 28, -1, 0},
    {5, K::Button, 1, 57637, kNone, 27, -1, 0},       {5, K::Color, 2, 33098, kNone, 21, -1, 0},
    {5, K::Color, 2, 33099, kNone, 20, -1, 0},        {5, K::Gallery, 2, 32890, T52(7), 22, -1, 0},
    {5, K::MenuButton, 2, 32950, kNone, 23, -1, 217}, {5, K::MenuButton, 2, 32908, kNone, 24, -1, 201},
    {11, K::Button, 0, 32903, T52(12), -1, 2, 0},     {11, K::Button, 0, 32888, T52(13), -1, 3, 0},
    {11, K::Button, 0, 32886, T52(14), -1, 4, 0},     {11, K::Button, 0, 32885, T52(15), -1, 5, 0},
    {11, K::Button, 0, 32904, T52(16), -1, 9, 0},     {11, K::Button, 0, 33087, T52(17), -1, 13, 0},
    {11, K::Button, 0, 32887, T52(18), -1, 11, 0},    {11, K::Button, 0, 32974, T52(24), -1, 16, 0},
    {11, K::Button, 0, 32989, T52(20), -1, 17, 0},    {11, K::MenuButton, 0, 32919, T52(21), -1, 18, 204},
    {11, K::Button, 1, 32902, kNone, 12, -1, 0},      {11, K::Button, 1, 32953, kNone, 13, -1, 0},
    {11, K::Button, 1, 33074, T52(19), 29, -1, 0},    {11, K::Button, 1, 33095, kNone, 17, -1, 0},
    {11, K::Button, 2, 33092, kNone, 15, -1, 0},      {11, K::Button, 2, 33093, kNone, 16, -1, 0},
    {11, K::Button, 2, 33096, kNone, 18, -1, 0},      {11, K::Button, 2, 33097, kNone, 19, -1, 0},
    {22, K::Button, 0, 33088, T52(23), 0, 15, 0},     {22, K::Button, 0, 33089, kNone, 5, -1, 0},
    {22, K::Button, 0, 33090, kNone, 6, -1, 0},       {25, K::Button, 0, 32907, T52(26), 10, 1, 0},
    {25, K::Button, 0, 33052, T52(27), -1, 19, 0},
};

// Picture indices are local to a category: 33115 has large picture 13 here but 23 in the
// application menu, which draws on other strips. The rows with labels from group 50 still take
// their pictures from this category.
constexpr Element kCategory3[] = {
    {1, K::Button, 0, 32804, T53(2), -1, 0, 0},
    {1, K::Button, 0, 32805, T53(3), -1, 1, 0},
    {5, K::Button, 0, 32806, T53(6), -1, 4, 0},
    {5, K::Button, 0, 32803, T53(7), -1, 5, 0},
    {8, K::Button, 0, 33064, T53(9), -1, 6, 0},
    {8, K::Button, 0, 33061, kNone, 1, -1, 0},
    {8, K::Button, 0, 33062, kNone, 0, -1, 0},
    {8, K::Button, 0, 33107, T53(10), -1, 10, 0},
    {8, K::Button, 0, 33114, T53(16), -1, 12, 0},
    {8, K::Separator, 0, 0, kNone, -1, -1, 0},
    {8, K::Button, 0, 33115, T53(17), -1, 13, 0},
    // These two carry the application menu's labels.
    {8, K::Button, 0, 33110, {50, 30}, -1, 11, 0},
    {8, K::Button, 0, 33070, {50, 28}, -1, 9, 0},
    {11, K::Button, 0, 32968, T53(12), -1, 7, 0},
    {11, K::Button, 0, 32969, kNone, 2, -1, 0},
    {11, K::Button, 0, 33085, kNone, 3, -1, 0},
    {13, K::Button, 0, 32786, T53(14), -1, 8, 0},
    {13, K::Button, 0, 32808, T53(15), -1, 3, 0},
};

// Each row gives the name, then strip and picture count for the small and for the large images. An
// index must stay below its count: the first category has 39 small and 18 large pictures, and its
// highest indices are 38 and 17. Adding a picture means raising the count as well.
constexpr Category kCategories[] = {
    {{51, 0}, 322, 39, 321, 18, kCategory1, kHidden1},
    {{52, 0}, 327, 31, 326, 20, kCategory2, {}},
    {{53, 0}, 329, 4, 328, 14, kCategory3, {}},
};

// These are bare command ids. All three also occur in kApplicationMenu, with a label and the small
// pictures 1, 4 and 6.
constexpr unsigned kQuickAccess[] = {57601, 57607, 57609};

// The rows pair by position with the ten pictures of LineWidthSamples, so both must keep the same
// order and number. Menu 193 has one thinner width in front, so row 0 here matches its second
// entry, 33007, and row 9 matches 33016.
constexpr const char* kLineWidthLabels[] = {"0.250 mm", "0.300 mm", "0.350 mm", "0.500 mm", "0.600 mm",
                                            "0.800 mm", "1.000 mm", "1.200 mm", "1.400 mm", "2.000 mm"};

// Select, then the drawing tools in the order of the markup tool types, beside the line widths.
constexpr unsigned kMarkupTools[] = {32890, 32884, 32888, 32903, 32886, 32885, 32904, 32902, 32887, 32919,
                                     32953, 32974, 32989, 33095, 33088, 33089, 33090, 33092, 33093, 33087};

} // namespace

// Searches in table order. No menu has number 0, so an element's "none" value may be passed
// directly and gives null.
const Menu* FindMenu(int id)
{
    for (const Menu& menu : kMenus)
        if (menu.id == id)
            return &menu;
    return nullptr;
}

// The span takes its length from the array, as in the accessors below, so adding an entry needs no
// count to be updated.
std::span<const AppMenuEntry> ApplicationMenu()
{
    return kApplicationMenu;
}
std::span<const BottomButton> ApplicationMenuBottom()
{
    return kBottom;
}
std::span<const TabRowButton> TabRowButtons()
{
    return kTabRow;
}
std::span<const Category> Categories()
{
    return kCategories;
}
std::span<const unsigned> QuickAccessCommands()
{
    return kQuickAccess;
}
std::span<const char* const> LineWidthLabels()
{
    return kLineWidthLabels;
}
// The ids alone, each of which also has a row in kCategory2, though in another order. The
// line-width entries are not among them and come from FindMenu(kLineWidthMenu).
std::span<const unsigned> MarkupToolbarTools()
{
    return kMarkupTools;
}

} // namespace qx::frame::ribbon
