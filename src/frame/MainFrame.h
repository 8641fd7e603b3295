// The main window: the document windows in an MDI area, the menu bar and toolbars of the classic
// look (or the status bar of the ribbon look), the "Markup Elements", "Markup ToolBox" and
// "Shortcuts" panes, the status bar with the progress of loads and conversions, and the services
// the documents and views ask of their frame. Creating it reads the stored settings; destroying
// it stores them.
#pragma once

#include "app/Project.h"
#include "docview/FrameServices.h"
#include "frame/ChildFrame.h"
#include "platform/Progress.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

#include <memory>
#include <vector>

class CMarkupListBar;
class CQuorvexDoc;
class CDetailMagnifier;
class CPageListControl;
class CProjectTreeCtrl;
class CQuorvexView;
class CReferenceWindow;
class CToolBoxBarEx;
class QComboBox;
class QDockWidget;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QToolBox;
class QTreeWidgetItem;
namespace qx::util {
class CColorButton;
}
namespace qx::frame {
class CApplication;
class CFrameCommands;
class CRibbonBar;
class CRibbonListButton;
struct CommandState;
} // namespace qx::frame

// Numbers of the frame's bars, panes, status elements and commands.
namespace qx::frame::ids {
enum : int {
    kMenuBar = 59398,
    kStatusBar = 59393,
    kToolbarMain = 59392,
    kToolbarUtils = 32836,
    kToolbarView = 32848,
    kToolbarMarkup = 32891,
    kMarkupList = 32982,
    kToolBox = 33022,
    kOutlookBar = 33030,
    kProjectTree = 1001,
    kPageList = 1002,
    // status elements
    kPaneUser = 1434,
    kPaneMessage = 1435,
    kProgressBar = 1436,
    kPageCombo = 1437,
    kScaleCombo = 1438,
    kPaneX = 1125,
    kPaneY = 1126,
    kZoomCombo = 33081,
    kToolbarZoomCombo = 33002,
    kZoomSlider = 33082,
    kRibbonPageCombo = 33080,
    kColorButton = 33098,
    kFillColorButton = 33099,
    // commands
    kWindows = 110,
    kFullScreen = 32787,
    kCheckUpdates = 32808,
    kMagnifier = 32812,
    kReference = 32823,
    kMainToolbar = 32835,
    kMarkupToolbox = 33026,
    kCloseDocument = 32934,
    kTabsOnTop = 32935,
    kTabsAtBottom = 32936,
    kNextFile = 32951,
    kPreviousFile = 32952,
    kResetUi = 32962,
    kHowDoI = 32971,
    kRecentFirst = 33053,
    kRecentLast = 33056,
    kToggleSnap = 1277,
    kFileInformation = 32797,
};
// The boxes and panes of the status bar and the ribbon that serve the active document and have
// no command of their own: they are enabled exactly while a document window is active.
inline constexpr int kDocumentElements[] = {kPaneX,     kPaneY,      kPageCombo,      kScaleCombo,
                                            kZoomCombo, kZoomSlider, kRibbonPageCombo};
} // namespace qx::frame::ids

class CMainFrame : public QMainWindow, public qx::docview::CFrameServices, public qx::ProgressSink {
    Q_OBJECT
public:
    explicit CMainFrame(qx::frame::CApplication* app);
    ~CMainFrame() override;

    // A new document window for an opened document, made active.
    CChildFrame* AddDocumentWindow(std::unique_ptr<CQuorvexDoc> document);
    CChildFrame* FindDocumentWindow(const CQuorvexDoc* document) const;
    // The window of an open document with that path (paths compare case-sensitively).
    CChildFrame* FindDocumentWindow(const QString& path) const;
    CChildFrame* MDIGetActive() const;
    // "plan.plt — Quorvex Pro" while a document is active, the program's name without one.
    void UpdateFrameTitle();
    CChildFrame* GetActiveChild() const { return MDIGetActive(); }
    CQuorvexView* GetActiveView() const;
    std::vector<CChildFrame*> GetDocumentWindows() const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

    // Window arrangement: horizontal tiling stacks the windows one above the other, each the full
    // width; vertical tiling puts them side by side, each the full height.
    void MDITile(bool horizontal);
    void MDICascade();
    // Brings the frame to the front, restoring it when minimised.
    void ActivateFrame();
    // The one place that tells the panes (markup element list, "Pages", page box, reference
    // window, zoom and scale boxes) which document the user looks at: the view that was shown is
    // deactivated and the active one activated. Every road that changes the active document
    // ends here: a window activated, opened or closed, and the end of a batch run.
    void ShowActiveDocument() override;

