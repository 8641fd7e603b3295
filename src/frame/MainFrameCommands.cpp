// The frame's commands, menus and context menus, and the window events it answers: bar and pane
// toggles, full screen, document tabs, stepping through a folder's files, the recent files, the
// reset of the layout, help, and Escape during a progress display.
#include "frame/MainFrame.h"

#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "docview/PenTableDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "docview/print/PrintSetup.h"
#include "frame/AboutDlg.h"
#include "frame/ChildFrame.h"
#include "frame/DetailMagnifier.h"
#include "frame/FolderFiles.h"
#include "frame/FrameCommands.h"
#include "frame/RibbonBar.h"
#include "frame/WindowsDialog.h"
#include "docview/MarkupDialogs.h"
#include "markup/MarkupDefaults.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "util/SystemHelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace ids = qx::frame::ids;
using qx::frame::CommandState;

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
constexpr int kAboutCommand = 57664;
// Where "Check for Updates..." points unless the profile names another page.
const QString kDefaultUpdateUrl = QStringLiteral("https://quorvex.example/update");

// The bar list: the toggles of the toolbars and panes, and the reset of the layout.
constexpr std::initializer_list<int> kBarList = {ids::kMainToolbar, ids::kMarkupList,   ids::kToolbarMarkup,
                                                 ids::kMarkupToolbox, ids::kOutlookBar, ids::kToolbarUtils,
                                                 ids::kToolbarView, 0,                  ids::kResetUi};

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

} // namespace

