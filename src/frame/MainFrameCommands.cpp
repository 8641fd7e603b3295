// The frame's commands, menus and context menus, and the window events it answers: bar and pane
// toggles, full screen, document tabs, stepping through a folder's files, the recent files, the
// reset of the layout, help, and Escape during a progress display.
#include "frame/MainFrame.h"

#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "frame/Application.h"
#include "docview/PenTableDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ViewCommands.h"
#include "docview/ReferenceWindow.h"
#include "docview/SendMail.h"
#include "docview/print/PrintSetup.h"
#include "frame/AboutDlg.h"
#include "frame/ChildFrame.h"
#include "frame/DetailMagnifier.h"
#include "frame/FolderFiles.h"
#include "frame/FrameCommands.h"
#include "frame/RibbonBar.h"
#include "frame/WindowsDialog.h"
#include "frame/options/ExportOptionsSheet.h"
#include "docview/MarkupDialogs.h"
#include "markup/MarkupDefaults.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "util/SystemHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <span>

namespace ids = qx::frame::ids;
using qx::frame::CommandState;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
constexpr int kAboutCommand = 57664;

// The bar list: the toggles of the toolbars and panes, and the reset of the layout.
constexpr std::initializer_list<int> kBarList = {
    ids::kMainToolbar, ids::kMarkupList,   ids::kToolbarMarkup, ids::kMarkupToolbox,
    ids::kOutlookBar,  ids::kToolbarUtils, ids::kToolbarView,   0,
    ids::kResetUi};

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// The keys of a command of the view: its own, then for the zoom the ones desktop programs here
// also answer to, Ctrl with plus or minus ("=" is the plus key without Shift on most layouts).
QList<QKeySequence> ViewCommandKeys(const qx::docview::ViewCommand& row, unsigned id)
{
    QList<QKeySequence> keys;
    if (row.key)
        keys << QKeySequence(row.key);
    if (id == ID_ZOOM_IN)
        keys << QKeySequence(Qt::CTRL | Qt::Key_Plus) << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    else if (id == ID_ZOOM_OUT)
        keys << QKeySequence(Qt::CTRL | Qt::Key_Minus);
    return keys;
}

// Runs the zoom of a keypad plus or minus pressed in `target` ("Num +", "Num -"); false for any
// other key. The X11 key mapping hands these keys to the shortcut matching without their keypad
// mark, so they arrive as plain key presses; a field that takes typing keeps them as characters.
bool TakeKeypadZoom(CMainFrame& frame, QWidget* target, const QKeyEvent& key)
{
    if (key.modifiers() != Qt::KeypadModifier || (key.key() != Qt::Key_Plus && key.key() != Qt::Key_Minus))
        return false;
    if (qobject_cast<QLineEdit*>(target) || qobject_cast<QAbstractSpinBox*>(target) ||
        qobject_cast<QTextEdit*>(target) || qobject_cast<QPlainTextEdit*>(target))
        return false;
    const int id = static_cast<int>(key.key() == Qt::Key_Plus ? ID_ZOOM_IN : ID_ZOOM_OUT);
    frame.UpdateCommandUI();
    if (frame.GetCommandState(id).enabled)
        frame.RunCommand(id);
    return true;
}

} // namespace

