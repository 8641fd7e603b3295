// The frame's markup commands: the tools of the "Markup ToolBox", the Markup Options sheet, the
// status bar's drawing-scale box, zoom box and zoom slider, and the markup colour button with the
// line-style and fill drop-downs of the classic Markup toolbar.
#include "frame/MainFrame.h"

#include "app/Settings.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"
#include "frame/RibbonTables.h"
#include "frame/ToolboxTools.h"
#include "frame/ToolBoxBarEx.h"
#include "frame/options/MarkupOptionPages.h"
#include "markup/MarkupDefaults.h"
#include "markup/SymbolLibraries.h"
#include "markup/ui/Stamps.h"
#include "util/controls/ColorButton.h"

#include <QComboBox>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace ids = qx::frame::ids;
using qx::frame::CommandState;

namespace {

constexpr int kMarkupOptions = 33052;
constexpr int kLineWidthGallery = 32890;
constexpr int kLineStyleButton = 32950;
// A key into the ribbon's menu tables, looked up by FindMenu() in AttachCommandMenu(), and not a
// command id like the constants above it. The same holds for the fill menu below.
constexpr int kLineStyleMenu = 217;
constexpr int kFillMenu = 201;
// The zoom factors of the zoom box's entries, in the order of CMainFrame::ZoomList().
constexpr double kZoomFactors[] = {8, 6, 4, 2, 1, 0.75, 0.5, 0.25, 0.1};
// Set on the markup colour button once the user picked a colour there.
constexpr char kChosen[] = "chosen";

// The toolbox tools over the frame and its active view.
class CFrameToolboxTarget : public qx::frame::CToolboxTarget {
public:
    // The active view is read once, here, so a target serves a single click; OnToolboxTool()
    // builds a new one each time. The view may be null, and the methods that use it don't check,
    // so HasView() has to be asked before them.
    explicit CFrameToolboxTarget(CMainFrame* frame) : m_pFrame(frame), m_pView(frame->GetActiveView()) {}

