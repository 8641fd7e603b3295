// The view's commands as data: one row per command (or range of commands) with its menu text,
// key, handler, the conditions it needs to be enabled and what its check mark shows. The view
// runs its commands and answers their states from these rows; the frame registers every row in
// its command table, and the view's context menus take their entries from it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

class CQuorvexView;
class QMimeData;

namespace qx::docview {

// Conditions a command needs before it is enabled; every one given must hold.
enum Need : std::uint32_t {
    kNeedDocument = 1u << 0,
    // The markup may be changed (no "-noedit").
    kNeedEdit = 1u << 1,
    // The markup is shown.
    kNeedShown = 1u << 2,
    // Files may be written (no "-nosave").
    kNeedSave = 1u << 3,
    kNeedVector = 1u << 4,
    kNeedPdf = 1u << 5,
    kNeedPens = 1u << 6,
    kNeedText = 1u << 7,
    // More than one page.
    kNeedPages = 1u << 8,
    kNeedNextPage = 1u << 9,
    kNeedPreviousPage = 1u << 10,
    kNeedZoomHistory = 1u << 11,
    kNeedCropped = 1u << 12,
    kNeedOverlaySlot = 1u << 13,
    kNeedOverlays = 1u << 14,
    kNeedCompare = 1u << 15,
    // An element is selected in the view.
    kNeedSelection = 1u << 16,
    // A row of the markup element list is selected.
    kNeedListRow = 1u << 17,
    kNeedLayers = 1u << 18,
    kNeedElements = 1u << 19,
    kNeedViews = 1u << 20,
    kNeedColorChange = 1u << 21,
    kNeedClipboardImage = 1u << 22,
    kNeedClipboardMarkup = 1u << 23,
    // Something to undo, or a cropped page; without the right to edit only the crop.
    kNeedUndo = 1u << 24,
    // The zoomed page does not fit the window (the pan tool ends when it does).
    kNeedPanRoom = 1u << 25,
};
// The markup may be edited and is shown.
inline constexpr std::uint32_t kNeedE = kNeedEdit | kNeedShown;

// What a command's check mark shows.
enum class Mark : std::uint8_t {
    None,
    Tool,        // the view's tool mode is the parameter
    DrawingTool, // markup drawing with the parameter as the container's tool
    NoFill,
    Mirror,
    Flip,
    Monochrome,
    Grayscale,
    NormalColors,
    SnapKind, // the parameter's bit of "sv"
    SnapOn,
    Highlight,
    ShowMarkups,
    Ortho,
    Compare,
    LineWidth, // the preset of the command's own id
    CustomWidth,
    LineStyle,
    FillType,
    ReviewStatus,
};

struct ViewCommand {
    unsigned first;
    unsigned last;
    // Menu text; a key the command has follows a tab.
    const char* text;
    // The key as Qt combines key and modifiers; 0 none.
    int key;
    // Null when the view does not carry the command out itself.
    void (*run)(CQuorvexView& view, unsigned id);
    std::uint32_t needs;
    Mark mark;
    int param;
};

// The enabled state and check mark of a command: -1 no mark, 0 or 1 the mark.
struct ViewCommandState {
    bool enabled = true;
    int checked = -1;
};

// Every row of the view's command table.
std::span<const ViewCommand> ViewCommands();
// The row of a command; null for an id the view does not know.
const ViewCommand* FindViewCommand(unsigned id);
// The menu text of a command of the table (a range gives each id its own).
QString ViewCommandText(unsigned id);

// Where the commands read the clipboard from: the application's clipboard unless set. A reader
// that answers null stands for a clipboard that cannot be read at all.
using ClipboardReader = std::function<const QMimeData*()>;
void SetClipboardReader(ClipboardReader reader);

} // namespace qx::docview