void CMainFrame::CreateCommands()
{
    auto& c = *m_pCommands;
    const auto always = [] { return CommandState{}; };
    const auto doc = [this] { return CommandState{MDIGetActive() != nullptr}; };
    qx::frame::CApplication* app = m_pApp;
    const auto appCommand =
        [app](void (qx::frame::CApplication::*handler)()) -> qx::frame::CFrameCommands::Handler {
        if (!app)
            return {};
        return [app, handler] { (app->*handler)(); };
    };

    // The application's file commands.
    c.Add(57601, QStringLiteral("&Open..."), appCommand(&qx::frame::CApplication::OnFileOpen), always,
          QKeySequence::Open);
    c.Add(32822, QStringLiteral("Open From &Internet..."),
          appCommand(&qx::frame::CApplication::OnOpenFromInternet), always);
    c.Add(32788, QStringLiteral("Close &All"), appCommand(&qx::frame::CApplication::OnCloseAll), doc);
    c.Add(32805, QStringLiteral("Batch &Convert..."), appCommand(&qx::frame::CApplication::OnBatchConvert),
          always);
    c.Add(32804, QStringLiteral("Batch &Print..."), appCommand(&qx::frame::CApplication::OnBatchPrint),
          always);
    c.Action(32804)->setStatusTip(QStringLiteral("Open the batch print dialog"));
    c.Add(
        32780, QStringLiteral("&Save As..."),
        [this] {
            if (CQuorvexView* view = GetActiveView(); view && view->GetDocument())
                view->GetDocument()->OnFileSaveAs();
        },
        doc, QKeySequence(Qt::Key_F12));
    c.Action(32780)->setStatusTip(QStringLiteral("Save loaded file as another format"));
    // Without a mail program on this desktop the command is not offered at all.
    c.Add(
        57612, QStringLiteral("Se&nd by E-mail..."),
        [this] {
            if (CQuorvexView* view = GetActiveView(); view && view->GetDocument())
                view->GetDocument()->OnFileSendMail();
        },
        [this] { return CommandState{MDIGetActive() != nullptr && !qx::docview::MailProgram().isEmpty()}; });
    c.Action(57612)->setStatusTip(QStringLiteral("Send the active document through electronic mail"));
    c.Add(
        57665, QStringLiteral("E&xit"), [this] { close(); }, always, QKeySequence(Qt::CTRL | Qt::Key_Q));
    c.Add(
        57602, QStringLiteral("&Close"),
        [this] {
            // Queued: the command may come from a menu of the window that closes.
            if (CChildFrame* child = MDIGetActive())
                QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        },
        doc, QKeySequence(Qt::CTRL | Qt::Key_F4));
    c.Add(
        57650, QStringLiteral("&Cascade"), [this] { MDICascade(); }, doc);
    c.Add(
        57651, QStringLiteral("Tile &Horizontally"), [this] { MDITile(true); }, doc);
    c.Add(
        57652, QStringLiteral("Tile &Vertically"), [this] { MDITile(false); }, doc);

    // The page setup sheet and the printer setup need no document.
    const auto activeView = [this](void (CQuorvexView::*handler)()) {
        return [this, handler] {
            if (CQuorvexView* view = GetActiveView())
                (view->*handler)();
        };
    };
    c.Add(
        57605, QStringLiteral("Page Set&up..."), [] { theSettings.EditPageSetup(); }, always);
    c.Add(
        57606, QStringLiteral("P&rint Setup..."), [this] { qx::print::RunPrintSetup(this); }, always);
    // The PDF Publisher has no menu text of its own: its label is the ribbon's.
    const QString publishLabel = theSettings.GetTranslatedString(50, 32);
    c.Add(ID_PDF_PUBLISHER, publishLabel.isEmpty() ? QStringLiteral("Publish PDF") : publishLabel,
          activeView(&CQuorvexView::OnPdfPublisher));
    qx::print::InstallPrintEditors([this]() -> CQuorvexDoc* {
        CQuorvexView* view = GetActiveView();
        return view ? view->GetDocument() : nullptr;
    });
    qx::options::InstallExportOptionsEditors();
    c.Add(
        32786, QStringLiteral("Options..."), [this] { OnOptions(); }, always);
    c.Add(33070, QStringLiteral("Hot Folder Printing..."),
          appCommand(&qx::frame::CApplication::OnHotFolderPrinting), always);
    c.Add(
        33003, QStringLiteral("Edit Drawing Scales"), [this] { OnDrawingScales(); }, always);
    // One orthogonal mode for the View menu, F8 and the buttons of the Markup bar and the status
    // bar; it is a markup default, so it needs no document.
    c.Add(
         ID_ORTHOGONAL, qx::docview::ViewCommandText(ID_ORTHOGONAL),
         [] { theMarkupDefaults.Ortho = theMarkupDefaults.Ortho ? 0 : 1; },
         [] {
             return CommandState{true, theMarkupDefaults.Ortho ? 1 : 0};
         },
         QKeySequence(Qt::Key_F8))
        ->setToolTip(QStringLiteral("Toggle Orthogonal Drawing Mode"));
    c.Add(
        ids::kToggleSnap, QStringLiteral("Toggle Snap Mode"), [this] { OnToggleSnap(); },
        [] {
            return CommandState{true, theSettings.SnapEnabled ? 1 : 0};
        });

    c.Add(
        32807, QStringLiteral("Pen Table &Settings..."), [this] { qx::docview::EditPenTableSettings(this); },
        always);

    // The frame's own commands.
    c.Add(
        ids::kFullScreen, QStringLiteral("&Full Screen"),
        [this] { isFullScreen() ? showNormal() : showFullScreen(); },
        [this] {
            return CommandState{true, isFullScreen() ? 1 : 0};
        },
        QKeySequence(Qt::Key_F11));
    c.Add(
        ids::kCheckUpdates, QStringLiteral("Check for &Updates..."), [this] { OnCheckForUpdates(); }, always);
    c.Add(
        ids::kMagnifier, QStringLiteral("&Detail Magnifier"),
        [this] { m_bMagnifierVisible ? HideDetailMagnifier() : void(ShowDetailMagnifier()); },
        [this] {
            return CommandState{MDIGetActive() != nullptr, m_bMagnifierVisible ? 1 : 0};
        });
    c.Add(
        ids::kReference, QStringLiteral("&Reference Window"),
        [this] { m_bReferenceVisible ? HideReferenceWindow() : void(ShowReferenceWindow()); },
        [this] {
            return CommandState{MDIGetActive() != nullptr, m_bReferenceVisible ? 1 : 0};
        });

    struct Toggle {
        int command;
        int bar;
        const char* text;
    };
    const Toggle toggles[] = {
        {ids::kMainToolbar, ids::kToolbarMain, "Main Toolbar"},
        {ids::kToolbarUtils, ids::kToolbarUtils, "Utils Toolbar"},
        {ids::kToolbarView, ids::kToolbarView, "View Toolbar"},
        {ids::kToolbarMarkup, ids::kToolbarMarkup, "Markup Toolbar"},
        {ids::kMarkupList, ids::kMarkupList, "Markup Element List"},
        {ids::kMarkupToolbox, ids::kToolBox, "Markup Toolbox"},
        {ids::kOutlookBar, ids::kOutlookBar, "Shortcuts Bar"},
    };
    for (const Toggle& t : toggles) {
        const int bar = t.bar;
        c.Add(
            t.command, QString::fromLatin1(t.text),
            [this, bar] {
                if (QWidget* w = findChild<QWidget*>(QString::number(bar), Qt::FindDirectChildrenOnly))
                    ToggleBar(w);
            },
            [this, bar] {
                const bool exists =
                    findChild<QWidget*>(QString::number(bar), Qt::FindDirectChildrenOnly) != nullptr;
                return CommandState{exists, IsBarVisible(bar) ? 1 : 0};
            });
    }

    c.Add(
        ids::kWindows, QStringLiteral("Windows..."), [this] { OnWindows(); }, always);
    c.Add(
        ids::kCloseDocument, QStringLiteral("&Close Document"),
        [this] {
            if (CChildFrame* child = m_pClickedChild)
                QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        },
        [this] { return CommandState{!m_pClickedChild.isNull()}; });
    const auto tabs = [this](int onTop) {
        theSettings.MDITabsOnTop = onTop;
        ApplyVisualManager(theSettings.GUILook);
    };
    c.Add(
        ids::kTabsOnTop, QStringLiteral("Tabs on &Top"), [tabs] { tabs(1); },
        [] {
            return CommandState{theSettings.MDITabs != 0, theSettings.MDITabsOnTop == 1 ? 1 : 0};
        });
    c.Add(
        ids::kTabsAtBottom, QStringLiteral("Tabs at &Bottom"), [tabs] { tabs(0); },
        [] {
            return CommandState{theSettings.MDITabs != 0, theSettings.MDITabsOnTop == 0 ? 1 : 0};
        });
    const auto stepping = [this] {
        CChildFrame* child = MDIGetActive();
        return CommandState{child && child->GetDocument() && !child->GetDocument()->IsOpenedFromInternet()};
    };
    c.Add(
        ids::kNextFile, QStringLiteral("Next File"), [this] { OnNextFile(true); }, stepping);
    c.Add(
        ids::kPreviousFile, QStringLiteral("Previous File"), [this] { OnNextFile(false); }, stepping);
    c.Add(
        ids::kResetUi, QStringLiteral("Reset &User Interface"), [this] { OnResetUserInterface(); }, always);
    c.Add(
        kAboutCommand, QStringLiteral("&About Quorvex..."),
        [this] {
            CAboutDlg about(this);
            about.exec();
        },
        always);
    c.Add(
        ids::kHowDoI, QStringLiteral("How Do &I..."),
        [this] {
            if (m_pApp)
                m_pApp->ShowHelpTopic(this, QStringLiteral("howto.htm"));
        },
        always);
    for (int id = ids::kRecentFirst; id <= ids::kRecentLast; ++id) {
        const int index = id - ids::kRecentFirst;
        c.Add(
            id, QString(), [this, index] { OnRecentFile(index); },
            [this, index] {
                const CRecentFileList* list = m_pApp ? m_pApp->GetShortList() : nullptr;
                return CommandState{list && index < list->GetSize() && !(*list)[index].isEmpty()};
            });
    }

    // Context help for the active window; the help topics are installed beside the program.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] {
        if (m_pApp)
            m_pApp->ShowHelpTopic(QApplication::activeWindow(), QStringLiteral("welcome.htm"));
    });
    addAction(help);

    AddViewCommands();
}