    // The hand-over of a second start: opens the path.
    void OnHandOver(const QString& path);

    // ---- the "Project" page ----------------------------------------------------------------
    CProject& GetProject() { return m_project; }
    // Rebuilds the project tree from the project: the root "<name> Files" over one item per file,
    // or over "No files in project". Returns 0.
    HRESULT RefreshProjectTree(CProject* project);
    // Replaces the frame's project by a project file (or a batch list) and shows it; E_FAIL when
    // the file cannot be read, and then the project and the tree stay as they were.
    HRESULT LoadProject(const QString& path);
    // The path of the selected file item; E_FAIL without a selected file item or project.
    HRESULT GetSelectedProjectFile(QString& path) const;
    CProjectTreeCtrl* GetProjectTree() const { return m_pProjectTree; }
    // Menu 209, the project tree's context menu.
    QMenu* CreateProjectMenu(QWidget* parent);

    // Stores the window layout under the kit's registry base; restores it.
    void SaveWindowState() const;
    void RestoreWindowState();

    // The zoom steps of the zoom boxes, largest first.
    static const QStringList& ZoomList();
    // Hands what the zoom box is given to the active view.
    void ConnectZoomBox(QComboBox* zoom);
    // The light or dark look of the stored style number, and where the document tabs sit.
    int ApplyVisualManager(int style);
    BOOL IsRibbon() const { return m_bRibbon; }
    BOOL IsFullScreen() const { return isFullScreen() ? TRUE : FALSE; }

    // ---- commands -------------------------------------------------------------------------
    // Runs a command of the frame, or else of the active view, as its menu entry would; FALSE
    // when nobody took it.
    BOOL RunCommand(int id);
    // Enabled and checked state of every command and status element, as before a menu shows.
    void UpdateCommandUI();
    qx::frame::CFrameCommands& Commands() const { return *m_pCommands; }
    // The state of a command: its row's, else the active view's (disabled without a view).
    qx::frame::CommandState GetCommandState(int id) const;
    // The ribbon of the ribbon look; null in the classic look.
    qx::frame::CRibbonBar* GetRibbonBar() const;
    // A row of the line-width gallery came under the pointer (-1: none any more): its width
    // becomes the markup line width, shown at once in the open drop-downs.
    void OnHighlightRibbonListItem(int index, qx::frame::CRibbonListButton* element);
    // The entries of the recent-file list as the File menu shows them; each opens its file.
    QList<QAction*> CreateRecentFileActions(QObject* parent);
    // The menu the classic menu bar shows: 128 (no document) or 129; 0 in the ribbon look.
    int GetMenuId() const { return m_nMenu; }
    // The bar list of the toolbar and client-area context menu.
    QMenu* CreateBarListMenu(QWidget* parent);
    // The context menu of a document tab; remembers the tab's window for "Close Document".
    QMenu* CreateTabMenu(CChildFrame* clicked, QWidget* parent);
    CChildFrame* GetClickedChild() const { return m_pClickedChild; }
    // Opens the next or previous openable file of the active document's folder and closes the
    // active document; nothing when there is none.
    void OnNextFile(bool next);
    void OnToggleSnap();
    // "Drawing Scales": the active view's scale, and optionally the one new views start with.
    void OnDrawingScales();
    // "Options..." (32786): the Options sheet over the settings.
    void OnOptions() override;
    // "Markup Options..." (33052): the Markup category's pages in a sheet of their own.
    void OnMarkupOptions();
    // The markup colour button of the classic Markup toolbar (command 32905): the 40 standard
    // colours, "More Colors..." and a palette that can be torn off.
    qx::util::CColorButton* CreateMarkupColorButton(QWidget* parent);
    // The colour last picked in the colour button of that command; -1 before any pick.
    int GetColorButtonColor(unsigned id) const override;
    // The frame hides behind a notification-area icon with the program's icon and the tip given
    // (minimised instead where there is no notification area to bring it back from).
    void MinimizeToTray(const QString& tip);
    // A click on the icon: the icon goes, the frame shows again.
    void RestoreFromTray();
    QSystemTrayIcon* GetTrayIcon() const { return m_pTrayIcon; }