    bool HasView() const override { return m_pView != nullptr; }
    // The result is not whether the command was handled but whether the view is in markup drawing
    // mode once OnCommand() has returned.
    bool RunViewCommand(unsigned id) override
    {
        m_pView->OnCommand(id);
        return ToolRuns();
    }
    void PostViewCommand(unsigned id) override { m_pFrame->PostCommand(id); }
    void FocusView() override { m_pView->setFocus(Qt::OtherFocusReason); }
    bool StartStampTool(const QString& text, COLORREF textColor, COLORREF fillColor) override
    {
        m_pView->StartStampTool(text, textColor, fillColor);
        return ToolRuns();
    }
    // The three outputs are written only after the dialog was accepted; on cancel the caller's
    // values stay as they were.
    bool AskStamp(QString& text, COLORREF& textColor, COLORREF& fillColor) override
    {
        CStamps dialog(m_pFrame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        text = dialog.GetUppercase() ? dialog.GetStampText().toUpper() : dialog.GetStampText();
        textColor = dialog.GetTextColor();
        fillColor = dialog.GetFillColor();
        return true;
    }
    // The folder is scanned only while the catalogue is empty. Once it holds a library, later
    // calls just return the count; a scan that found nothing is repeated on the next call.
    int LoadSymbolCatalogue() override
    {
        qx::markup::CSymbolLibraries& catalogue = qx::markup::SymbolCatalogue();
        if (catalogue.GetSymbolLibraryCount() == 0)
            catalogue.ScanFolder(theSettings.SymbolFolder);
        return catalogue.GetSymbolLibraryCount();
    }
    void ManageSymbolLibraries() override
    {
        qx::docview::MarkupDialogs().ManageSymbolLibraries(theSettings.SymbolFolder);
    }
    void InsertSymbol() override { qx::docview::MarkupDialogs().InsertSymbol(m_pView); }
    void RunFrameCommand(unsigned id) override { m_pFrame->RunCommand(static_cast<int>(id)); }

private:
    bool ToolRuns() const { return m_pView->GetToolMode() == TOOLMODE_MARKUPDRAW; }

    CMainFrame* m_pFrame;
    CQuorvexView* m_pView;
};

} // namespace

void CMainFrame::CreateMarkupCommands()
{
    auto& c = *m_pCommands;
    // A default state whatever the view, so both commands get the same answer with or without an
    // open document.
    const auto always = [] { return CommandState{}; };
    c.Add(
        CToolBoxBarEx::kCommandId, QStringLiteral("Markup ToolBox"), [this] { OnToolboxTool(); }, always);
    c.Add(
        kMarkupOptions, QStringLiteral("Markup &Options..."), [this] { OnMarkupOptions(); }, always);
}

void CMainFrame::OnToolboxTool()
{
    int page = -1, tool = -1;
    if (!m_pToolBoxBar || !m_pToolBoxBar->GetLastClickedTool(page, tool))
        return;
    using Page = CToolBoxBarEx::Page;
    // The toolbox reports a page by its position, while the tools are run by kind, so each kind is
    // asked for its position until one matches. If Symbols sits at position 1, a click on page 1,
    // tool 3 runs as Symbols with tool 3. A position that matches no kind does nothing.
    for (const Page kind : {Page::Tools, Page::Symbols, Page::Stamps, Page::Functions}) {
        if (m_pToolBoxBar->GetPageIndex(kind) != page)
            continue;
        CFrameToolboxTarget target(this);
        // True keeps the button pressed for the running tool; false lets it go, so a cancelled
        // stamp dialog leaves no button down.
        if (qx::frame::RunToolboxTool(target, kind, tool)) {
            if (QToolButton* button = m_pToolBoxBar->GetPageButtons(page).value(tool))
                button->setChecked(true);
        } else {
            m_pToolBoxBar->ReleaseButton(page, tool);
        }
        return;
    }
}

void CMainFrame::OnMarkupOptions()
{
    qx::options::RunMarkupOptionsSheet(this, [this] {
        if (CChildFrame* child = MDIGetActive()) {
            child->update();
            // The viewport is a widget of its own, so its repaint is requested besides the child
            // frame's.
            if (CQuorvexView* view = GetActiveView())
                view->viewport()->update();
        }
    });
}

// ---- status bar -----------------------------------------------------------------------------------

void CMainFrame::ConnectMarkupStatusElements()
{
    if (auto* scales = StatusElement<QComboBox>(ids::kScaleCombo)) {
        // Qt emits activated only for the user's choice, so filling the box or selecting an entry
        // from code doesn't set a scale.
        connect(scales, &QComboBox::activated, this, [this](int index) {
            CQuorvexView* view = GetActiveView();
            // The stored count is clamped to the size of the table before it bounds the index. A
            // count of 3 admits entries 0 to 2; a negative count becomes 0 and admits none.
            const int count = std::clamp(theSettings.DrawingScaleCount, 0, CSettings::kMaxDrawingScales);
            if (!view || index < 0 || index >= count)
                return;
            const DRAWINGSCALE& scale = theSettings.DrawingScales[static_cast<size_t>(index)];
            view->SetDrawingScale(scale.first, scale.second);
        });
    }
    if (auto* slider = StatusElement<QSlider>(ids::kZoomSlider)) {
        // The frame moves the slider with its signals blocked, so only the user's moves zoom.
        connect(slider, &QSlider::valueChanged, this, [this] {
            // The slider position is a percentage and the view takes a factor: 150 becomes 1.5.
            if (CQuorvexView* view = GetActiveView())
                view->SetZoomFactor(GetZoomSliderPos() / 100.0);
        });
    }
}

void CMainFrame::OnZoomBoxPick(const QComboBox* zoom, int index)
{
    CQuorvexView* view = GetActiveView();
    if (!view)
        return;
    // The status bar's box of the ribbon look zooms by its steps; the entry the view adds for a
    // zoom between the steps only shows that zoom.
    if (zoom->objectName() == QString::number(ids::kZoomCombo)) {
        // The table is matched to the box by position alone, so a change to ZoomList() needs the
        // same change here. Index 5, for example, gives 0.75, and index 9 or above is ignored.
        static_assert(std::size(kZoomFactors) == 9);
        if (index >= 0 && index < static_cast<int>(std::size(kZoomFactors)))
            view->SetZoomFactor(kZoomFactors[index]);
        return;
    }
    // For any other zoom box the view works out what the index means.
    view->OnZoomBoxSelect(index);
}

// ---- the classic Markup toolbar -------------------------------------------------------------------

qx::util::CColorButton* CMainFrame::CreateMarkupColorButton(QWidget* parent)
{
    auto* button = new qx::util::CColorButton(parent);
    // The id as text is the name under which GetColorButtonColor() finds the button.
    button->setObjectName(QString::number(ID_COLOR));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(20, 14));
    button->setToolTip(QStringLiteral("Markup Color..."));
    button->SetPaletteTitle(QStringLiteral("Document's Colors"));
    button->SetStoredNames(true);
    button->SetColors(qx::STANDARDCOLORS, 8);
    button->EnableOtherButton(QStringLiteral("More Colors..."));
    button->EnableTearOff(true);
    button->GetPaletteMenu()->setTitle(QStringLiteral("Markup Color..."));
    button->SetColor(theMarkupDefaults.Color);
    // Connected after the default colour is set, so that setting it can't count as a pick by the
    // user.
    connect(button, &qx::util::CColorButton::ColorChanged, this, [this, button] {
        // Set before the command runs, so that a handler calling GetColorButtonColor() already
        // gets the new colour.
        button->setProperty(kChosen, true);
        RunCommand(ID_COLOR);
    });
    return button;
}