void CMainFrame::AddViewCommands()
{
    // Every row of the view's command table: the active view runs it and answers its state. A
    // command the frame carries out itself keeps its handler and takes the view's state.
    auto& c = *m_pCommands;
    for (const qx::docview::ViewCommand& row : qx::docview::ViewCommands()) {
        for (unsigned id = row.first; id <= row.last; ++id) {
            const int key = static_cast<int>(id);
            qx::frame::CFrameCommands::Update update = [this, id] {
                CQuorvexView* view = GetActiveView();
                if (!view)
                    return CommandState{false, -1};
                const qx::docview::ViewCommandState state = view->GetCommandState(id);
                return CommandState{state.enabled, state.checked};
            };
            if (c.Action(key)) {
                // Without a view the frame's own rule holds: Options needs no document.
                if (c.HasHandler(key))
                    c.SetUpdate(key, [this, id, own = c.GetUpdate(key), viewState = std::move(update)] {
                        if (!GetActiveView() && own)
                            return own();
                        return viewState();
                    });
                continue;
            }
            qx::frame::CFrameCommands::Handler handler;
            if (row.run)
                handler = [this, id] {
                    if (CQuorvexView* view = GetActiveView())
                        view->OnCommand(id);
                };
            const QList<QKeySequence> keys = ViewCommandKeys(row, id);
            QAction* action = c.Add(key, qx::docview::ViewCommandText(id), std::move(handler),
                                    std::move(update), keys.value(0));
            if (keys.size() > 1)
                action->setShortcuts(keys);
        }
    }
    c.Action(32826)->setStatusTip(QStringLiteral("Send HPGL file directly to printer"));
    // Sending as PDF, JPEG or ZIP hands the file to the mail program as Send Mail does: greyed
    // as it is where the desktop has none.
    for (const int id : {33034, 33065, 33069})
        c.SetUpdate(id, [own = c.GetUpdate(id)] {
            CommandState state = own ? own() : CommandState{};
            state.enabled = state.enabled && !qx::docview::MailProgram().isEmpty();
            return state;
        });
}