    // ---- frame services -----------------------------------------------------------------
    void BeginProgress(int ignored, int kind) override;
    BOOL EndProgress() override;
    BOOL SetStatusMessage(const QString& text) override;
    // Runs a command once the current event is done, as a posted command message would.
    void PostCommand(unsigned id) override;
    BOOL ShowCoordinates(double x, double y) override;
    CQuorvexDoc* GetPagesPaneDocument() const override { return m_pPagesDocument; }
    void SetPagesPaneDocument(CQuorvexView* view, CQuorvexDoc* document) override;
    // Rebuilds the "Pages" list and its thumbnails for the document; empties it without one.
    void FillPagesPane(CQuorvexView* view, CQuorvexDoc* document) override;
    // A page's thumbnail at the current thumbnail size: a white black-framed picture, with the
    // page drawn in it when it is asked for, loaded and thumbnails are on; null when no picture
    // can be made.
    QImage RenderPageThumbnail(CQuorvexDoc* document, int page, bool drawPage = true);
    // Draws the thumbnails FillPagesPane left blank, once the pane's view has painted its page:
    // a large drawing is seen in the view before its thumbnails are made.
    void DrawWaitingThumbnails();
    void UpdatePageThumbnail(int page) override;
    // Selects the thumbnail of the page the pane's document shows.
    void FollowPageInPagesPane();
    CPageListControl* GetPageList() const { return m_pPageList; }
    void UpdatePageCombo(int page, int pageCount) override;
    void UpdateScaleCombo(int first, int second) override;
    void SetZoomText(const QString& text) override;
    int GetZoomSliderPos() const override;
    void UpdateColorButtons() override;
    void ReleaseToolboxButton(int type) override;
    void FillMarkupList(CQuorvexView* view, CAnnotate* markup) override;
    BOOL GetSelectedMarkupElement(int* element) override;
    void ExportMarkupList(QFile& file) override;
    void RebuildMarkupList(CQuorvexView* view, CAnnotate* markup) override;
    void SelectMarkupListElement(int element) override;
    CMarkupListBar* GetMarkupListBar() const { return m_pMarkupList; }
    CToolBoxBarEx* GetToolBoxBar() const { return m_pToolBoxBar; }
    // A markup link to a document opens it as another window.
    void OpenDocumentFile(const QString& path) override;
    bool IsUnattended() const override;
    std::optional<QCursor> GetToolCursor(int index) const override;
    void ShowHelpTopic(QWidget* parent, const QString& topic) override;
    QString GetAppName() const override;
    CReferenceWindow* GetReferenceWindow() override { return m_pReference.get(); }
    BOOL ShowReferenceWindow();
    void HideReferenceWindow() override;
    BOOL ShowDetailMagnifier();
    void HideDetailMagnifier() override;
    CDetailMagnifier* GetMagnifierWindow() const { return m_pMagnifier.get(); }
    QImage* GetDetailMagnifier() override;
    int GetDetailMagnifierDpi() const override;
    void DrawMagnifierCrosshair() override;
    BOOL IsMagnifierVisible() const { return m_bMagnifierVisible ? TRUE : FALSE; }
    BOOL IsReferenceVisible() const { return m_bReferenceVisible ? TRUE : FALSE; }