// Returns -1 when there is no such button, when the user hasn't picked a colour yet, or when the
// button is on automatic. The default colour shown at the start therefore isn't reported as a
// choice.
int CMainFrame::GetColorButtonColor(unsigned id) const
{
    const auto* button = findChild<qx::util::CColorButton*>(QString::number(id));
    if (!button || !button->property(kChosen).toBool() || button->IsAutomatic())
        return -1;
    return static_cast<int>(button->GetColor());
}

void CMainFrame::AttachCommandMenu(QToolBar* bar, int command, int menuId,
                                   QToolButton::ToolButtonPopupMode mode)
{
    // The toolbar has a button for an action only once the action was added to it, so this must be
    // called after the insertion; otherwise it returns without a menu.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(m_pCommands->Action(command)));
    const qx::frame::ribbon::Menu* entries = qx::frame::ribbon::FindMenu(menuId);
    if (!button || !entries)
        return;
    // Parented to the button because QToolButton::setMenu() doesn't take ownership; the menu is
    // deleted along with the button.
    auto* menu = new QMenu(button);
    menu->setObjectName(QString::number(menuId));
    for (const qx::frame::ribbon::MenuEntry& entry : entries->entries) {
        // Id 0 marks a separator, and an id without a registered action is left out. The entries
        // are the shared command actions, so their state matches wherever else they appear.
        if (entry.id == 0)
            menu->addSeparator();
        else if (QAction* action = m_pCommands->Action(static_cast<int>(entry.id)))
            menu->addAction(action);
    }
    // Refreshes the command states just before the menu opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    button->setMenu(menu);
    button->setPopupMode(mode);
}

void CMainFrame::AddMarkupStyleButtons(QToolBar* bar)
{
    // Beside the line widths, as on the ribbon: the colour, the line styles and the fills.
    const QList<QAction*> actions = bar->actions();
    const qsizetype widths = actions.indexOf(m_pCommands->Action(kLineWidthGallery));
    // Everything is inserted before the action that follows the line widths, which keeps the order
    // of insertion. With the widths at index 2 of 5, colour, line style and fill land at 3, 4 and
    // 5. If the widths are last or absent this is null, and Qt appends at the end.
    QAction* before = widths >= 0 && widths + 1 < actions.size() ? actions[widths + 1] : nullptr;
    QAction* color = bar->insertWidget(before, CreateMarkupColorButton(bar));
    color->setObjectName(QString::number(ID_COLOR));
    color->setIcon(qx::frame::CommandIcon(ID_COLOR));
    for (const int id : {kLineStyleButton, static_cast<int>(ID_FILL_STYLE)})
        if (QAction* action = m_pCommands->Action(id))
            bar->insertAction(before, action);
    // Only now do the two actions have buttons on the bar to carry the menus.
    AttachCommandMenu(bar, kLineStyleButton, kLineStyleMenu, QToolButton::InstantPopup);
    AttachCommandMenu(bar, ID_FILL_STYLE, kFillMenu, QToolButton::InstantPopup);
}