void CMainFrame::OnDrawingScales()
{
    CQuorvexView* view = GetActiveView();
    int first = 1, second = 1;
    if (view)
        view->GetDrawingScale(first, second);
    bool asDefault = false;
    if (qx::docview::MarkupDialogs().AskDrawingScale(&first, &second, &asDefault)) {
        if (view)
            view->SetDrawingScale(first, second);
        if (asDefault) {
            theSettings.DefaultScaleFirst = first;
            theSettings.DefaultScaleSecond = second;
        }
    }
    // The dialog may have changed the list even when it was cancelled.
    UpdateScaleCombo(first, second);
}

namespace {

// An entry of a menu: a command by id, a separator, a submenu with its entries, the place of the
// recent files, or the bar list.
struct MenuEntry {
    enum Kind { Command, Separator, Submenu, RecentFiles, BarList } kind;
    int id = 0;
    const char* title = nullptr;
    std::initializer_list<MenuEntry> entries = {};
};
constexpr MenuEntry C(int id)
{
    return {MenuEntry::Command, id};
}
constexpr MenuEntry kSep{MenuEntry::Separator};
constexpr MenuEntry kRecent{MenuEntry::RecentFiles};
struct MenuBarEntry {
    const char* title;
    std::initializer_list<MenuEntry> entries;
};

const MenuEntry kBarsMenu{MenuEntry::Submenu, 32854, "&Toolbars and Docking Windows", {{MenuEntry::BarList}}};

// Menu 128: no document is open, so only what needs none.
const MenuBarEntry kMenu128[] = {
    {"&File", {C(57601), C(32822), kSep, C(57605), C(57606), kSep, C(32805), C(32804), kRecent, C(57665)}},
    {"&View", {kBarsMenu, kSep, C(ids::kFullScreen)}},
    {"&Tools", {C(32786), C(33070), C(32807)}},
    {"&Help", {C(ids::kHowDoI), C(ids::kCheckUpdates), kSep, C(kAboutCommand)}},
};

// Menu 129: a document is open.
const MenuBarEntry kMenu129[] = {
    {"&File",
     {C(57601),
      C(32822),
      C(ID_RELOAD_FILE),
      kSep,
      C(32780),
      C(ID_PDF_PUBLISHER),
      C(ids::kFileInformation),
      C(32788),
      MenuEntry{MenuEntry::Submenu, 0, "Overlay", {C(32968), C(32969), C(33085)}},
      kSep,
      C(57607),
      C(ID_FILE_PRINT_PREVIEW),
      C(32826),
      C(33039),
      kSep,
      C(57612),
      C(33034),
      C(33065),
      C(33069),
      kSep,
      C(57605),
      C(57606),
      kSep,
      C(32805),
      C(32804),
      kRecent,
      C(57665)}},
    {"&Edit",
     {C(ID_UNDO_MARKUP), kSep, C(ID_PASTE_MARKUP), C(ID_SELECT_AREA_COPY), C(ID_COPY_ELEMENT),
      C(ID_SELECT_AREA_SAVE), kSep, C(ID_MARKUP_SELECT), C(ID_DELETE)}},
    {"&View",
     {kBarsMenu,
      kSep,
      C(ids::kFullScreen),
      kSep,
      C(ids::kMagnifier),
      C(ids::kReference),
      kSep,
      C(ID_ZOOM_IN),
      C(ID_ZOOM_OUT),
      C(ID_ZOOM_ALL),
      C(ID_ZOOM_TO_WIDTH),
      C(ID_ZOOM_TO_HEIGHT),
      C(ID_ZOOM_UNSCALED),
      C(ID_ZOOM_WINDOW),
      C(ID_REALTIME_ZOOM),
      C(ID_ZOOM_PREVIOUS),
      kSep,
      C(ID_ROTATE_LEFT),
      C(ID_ROTATE_RIGHT),
      C(ID_MIRROR),
      C(ID_FLIP),
      kSep,
      C(ID_SKETCHMODE),
      C(ID_MONOCHROME),
      C(ID_GRAYSCALE),
      C(ID_NORMAL),
      C(ID_TOGGLE_BACKGROUND),
      kSep,
      C(ID_PREVIOUS_PAGE),
      C(ID_NEXT_PAGE),
      C(ID_GOTO_PAGE),
      kSep,
      C(32806),
      C(32803)}},
    {"&Markup",
     {C(32888),
      C(32903),
      C(32886),
      C(32885),
      C(32904),
      C(32902),
      C(32887),
      C(32953),
      C(32974),
      C(32989),
      C(33095),
      C(33088),
      C(33089),
      C(33090),
      C(33092),
      C(33093),
      C(33087),
      kSep,
      C(ID_MARKUP_SELECT),
      kSep,
      C(ID_COLOR),
      MenuEntry{MenuEntry::Submenu,
                32890,
                "Line &Width",
                {C(33006), C(33007), C(33008), C(33009), C(33010), C(33011), C(33012), C(33013), C(33014),
                 C(33015), C(33016), kSep, C(ID_LINEWIDTH_CUSTOM_FIRST), C(ID_LINEWIDTH_CUSTOM)}},
      MenuEntry{MenuEntry::Submenu, 32950, "Line &Style", {C(32945), C(32946), C(32947), C(32948), C(32949)}},
      MenuEntry{MenuEntry::Submenu,
                ID_FILL_STYLE,
                "&Fill",
                {C(32910), C(32911), C(32912), C(32913), C(32914), C(32915), C(32916)}},
      C(ID_HIGHLIGHT),
      C(ID_ORTHOGONAL),
      kSep,
      C(ID_LAYERS),
      C(ID_SHOW_MARKUPS),
      C(ID_HIGHLIGHT_PATH),
      kSep,
      MenuEntry{MenuEntry::Submenu,
                ID_INSERT_PICTURE,
                "&Picture",
                {C(ID_INSERT_PICTURE), C(ID_PICTURE_CLIPBOARD), C(ID_PICTURE_FILE)}},
      C(ID_INSERT_SYMBOL)}},
    {"&Tools",
     {C(32786),
      C(33070),
      C(32807),
      kSep,
      C(ID_EXTRACT_TEXT),
      kSep,
      C(ID_MEASURE_LINE),
      C(ID_MEASURE_RECT),
      kSep,
      C(ID_SNAP_CENTER),
      C(ID_SNAP_ENDPOINT),
      C(ID_SNAP_MIDPOINT),
      C(ID_ENABLE_SNAP),
      kSep,
      C(ID_COPY_DRAWING),
      kSep,
      C(32956),
      C(33076),
      C(33077),
      C(33113)}},
    {"&Window",
     {C(57650), C(57651), C(57652), kSep, C(ids::kNextFile), C(ids::kPreviousFile), kSep, C(ids::kTabsOnTop),
      C(ids::kTabsAtBottom), kSep, C(ids::kWindows)}},
    {"&Help", {C(ids::kHowDoI), C(ids::kCheckUpdates), kSep, C(kAboutCommand)}},
};

} // namespace

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(ids::kMenuBar));
    RebuildMenus();
}

