#include "frame/ToolboxTools.h"

#include "app/Settings.h"
#include "markup/ui/Stamps.h"

namespace qx::frame {

namespace {

using Page = CToolBoxBarEx::Page;
using A = ToolboxAction;

// Group of the translated rubber stamp texts.
constexpr int kStampTextGroup = 100;

constexpr TOOLBOXTOOL kTools[] = {
    {Page::Tools, 0, A::ViewTool, 33087},    // polyline
    {Page::Tools, 1, A::ViewTool, 33088},    // eraser
    {Page::Tools, 2, A::ViewTool, 33089},    // rectangle eraser
    {Page::Tools, 3, A::ViewTool, 33090},    // polygon eraser
    {Page::Tools, 4, A::ViewTool, 33092},    // dimension line
    {Page::Tools, 5, A::ViewTool, 33093},    // area measurement
    {Page::Tools, 6, A::ViewTool, 33095},    // sound
    {Page::Tools, 7, A::ViewCommand, 33096}, // save the view
    {Page::Tools, 8, A::ViewCommand, 33097}, // restore a saved view
    {Page::Symbols, 0, A::ManageLibraries, 0},
    {Page::Symbols, 1, A::InsertSymbol, 0},
    {Page::Stamps, 0, A::Stamp, 0},
    {Page::Stamps, 1, A::Stamp, 1},
    {Page::Stamps, 2, A::Stamp, 2},
    {Page::Stamps, 3, A::MoreStamps, 0},
    {Page::Functions, 0, A::PostToView, 32923},   // import markup from a file
    {Page::Functions, 1, A::PostToView, 32980},   // find a markup element
    {Page::Functions, 2, A::PostToView, 33102},   // export markup
    {Page::Functions, 3, A::PostToView, 33044},   // reload the markup file
    {Page::Functions, 4, A::FrameCommand, 33052}, // Markup Options
};

// The three stamp buttons' colour schemes, in button order.
constexpr qx::markupui::STAMPSCHEME kStampSchemes[] = {qx::markupui::kStampGreen, qx::markupui::kStampBlue,
                                                       qx::markupui::kStampRed};

} // namespace

std::span<const TOOLBOXTOOL> ToolboxTools()
{
    return kTools;
}

const TOOLBOXTOOL* FindToolboxTool(CToolBoxBarEx::Page page, int tool)
{
    for (const TOOLBOXTOOL& row : kTools)
        if (row.page == page && row.tool == tool)
            return &row;
    return nullptr;
}

bool RunToolboxTool(CToolboxTarget& target, CToolBoxBarEx::Page page, int tool)
{
    const TOOLBOXTOOL* row = FindToolboxTool(page, tool);
    if (!row)
        return false;
    switch (row->action) {
    case A::ViewTool:
    case A::ViewCommand: {
        if (!target.HasView())
            return false;
        const bool running = target.RunViewCommand(row->command);
        target.FocusView();
        return row->action == A::ViewTool && running;
    }
    case A::PostToView:
        if (target.HasView())
            target.PostViewCommand(row->command);
        return false;
    case A::Stamp: {
        if (!target.HasView())
            return false;
        const QString text = theSettings.GetTranslatedString(kStampTextGroup, static_cast<int>(row->command));
        if (text.isEmpty())
            return false;
        const qx::markupui::STAMPSCHEME& scheme = kStampSchemes[row->command];
        return target.StartStampTool(text, scheme.text, scheme.fill);
    }
    case A::MoreStamps: {
        if (!target.HasView())
            return false;
        QString text;
        COLORREF textColor = 0, fillColor = 0;
        if (!target.AskStamp(text, textColor, fillColor) || text.isEmpty())
            return false;
        return target.StartStampTool(text, textColor, fillColor);
    }
    case A::ManageLibraries:
        target.LoadSymbolCatalogue();
        target.ManageSymbolLibraries();
        return false;
    case A::InsertSymbol:
        if (target.HasView() && target.LoadSymbolCatalogue() > 0)
            target.InsertSymbol();
        return false;
    case A::FrameCommand:
        target.RunFrameCommand(row->command);
        return false;
    }
    return false;
}

} // namespace qx::frame