void CMainFrame::CreateCommands()
{
    auto& c = *m_pCommands;
    const auto always = [] { return CommandState{}; };
    const auto doc = [this] { return CommandState{MDIGetActive() != nullptr}; };
    CQuorvexApp* app = m_pApp;
    const auto appCommand = [app](void (CQuorvexApp::*handler)()) -> qx::frame::CFrameCommands::Handler {
        if (!app)
            return {};
        return [app, handler] { (app->*handler)(); };
    };

    // The application's file commands.
    c.Add(57601, QStringLiteral("&Open..."), appCommand(&CQuorvexApp::OnFileOpen), always, QKeySequence::Open);
    c.Add(32822, QStringLiteral("Open From &Internet..."), appCommand(&CQuorvexApp::OnOpenFromInternet), always);
    c.Add(32788, QStringLiteral("Close &All"), appCommand(&CQuorvexApp::OnCloseAll), doc);
    c.Add(32805, QStringLiteral("Batch &Convert..."), appCommand(&CQuorvexApp::OnBatchConvert), always);
    c.Add(32804, QStringLiteral("Batch &Print..."), appCommand(&CQuorvexApp::OnBatchPrint), always);
    c.Action(32804)->setStatusTip(QStringLiteral("Open the batch print dialog"));
    c.Add(
        32780, QStringLiteral("&Save As..."),
        [this] {
            if (CQuorvexView* view = GetActiveView(); view && view->GetDocument())
                view->GetDocument()->OnFileSaveAs();
        },
        doc, QKeySequence(Qt::Key_F12));
    c.Action(32780)->setStatusTip(QStringLiteral("Save loaded file as another format"));
    c.Add(57665, QStringLiteral("E&xit"), [this] { close(); }, always);
    c.Add(57650, QStringLiteral("&Cascade"), [this] { MDICascade(); }, doc);
    c.Add(57651, QStringLiteral("Tile &Horizontally"), [this] { MDITile(true); }, doc);
    c.Add(57652, QStringLiteral("Tile &Vertically"), [this] { MDITile(false); }, doc);

    // Printing goes to the active view; the page setup sheet and the printer setup need none.
    const auto activeView = [this](void (CQuorvexView::*handler)()) {
        return [this, handler] {
            if (CQuorvexView* view = GetActiveView())
                (view->*handler)();
        };
    };
    c.Add(57607, QStringLiteral("&Print..."), activeView(&CQuorvexView::OnFilePrint), doc, QKeySequence::Print);
    c.Add(32826, QStringLiteral("Print &Direct..."), activeView(&CQuorvexView::OnPrintDirect), doc);
    c.Action(32826)->setStatusTip(QStringLiteral("Send HPGL file directly to printer"));
    c.Add(57605, QStringLiteral("Page Set&up..."), [] { theSettings.EditPageSetup(); }, always);
    c.Add(57606, QStringLiteral("P&rint Setup..."), [this] { qx::print::RunPrintSetup(this); }, always);
    // The PDF Publisher has no menu text of its own: its label is the ribbon's.
    const QString publishLabel = theSettings.GetTranslatedString(50, 32);
    c.Add(ID_PDF_PUBLISHER, publishLabel.isEmpty() ? QStringLiteral("Publish PDF") : publishLabel,
          activeView(&CQuorvexView::OnPdfPublisher), [this] {
              const CQuorvexView* view = GetActiveView();
              return CommandState{view && view->OnUpdatePdfPublisher()};
          });
    c.Add(33039, QStringLiteral("&Select Area to Print"), activeView(&CQuorvexView::OnSelectPrintRegion), [this] {
        CQuorvexView* view = GetActiveView();
        return CommandState{view != nullptr, view && view->GetToolMode() == TOOLMODE_PRINTREGION ? 1 : 0};
    });
    qx::print::InstallPrintEditors([this]() -> CQuorvexDoc* {
        CQuorvexView* view = GetActiveView();
        return view ? view->GetDocument() : nullptr;
    });
    c.Add(32786, QStringLiteral("Options..."), [this] { OnOptions(); }, always);
    c.Add(33070, QStringLiteral("Hot Folder Printing..."), [this] { OnHotFolderPrinting(); }, always);
    c.Add(33003, QStringLiteral("Edit Drawing Scales"), [this] { OnDrawingScales(); }, always);
    c.Add(ID_EXTRACT_TEXT, QStringLiteral("E&xtract Text..."),
          [this] {
              if (CQuorvexView* view = GetActiveView())
                  view->OnCommand(ID_EXTRACT_TEXT);
          },
          [this] {
              const CQuorvexView* view = GetActiveView();
              return CommandState{view && view->IsCommandEnabled(ID_EXTRACT_TEXT)};
          });
    c.Add(1247, QStringLiteral("Toggle Orthogonal Drawing Mode"),
          [] { theMarkupDefaults.Ortho = theMarkupDefaults.Ortho ? 0 : 1; },
          [] { return CommandState{true, theMarkupDefaults.Ortho ? 1 : 0}; }, QKeySequence(Qt::Key_F8));
    c.Add(ids::kToggleSnap, QStringLiteral("Toggle Snap Mode"), [this] { OnToggleSnap(); },
          [] { return CommandState{true, theSettings.SnapEnabled ? 1 : 0}; });

    // The view's commands go to the active view.
    struct ViewCommand {
        unsigned id;
        const char* text;
    };
    const ViewCommand viewCommands[] = {
        {ID_ZOOM_IN, "Zoom &In"},          {ID_ZOOM_OUT, "Zoom &Out"},         {ID_ZOOM_ALL, "Zoom &All"},
        {ID_ZOOM_TO_WIDTH, "Zoom to &Width"}, {ID_ZOOM_TO_HEIGHT, "Zoom to &Height"},
        {ID_ZOOM_WINDOW, "Zoom &Window"},  {ID_ZOOM_PREVIOUS, "Zoom &Previous"},
        {ID_ROTATE_LEFT, "Rotate &Left"},  {ID_ROTATE_RIGHT, "Rotate &Right"}, {ID_MIRROR, "&Mirror"},
        {ID_FLIP, "&Flip"},                {ID_MONOCHROME, "&Monochrome"},     {ID_GRAYSCALE, "&Grayscale"},
        {ID_NORMAL, "&Normal Colors"},     {ID_TOGGLE_BACKGROUND, "Toggle &Background"},
    };
    for (const ViewCommand& v : viewCommands) {
        const unsigned id = v.id;
        c.Add(static_cast<int>(id), QString::fromLatin1(v.text),
              [this, id] {
                  if (CQuorvexView* view = GetActiveView())
                      view->OnCommand(id);
              },
              doc);
    }

    // The markup tools, attributes and edits go to the active view.
    const ViewCommand markupCommands[] = {
        {32888, "Draw Line"}, {32903, "Freehand Drawing"}, {32886, "Draw Rectangle"}, {32885, "Draw Ellipse"},
        {32904, "Draw Polygon"}, {32902, "Place Arrow"}, {32887, "Draw Text"}, {32953, "Place Arrowed Text"},
        {32974, "Revision Cloud"}, {32989, "Add Note"}, {33095, "Sound File"}, {33088, "Eraser"},
        {33089, "Erase Rectangle"}, {33090, "Erase Polygon"}, {33092, "Dimension Line"},
        {33093, "Area Measurement"}, {33087, "Draw Polyline"}, {32884, "Select"}, {32975, "&Delete"},
        {32955, "Send to Back"}, {32954, "Bring to Front"}, {32907, "&Layers..."}, {32900, "&Show Markups"},
        {33074, "Highlight Path"}, {32919, "Insert Picture"}, {32920, "From Clipboard"}, {32921, "From File..."},
        {33108, "Insert Symbol from Library..."}, {32909, "Highlight Mode"}, {32905, "Color"},
        {32910, "&Outlined"}, {32911, "&Solid"}, {32912, "&Horizontal Hatch"}, {32913, "&Vertical Hatch"},
        {32914, "&Cross Hatch"}, {32915, "Diagonal Hatch"}, {32916, "Diagonal Cross Hatch"},
        {32945, "Solid"}, {32946, "Dashed"}, {32947, "Dotted"}, {32948, "Dash-Dot"}, {32949, "Dash-Dot-Dot"},
        {33017, "More widths..."}, {33100, "Custom Line Width..."}, {32917, "&Properties..."},
        {32983, "&Goto Element"}, {32992, "Properties..."}, {33066, "&Delete"}, {33067, "&Export..."}, {33057, "Change Layer..."},
        {33058, "Change Layer..."}, {33059, "&Orthogonal Mode"}, {32984, "&None"}, {32985, "&Accepted"},
        {32986, "&Completed"}, {32987, "&Rejected"}, {32993, "&Options..."},
        {57637, "&Paste Markup Element"}, {57643, "&Undo"},
    };
    for (const ViewCommand& v : markupCommands) {
        const unsigned id = v.id;
        c.Add(static_cast<int>(id), QString::fromLatin1(v.text),
              [this, id] {
                  if (CQuorvexView* view = GetActiveView(); view && view->IsMarkupCommandEnabled(id))
                      view->OnCommand(id);
              },
              [this, id] {
                  const CQuorvexView* view = GetActiveView();
                  return CommandState{view && view->IsMarkupCommandEnabled(id),
                                      (id == 33059 && theMarkupDefaults.Ortho) ||
                                              (view && view->IsMarkupCommandChecked(id))
                                          ? 1
                                          : 0};
              });
    }
    for (unsigned id = 33006; id <= 33016; ++id)
        c.Add(static_cast<int>(id), QStringLiteral("%1 mm").arg(LineWidthTable[id - 33006]),
              [this, id] {
                  if (CQuorvexView* view = GetActiveView())
                      view->OnCommand(id);
              },
              [this, id] {
                  const CQuorvexView* view = GetActiveView();
                  return CommandState{view != nullptr, view && view->IsMarkupCommandChecked(id) ? 1 : 0};
              });

    // The pen commands need a drawing with pens; the pen table settings need no document.
    const auto pens = [this] {
        const CQuorvexView* view = GetActiveView();
        return CommandState{view && view->HasPens()};
    };
    c.Add(
        32806, QStringLiteral("Pen &Table..."),
        [this] {
            if (CQuorvexView* view = GetActiveView())
                view->OnPenTable();
        },
        pens, QKeySequence(Qt::CTRL | Qt::Key_T));
    c.Add(
        32803, QStringLiteral("Pen &Visibility Control..."),
        [this] {
            if (CQuorvexView* view = GetActiveView())
                view->OnPenVisibility();
        },
        pens);
    c.Add(32807, QStringLiteral("Pen Table &Settings..."), [this] { qx::docview::EditPenTableSettings(this); }, always);

    // The frame's own commands.
    c.Add(ids::kFullScreen, QStringLiteral("&Full Screen"),
          [this] { isFullScreen() ? showNormal() : showFullScreen(); },
          [this] { return CommandState{true, isFullScreen() ? 1 : 0}; });
    c.Add(ids::kCheckUpdates, QStringLiteral("Check for &Updates..."), [this] { OnCheckForUpdates(); }, always);
    c.Add(ids::kMagnifier, QStringLiteral("&Detail Magnifier"),
          [this] { m_bMagnifierVisible ? HideDetailMagnifier() : void(ShowDetailMagnifier()); },
          [this] { return CommandState{MDIGetActive() != nullptr, m_bMagnifierVisible ? 1 : 0}; });
    c.Add(ids::kReference, QStringLiteral("&Reference Window"),
          [this] { m_bReferenceVisible ? HideReferenceWindow() : void(ShowReferenceWindow()); },
          [this] { return CommandState{MDIGetActive() != nullptr, m_bReferenceVisible ? 1 : 0}; });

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
                const bool exists = findChild<QWidget*>(QString::number(bar), Qt::FindDirectChildrenOnly) != nullptr;
                return CommandState{exists, IsBarVisible(bar) ? 1 : 0};
            });
    }

    c.Add(ids::kWindows, QStringLiteral("Windows..."), [this] { OnWindows(); }, always);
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
    c.Add(ids::kTabsOnTop, QStringLiteral("Tabs on &Top"), [tabs] { tabs(1); },
          [] { return CommandState{theSettings.MDITabs != 0, theSettings.MDITabsOnTop == 1 ? 1 : 0}; });
    c.Add(ids::kTabsAtBottom, QStringLiteral("Tabs at &Bottom"), [tabs] { tabs(0); },
          [] { return CommandState{theSettings.MDITabs != 0, theSettings.MDITabsOnTop == 0 ? 1 : 0}; });
    const auto stepping = [this] {
        CChildFrame* child = MDIGetActive();
        return CommandState{child && child->GetDocument() && !child->GetDocument()->IsOpenedFromInternet()};
    };
    c.Add(ids::kNextFile, QStringLiteral("Next File"), [this] { OnNextFile(true); }, stepping);
    c.Add(ids::kPreviousFile, QStringLiteral("Previous File"), [this] { OnNextFile(false); }, stepping);
    c.Add(ids::kResetUi, QStringLiteral("Reset &User Interface"), [this] { OnResetUserInterface(); }, always);
    c.Add(kAboutCommand, QStringLiteral("&About Quorvex..."),
          [this] {
              CAboutDlg about(this);
              about.exec();
          },
          always);
    c.Add(ids::kHowDoI, QStringLiteral("How Do &I..."),
          [this] {
              if (m_pApp)
                  m_pApp->ShowHelpTopic(this, QStringLiteral("howto.htm"));
          },
          always);
    for (int id = ids::kRecentFirst; id <= ids::kRecentLast; ++id) {
        const int index = id - ids::kRecentFirst;
        c.Add(id, QString(), [this, index] { OnRecentFile(index); },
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

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(ids::kMenuBar));
    auto& c = *m_pCommands;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    c.Fill(file, {57601, 32822, 32780, ID_PDF_PUBLISHER, 32788, 0, 57607, 32826, 57605, 57606, 0, 32805, 32804});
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
    c.Fill(file, {57665});

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* bars = view->addMenu(QStringLiteral("&Toolbars and Docking Windows"));
    bars->setObjectName(QStringLiteral("32854"));
    c.Fill(bars, kBarList);
    c.Fill(view, {0, ids::kFullScreen, 0, ids::kMagnifier, ids::kReference, 0, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ALL,
                  ID_ZOOM_TO_WIDTH, ID_ZOOM_TO_HEIGHT, ID_ZOOM_WINDOW, ID_ZOOM_PREVIOUS, 0, ID_ROTATE_LEFT,
                  ID_ROTATE_RIGHT, ID_MIRROR, ID_FLIP, 0, ID_MONOCHROME, ID_GRAYSCALE, ID_NORMAL, ID_TOGGLE_BACKGROUND, 0, 32806, 32803});
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    c.Fill(tools, {32786, 33070, 32807, 0, ID_EXTRACT_TEXT});
    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    c.Fill(window, {57650, 57651, 57652, 0, ids::kNextFile, ids::kPreviousFile, 0, ids::kTabsOnTop,
                    ids::kTabsAtBottom, 0, ids::kWindows});
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    c.Fill(help, {ids::kHowDoI, ids::kCheckUpdates, 0, kAboutCommand});
    for (QMenu* menu : {file, view, bars, tools, window, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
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
    m_pCommands->UpdateAll();
    const bool document = MDIGetActive() != nullptr;
    for (int id : {ids::kPaneX, ids::kPaneY, ids::kPageCombo, ids::kScaleCombo, ids::kZoomCombo, ids::kZoomSlider})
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
    qx::Profile().WriteProfileInt(QString::fromLatin1(CQuorvexApp::kKitSection), QStringLiteral("ResetGUI"), 1);
    qx::Profile().Flush();
    qx::ShowMessage(QStringLiteral("You must now restart the application."),
                    m_pApp ? m_pApp->GetAppName() : QString());
}

void CMainFrame::OnCheckForUpdates()
{
    const QString url = qx::Profile().GetProfileString(kWorkspace, QStringLiteral("UpdateURL"), kDefaultUpdateUrl);
    qx::util::OpenInBrowser(url, 1);
}

void CMainFrame::OnRecentFile(int index)
{
    CRecentFileList* list = m_pApp ? m_pApp->GetShortList() : nullptr;
    if (!list || index < 0 || index >= list->GetSize() || (*list)[index].isEmpty())
        return;
    if (!m_pApp->OpenDocumentFile((*list)[index]))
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

    if (type == QEvent::Wheel && watched->isWidgetType() && m_pMdiArea->isAncestorOf(static_cast<QWidget*>(watched))) {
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
            CChildFrame* clicked = index >= 0 && index < windows.size() ? qobject_cast<CChildFrame*>(windows[index])
                                                                         : nullptr;
            QMenu* menu = CreateTabMenu(clicked, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menuEvent->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