namespace {

// Commands this desktop cannot carry out are not offered in the menus.
bool LeftOutOfMenus(int id)
{
    return id == 57612 && qx::docview::MailProgram().isEmpty();
}

} // namespace

void CMainFrame::RebuildMenus()
{
    const int wanted = GetDocumentWindows().empty() ? 128 : 129;
    if (m_bRibbon || wanted == m_nMenu)
        return;
    m_nMenu = wanted;
    QMenuBar* bar = menuBar();
    // A menu being shown may be the one whose command changed the documents: it goes later.
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu())
            menu->deleteLater();
    bar->clear();

    const std::function<void(QMenu*, std::initializer_list<MenuEntry>)> fill =
        [&](QMenu* menu, std::initializer_list<MenuEntry> entries) {
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            for (const MenuEntry& entry : entries) {
                switch (entry.kind) {
                case MenuEntry::Command:
                    if (QAction* action = m_pCommands->Action(entry.id); action && !LeftOutOfMenus(entry.id))
                        menu->addAction(action);
                    break;
                case MenuEntry::Separator:
                    // A command left out between two separators takes one of them along.
                    if (menu->actions().isEmpty() || !menu->actions().constLast()->isSeparator())
                        menu->addSeparator();
                    break;
                case MenuEntry::Submenu: {
                    QMenu* sub = menu->addMenu(QString::fromUtf8(entry.title));
                    sub->setObjectName(QString::number(entry.id));
                    fill(sub, entry.entries);
                    break;
                }
                case MenuEntry::RecentFiles:
                    AddRecentFiles(menu);
                    break;
                case MenuEntry::BarList:
                    m_pCommands->Fill(menu, kBarList);
                    break;
                }
            }
        };
    for (const MenuBarEntry& top :
         wanted == 128 ? std::span<const MenuBarEntry>(kMenu128) : std::span<const MenuBarEntry>(kMenu129)) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.title));
        fill(menu, top.entries);
    }
}