    // ---- the progress sink (qx::Progress) -------------------------------------------------
    BOOL SetProgress(int percent) override;
    void BeginProgress() override;
    void RequestCancel() override;
    void ClearCancel() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    // Construction, in the order the frame is built.
    void CreateCommands();
    // The rows the ribbon and the Markup toolbar need beyond the menus' commands.
    void CreateRibbonCommands();
    // The markup rows: the toolbox command and Markup Options.
    void CreateMarkupCommands();
    // The project commands of the project tree's menu.
    void CreateProjectCommands();
    void CreateProjectTree();
    void OnAddFilesToProject();
    void OnAddLoadedFilesToProject();
    void OnLoadProject();
    void OnSaveProject();
    // A tool of the "Markup ToolBox" was clicked: its action, then its button released unless a
    // lasting tool started.
    void OnToolboxTool();
    // The drawing-scale box and the zoom slider of the status bar act on the view.
    void ConnectMarkupStatusElements();
    // An entry picked in a zoom box.
    void OnZoomBoxPick(const QComboBox* zoom, int index);
    // The colour, line-style and fill buttons of the classic Markup toolbar.
    void AddMarkupStyleButtons(QToolBar* bar);
    // Gives a toolbar button of a command the drop-down of a command menu.
    void AttachCommandMenu(QToolBar* bar, int command, int menuId, QToolButton::ToolButtonPopupMode mode);
    // The Markup toolbar's line-width drop-down, drawn anew at each opening, and its tool menus.
    void SetUpMarkupToolBar(QToolBar* bar);
    void SetCommandImages();
    void CreateMenus();
    // Every command of the view's command table, run on the active view.
    void AddViewCommands();
    // Menu 128 while no document is open, menu 129 while one is; nothing when it is shown already.
    void RebuildMenus();
    void AddRecentFiles(QMenu* file);
    void CreateToolBars();
    void CreatePanes();
    void CreateOutlookBar();
    void CreateStatusBar();
    // Status elements are looked up by number each time: the progress display replaces them.
    // A frame without a status bar (a run without a person) has none, and gets no bar made.
    template <class T> T* StatusElement(int id) const
    {
        const QStatusBar* bar = ExistingStatusBar();
        return bar ? bar->findChild<T*>(QString::number(id)) : nullptr;
    }
    QStatusBar* ExistingStatusBar() const;
    void ClearStatusBar();
    void RepaintStatusBar();
    // Shows or hides a bar or pane by its number.
    void ToggleBar(QWidget* bar);
    bool IsBarVisible(int id) const;
    void OnResetUserInterface();
    void OnCheckForUpdates();
    void OnRecentFile(int index);
    void OnWindows();
    void OnApplicationActive(bool active);
    // The floating windows shown while the program is in use and its frame is not minimised.
    void FollowFloatingWindows(bool inUse);
    // A click on a thumbnail goes to its page in the pane's view.
    void OnPageListClick();
    // Takes a pending Escape press into the abort flag; pumps the input now and then during a
    // progress display so that the press is seen.
    void PollEscape();
    // Writes the settings as the run allows (see the destructor).
    void SaveSettingsAtExit();
    void DestroyWindows();
    // The active view took over from the shown one; with always, the active view tells the
    // panes again even when it is the one shown.
    void FollowActiveDocument(bool always);

    qx::frame::CApplication* m_pApp;
    std::unique_ptr<qx::frame::CFrameCommands> m_pCommands;
    QMdiArea* m_pMdiArea = nullptr;
    CMarkupListBar* m_pMarkupList = nullptr;
    QDockWidget* m_pToolBox = nullptr;
    CToolBoxBarEx* m_pToolBoxBar = nullptr;
    QDockWidget* m_pOutlookBar = nullptr;
    QToolBox* m_pShortcuts = nullptr;
    CProjectTreeCtrl* m_pProjectTree = nullptr;
    QTreeWidgetItem* m_pProjectRoot = nullptr;
    std::vector<QToolBar*> m_toolBars;
    std::unique_ptr<CReferenceWindow> m_pReference;
    std::unique_ptr<CDetailMagnifier> m_pMagnifier;
    CPageListControl* m_pPageList = nullptr;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    CQuorvexDoc* m_pPagesDocument = nullptr;
    // A second view of the pane's document may close while the document stays.
    QPointer<CQuorvexView> m_pPagesView;
    QPointer<CChildFrame> m_pClickedChild;
    // The view whose document the panes show; whether the panes wait for a new window's first
    // update before they follow it; whether the frame is going with its windows.
    QPointer<CQuorvexView> m_pShownView;
    bool m_bAddingWindow = false;
    bool m_bLeaving = false;
    CProject m_project;
    // Copy of "useribbon" taken at creation: the look stays for the whole run.
    BOOL m_bRibbon = FALSE;
    int m_nMenu = 0;
    BOOL m_bAbort = FALSE;
    bool m_bEscapePending = false;
    bool m_bProgressShown = false;
    bool m_bPumping = false;
    bool m_bMagnifierVisible = false;
    bool m_bReferenceVisible = false;
    bool m_bSettingsSaved = false;
    QElapsedTimer m_sincePump;
    // The short and long side of a thumbnail, and the size chosen at the last fill.
    int m_nThumbnailWidth = 90;
    int m_nThumbnailHeight = 120;
    QSize m_sizeThumbnail{90, 120};
    // The document whose thumbnails wait to be drawn, and since when.
    CQuorvexDoc* m_pThumbnailsWaiting = nullptr;
    QElapsedTimer m_thumbnailsWaitingSince;
};

// The one main frame, from its construction to the end of the run.
extern CMainFrame* g_pMainFrame;
