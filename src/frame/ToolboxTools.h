// What each tool of the "Markup ToolBox" does, as one table, and the run of a clicked tool over
// what it acts on (the frame and its active view). Kept apart from the pane and the frame so the
// rules (which tools need a view, which keep their button pressed) are plain data a test reads.
#pragma once

#include "frame/ToolBoxBarEx.h"
#include "platform/Types.h"

#include <QString>

#include <span>

namespace qx::frame {

enum class ToolboxAction {
    ViewTool,        // a lasting drawing tool of the view: its button stays pressed while it runs
    ViewCommand,     // a one-shot command of the view, run at once
    PostToView,      // a command posted to the view, run once the click is done
    Stamp,           // the stamp tool with a predefined text (group 100) and a colour scheme
    MoreStamps,      // the "Rubber Stamps" dialog, then the stamp tool with its choice
    ManageLibraries, // the symbol library manager
    InsertSymbol,    // the insert symbol dialog for the view
    FrameCommand,    // a command of the frame itself
};

struct TOOLBOXTOOL {
    CToolBoxBarEx::Page page;
    int tool;
    ToolboxAction action;
    // The command a view or frame action runs; for a stamp, the id of its text in group 100.
    unsigned command;
};

std::span<const TOOLBOXTOOL> ToolboxTools();
// The row of a tool; null for a tool no page has.
const TOOLBOXTOOL* FindToolboxTool(CToolBoxBarEx::Page page, int tool);

// What the tools act on. The frame answers with its active view; a test records the calls.
class CToolboxTarget {
public:
    virtual ~CToolboxTarget() = default;
    virtual bool HasView() const = 0;
    // Runs a command of the view; true when a lasting markup tool runs afterwards.
    virtual bool RunViewCommand(unsigned id) = 0;
    virtual void PostViewCommand(unsigned id) = 0;
    virtual void FocusView() = 0;
    // True when the stamp tool runs afterwards (a second start ends a running stamp tool).
    virtual bool StartStampTool(const QString& text, COLORREF textColor, COLORREF fillColor) = 0;
    // The "Rubber Stamps" dialog; false on Cancel. The text comes upper-cased when the dialog's
    // uppercase box was ticked.
    virtual bool AskStamp(QString& text, COLORREF& textColor, COLORREF& fillColor) = 0;
    // The symbol catalogue, read from the symbol folder when it is empty; the number of libraries.
    virtual int LoadSymbolCatalogue() = 0;
    virtual void ManageSymbolLibraries() = 0;
    virtual void InsertSymbol() = 0;
    virtual void RunFrameCommand(unsigned id) = 0;
};

// Carries out a clicked tool; true when a lasting tool was started, so its button stays pressed.
bool RunToolboxTool(CToolboxTarget& target, CToolBoxBarEx::Page page, int tool);

} // namespace qx::frame