void CMainFrame::AddRecentFiles(QMenu* file)
{
    // The recent files, refreshed each time the menu opens.
    QAction* recentStart = file->addSeparator();
    QAction* recentEnd = file->addSeparator();
    connect(file, &QMenu::aboutToShow, this, [this, file, recentStart, recentEnd] {
        const QList<QAction*> actions = file->actions();
        const qsizetype from = actions.indexOf(recentStart), to = actions.indexOf(recentEnd);
        for (qsizetype i = from + 1; i < to; ++i)
            delete actions[i];
        file->insertActions(recentEnd, CreateRecentFileActions(file));
    });
}

QMenu* CMainFrame::CreateBarListMenu(QWidget* parent)
{
    UpdateCommandUI();
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("179"));
    m_pCommands->Fill(menu, kBarList);
    return menu;
}

QMenu* CMainFrame::CreateTabMenu(CChildFrame* clicked, QWidget* parent)
{
    if (clicked)
        m_pClickedChild = clicked;
    UpdateCommandUI();
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("210"));
    m_pCommands->Fill(menu, {32780, ids::kCloseDocument, 0, ids::kTabsOnTop, ids::kTabsAtBottom});
    return menu;
}

QMenu* CMainFrame::createPopupMenu()
{
    // The right click on a toolbar or pane title: the bar list (the ribbon look has none).
    return m_bRibbon ? nullptr : CreateBarListMenu(this);
}

BOOL CMainFrame::RunCommand(int id)
{
    if (m_pCommands->Action(id))
        return m_pCommands->Run(id) ? TRUE : FALSE;
    CQuorvexView* view = GetActiveView();
    return view ? view->OnCommand(static_cast<unsigned>(id)) : FALSE;
}

void CMainFrame::PostCommand(unsigned id)
{
    QTimer::singleShot(0, this, [this, id] {
        if (!RunCommand(static_cast<int>(id)))
            CFrameServices::PostCommand(id);
    });
}

void CMainFrame::UpdateCommandUI()
{
    // A run without a person shows no command: a command's state is worked out when it runs.
    if (IsUnattended())
        return;
    m_pCommands->UpdateAll();
    const bool document = MDIGetActive() != nullptr;
    for (int id : ids::kDocumentElements)
        if (QWidget* w = StatusElement<QWidget>(id))
            w->setEnabled(document);
    if (auto* zoom = findChild<QWidget*>(QStringLiteral("33002")))
        zoom->setEnabled(document);
    if (qx::frame::CRibbonBar* ribbon = GetRibbonBar())
        ribbon->UpdateStates();
}

void CMainFrame::ToggleBar(QWidget* bar)
{
    bar->setVisible(bar->isHidden());
}

bool CMainFrame::IsBarVisible(int id) const
{
    const QWidget* w = findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
    return w && !w->isHidden();
}

void CMainFrame::OnToggleSnap()
{
    theSettings.SnapEnabled = theSettings.SnapEnabled ? 0 : 1;
}

void CMainFrame::OnResetUserInterface()
{
    // The stored layout goes at the next start; this run keeps what it shows.
    qx::Profile().WriteProfileInt(QString::fromLatin1(qx::frame::CApplication::kKitSection),
                                  QStringLiteral("ResetGUI"), 1);
    qx::Profile().Flush();
    qx::ShowMessage(QStringLiteral("You must now restart the application."),
                    m_pApp ? m_pApp->GetAppName() : QString());
}

void CMainFrame::OnCheckForUpdates()
{
    // The page that lists new versions is the one the installation names: a build knows of
    // none by itself, so it asks for none until the profile names one.
    const QString setting = QStringLiteral("UpdateURL");
    const QString url = qx::Profile().GetProfileString(kWorkspace, setting, QString()).trimmed();
    if (url.isEmpty()) {
        qx::ShowMessage(
            QStringLiteral("No address to look for updates at is set. Enter the address of the page "
                           "that lists new versions as \"%1\" in the [%2] section of %3.")
                .arg(setting, kWorkspace, qx::Profile().FileName()),
            QStringLiteral("Quorvex"), qx::PromptIcon::Information);
        return;
    }
    if (!qx::util::OpenInBrowser(url, 1))
        qx::ShowMessage(QStringLiteral("The update page %1 could not be opened: no web browser is set up on "
                                       "this desktop (xdg-open found none).")
                            .arg(url),
                        QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
}

void CMainFrame::OnRecentFile(int index)
{
    CRecentFileList* list = m_pApp ? m_pApp->GetShortList() : nullptr;
    if (!list || index < 0 || index >= list->GetSize() || (*list)[index].isEmpty())
        return;
    // A file that does not open says why and leaves the list; one whose load was stopped with
    // Escape stays: nothing is wrong with it.
    if (!m_pApp->OpenFromUrl((*list)[index]) && !m_pApp->WasOpenCancelled())
        list->Remove(index);
}

void CMainFrame::OnWindows()
{
    qx::frame::CWindowsDialog dialog(this);
    dialog.exec();
}

void CMainFrame::OnNextFile(bool next)
{
    CChildFrame* child = MDIGetActive();
    CQuorvexDoc* document = child ? child->GetDocument() : nullptr;
    if (!m_pApp || !document || document->IsOpenedFromInternet() || document->GetPathName().isEmpty())
        return;
    const QString path = document->GetPathName();
    const QStringList files = qx::frame::ListFolderFiles(QFileInfo(path).absolutePath());
    const int current = qx::frame::FindFolderFile(files, path);
    const int step = next ? 1 : -1;
    for (int i = current + step; i >= 0 && i < files.size(); i += step) {
        if (m_pApp->OpenDocumentFile(files[i])) {
            child->close();
            return;
        }
        // Escape stops the walk instead of moving on to the file after the one given up.
        if (m_pApp->WasOpenCancelled())
            return;
    }
}

void CMainFrame::OnApplicationActive(bool active)
{
    FollowFloatingWindows(active);
}

void CMainFrame::FollowFloatingWindows(bool inUse)
{
    // The reference window and the magnifier float over other programs only while this one is
    // in use and not minimised; their flags stay as they are, so they come back with the program.
    const bool shown = inUse && !isMinimized();
    if (m_pReference && m_bReferenceVisible)
        shown ? m_pReference->Show() : m_pReference->Hide();
    if (m_pMagnifier && m_bMagnifierVisible)
        shown ? m_pMagnifier->Show() : m_pMagnifier->Hide();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FollowFloatingWindows(true);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        m_bEscapePending = true;
    // While a progress display takes in the input, nothing else may start: the document being
    // loaded or written must not be closed or changed under it.
    if (m_bPumping && IsInputEvent(type) && watched->isWidgetType())
        return true;
    if (type == QEvent::ShortcutOverride && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A list or tree of a pane moves its own selection with the arrow keys and keeps Delete;
        // everywhere else the keys are the frame's commands, whose states must be current.
        const bool listKey =
            key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
             key->key() == Qt::Key_Down || key->key() == Qt::Key_Delete);
        if (listKey && qobject_cast<QAbstractItemView*>(watched)) {
            key->accept();
            return true;
        }
        UpdateCommandUI();
    }
    if (type == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched)) &&
        TakeKeypadZoom(*this, static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event)))
        return true;

    if (type == QEvent::Wheel && watched->isWidgetType() &&
        m_pMdiArea->isAncestorOf(static_cast<QWidget*>(watched))) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if ((wheel->modifiers() & Qt::ShiftModifier) && !wheel->angleDelta().isNull()) {
            // Either direction goes to the next window.
            m_pMdiArea->activateNextSubWindow();
            return true;
        }
    }
    if (type == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (watched == m_pMdiArea->viewport()) {
            if (!m_bRibbon) {
                QMenu* menu = CreateBarListMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(menuEvent->globalPos());
            }
            return true;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(watched); tabs && tabs->parent() == m_pMdiArea) {
            const int index = tabs->tabAt(menuEvent->pos());
            const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
            CChildFrame* clicked =
                index >= 0 && index < windows.size() ? qobject_cast<CChildFrame*>(windows[index]) : nullptr;
            QMenu* menu = CreateTabMenu(clicked, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menuEvent->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
