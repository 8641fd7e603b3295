// Construction, layout and destruction of the main frame, and its document windows.
#include "frame/MainFrame.h"

#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "app/gui/QuorvexApp.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "frame/ChildFrame.h"
#include "frame/DetailMagnifier.h"
#include "frame/FrameCommands.h"
#include "frame/PageListControl.h"
#include "markup/MarkupDefaults.h"
#include "markup/ui/MarkupListBar.h"
#include "model/ThumbnailSettings.h"
#include "platform/ProfileStore.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

CMainFrame* g_pMainFrame = nullptr;

namespace ids = qx::frame::ids;

namespace {

// How often the command states follow the documents while the program is idle.
constexpr int kIdleUpdateMs = 250;

QString Id(int id)
{
    return QString::number(id);
}

// A pane whose content another part of the program fills: it says what will be there.
QWidget* Placeholder(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    label->setWordWrap(true);
    return label;
}

} // namespace

CMainFrame::CMainFrame(CQuorvexApp* app) : m_pApp(app)
{
    g_pMainFrame = this;
    setObjectName(Id(128));
    if (m_pApp)
        setWindowTitle(m_pApp->GetAppName());
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("MDIClient"));
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setDocumentMode(true);
    setCentralWidget(m_pMdiArea);

    theSettings.LoadFromRegistry();
    qx::model::LoadThumbnailSettings();
    LoadMarkupSettings();

    m_bRibbon = theSettings.UseRibbon ? TRUE : FALSE;
    m_pCommands = std::make_unique<qx::frame::CFrameCommands>(this);
    CreateCommands();
    if (!m_bRibbon) {
        CreateMenus();
        CreateToolBars();
    }
    CreatePanes();
    CreateStatusBar();
    CreateOutlookBar();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    resizeDocks({m_pMarkupList}, {100}, Qt::Vertical);
    resizeDocks({m_pOutlookBar, m_pToolBox}, {200, 200}, Qt::Horizontal);
    // Runs without a person never show the reference window; its placement stays as it was.
    if (!IsUnattended()) {
        m_pReference = std::make_unique<CReferenceWindow>();
        m_pReference->Create(this);
        m_pReference->hide();
        m_pMagnifier = std::make_unique<CDetailMagnifier>();
        m_pMagnifier->Create(this);
        m_pMagnifier->hide();
    }
    ApplyVisualManager(theSettings.GUILook);
    resize(1024, 768);

    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { OnApplicationActive(state == Qt::ApplicationActive); });
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
        UpdateCommandUI();
        // After the event: a closing window is still in the list while it is deactivated.
        QMetaObject::invokeMethod(this, &CMainFrame::RebuildMenus, Qt::QueuedConnection);
    });
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idle->start(kIdleUpdateMs);
    UpdateCommandUI();

    qx::docview::SetFrameServices(this);
    qx::SetProgressSink(this);

    // A hot folder set to start by itself starts with the frame. A run without a person (the
    // hot folder's own print runs among them) watches nothing.
    if (m_pApp && !IsUnattended() && theSettings.HotFolderEnabled)
        m_pApp->StartHotFolder(theSettings.HotFolder);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    DestroyWindows();
    // The documents close while their frame still answers them.
    for (CChildFrame* child : GetDocumentWindows())
        delete child;
    qx::SetProgressSink(nullptr);
    qx::docview::SetFrameServices(nullptr);
    SaveSettingsAtExit();
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

void CMainFrame::DestroyWindows()
{
    m_bMagnifierVisible = false;
    m_bReferenceVisible = false;
    m_pReference.reset();
    m_pMagnifier.reset();
    if (m_pToolBox) {
        delete m_pToolBox;
        m_pToolBox = nullptr;
    }
    if (m_pApp)
        m_pApp->StopAllHotFolders();
}

void CMainFrame::SaveSettingsAtExit()
{
    // Exactly once, when the frame goes, also when no document was ever opened. A run that read
    // a configuration file keeps the user's stored values as they were.
    if (m_bSettingsSaved || !theSettings.SaveOnExit)
        return;
    m_bSettingsSaved = true;
    if (!m_pApp || !m_pApp->IsUnattended()) {
        theSettings.SaveToRegistry();
        qx::model::SaveThumbnailSettings();
        SaveMarkupSettings();
        return;
    }
    // A run without a person keeps the user's profile, except for what its command line set
    // on purpose.
    const CQXCommandLineInfo& cmd = m_pApp->GetCommandLineInfo();
    qx::ProfileStore& store = qx::Profile();
    if (cmd.m_bSetLog)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Log"), theSettings.ConversionLogEnabled);
    if (cmd.m_bSetMultiFile)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("MultiFile"), theSettings.MultiFile);
    store.Flush();
}

// ---- bars and panes -------------------------------------------------------------------------

void CMainFrame::CreateToolBars()
{
    struct Bar {
        int id;
        const char* caption;
        std::initializer_list<int> commands;
    };
    // The View bar's zoom commands and the Markup bar's tools are the view's and the markup's;
    // their buttons stay disabled until those commands exist.
    const Bar bars[] = {
        {ids::kToolbarMain, "Main", {57601, 32822, 32780, 0, 57607, 32826, 0, ids::kHowDoI}},
        {ids::kToolbarView, "View",
         {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ALL, ID_ZOOM_TO_WIDTH, ID_ZOOM_TO_HEIGHT, ID_ZOOM_WINDOW, ID_ZOOM_PREVIOUS,
          0, ID_ROTATE_LEFT, ID_ROTATE_RIGHT, ID_MIRROR, ID_FLIP}},
        {ids::kToolbarUtils, "Utils",
         {ids::kMagnifier, ids::kReference, 0, ids::kPreviousFile, ids::kNextFile, 0, ID_MONOCHROME, ID_GRAYSCALE,
          ID_NORMAL, ID_TOGGLE_BACKGROUND}},
        {ids::kToolbarMarkup, "Markup", {33003, 1277, 1247}},
    };
    for (const Bar& b : bars) {
        auto* bar = new QToolBar(QString::fromLatin1(b.caption), this);
        bar->setObjectName(Id(b.id));
        bar->setIconSize(QSize(20, 20));
        for (int id : b.commands) {
            if (id == 0)
                bar->addSeparator();
            else if (QAction* action = m_pCommands->Action(id))
                bar->addAction(action);
        }
        m_toolBars.push_back(bar);
    }
    // The top row reads Main, View, Utils; the Markup bar starts a row of its own.
    // The View bar's zoom box: its list of zoom steps; what it does belongs to the view.
    auto* zoom = new QComboBox(m_toolBars[1]);
    zoom->setObjectName(Id(33002));
    zoom->setEditable(true);
    zoom->addItems(ZoomList());
    // Empty until the view shows its zoom there: no step of the list is the zoom of every page.
    zoom->setCurrentIndex(-1);
    zoom->setMinimumWidth(80);
    zoom->setToolTip(QStringLiteral("Zoom"));
    m_toolBars[1]->insertWidget(m_toolBars[1]->actions().value(0), zoom);
    ConnectZoomBox(zoom);
    // The Open button drops down the short list of recent files.
    if (auto* open = qobject_cast<QToolButton*>(m_toolBars[0]->widgetForAction(m_pCommands->Action(57601)))) {
        auto* recent = new QMenu(open);
        recent->setObjectName(Id(132));
        for (int id = ids::kRecentFirst; id <= ids::kRecentLast; ++id)
            recent->addAction(m_pCommands->Action(id));
        connect(recent, &QMenu::aboutToShow, this, [this] {
            const CRecentFileList* list = m_pApp ? m_pApp->GetShortList() : nullptr;
            for (int id = ids::kRecentFirst; id <= ids::kRecentLast; ++id) {
                const int index = id - ids::kRecentFirst;
                const bool used = list && index < list->GetSize() && !(*list)[index].isEmpty();
                QAction* entry = m_pCommands->Action(id);
                entry->setVisible(used);
                if (used)
                    entry->setText(QStringLiteral("&%1 %2").arg(index + 1).arg(list->GetDisplayName(index)));
            }
            UpdateCommandUI();
        });
        open->setMenu(recent);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The Print button drops down Print Direct, Page Setup and Select Area to Print.
    if (auto* print = qobject_cast<QToolButton*>(m_toolBars[0]->widgetForAction(m_pCommands->Action(57607)))) {
        auto* more = new QMenu(print);
        more->setObjectName(Id(269));
        m_pCommands->Fill(more, {32826, 57605, 33039});
        connect(more, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        print->setMenu(more);
        print->setPopupMode(QToolButton::MenuButtonPopup);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBars[0]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[1]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[2]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_toolBars[3]);
}

void CMainFrame::CreatePanes()
{
    m_pMarkupList = new CMarkupListBar(this);
    m_pMarkupList->setAllowedAreas(Qt::BottomDockWidgetArea);
    m_pMarkupList->resize(800, 100);
    addDockWidget(Qt::BottomDockWidgetArea, m_pMarkupList);

    m_pToolBox = new QDockWidget(QStringLiteral("Markup ToolBox"), this);
    m_pToolBox->setObjectName(Id(ids::kToolBox));
    // The toolbox floats and resizes but cannot be closed.
    m_pToolBox->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* pages = new QToolBox(m_pToolBox);
    pages->addItem(Placeholder(QString(), pages), QStringLiteral("Markup ToolBox"));
    m_pToolBox->setWidget(pages);
    m_pToolBox->resize(200, 200);
    addDockWidget(Qt::RightDockWidgetArea, m_pToolBox);
}

void CMainFrame::CreateOutlookBar()
{
    m_pOutlookBar = new QDockWidget(QStringLiteral("Shortcuts"), this);
    m_pOutlookBar->setObjectName(Id(ids::kOutlookBar));
    m_pShortcuts = new QToolBox(m_pOutlookBar);
    m_pShortcuts->setObjectName(QStringLiteral("Shortcuts"));
    if (m_pApp && m_pApp->IsExplorerAvailable() && theSettings.AllowExplorer && !theSettings.HideExplorer)
        m_pShortcuts->addItem(Placeholder(QString(), m_pShortcuts), QStringLiteral("Explorer"));
    else
        theSettings.HideExplorer = 1;

    m_pPageList = new CPageListControl(m_pShortcuts);
    m_pPageList->setObjectName(Id(ids::kPageList));
    m_pPageList->setIconSize(m_sizeThumbnail);
    connect(m_pPageList, &QListWidget::itemClicked, this, &CMainFrame::OnPageListClick);
    m_pShortcuts->addItem(m_pPageList, QStringLiteral("Pages"));

    m_pProjectTree = new QTreeWidget(m_pShortcuts);
    m_pProjectTree->setObjectName(Id(ids::kProjectTree));
    m_pProjectTree->setHeaderHidden(true);
    m_pProjectTree->setRootIsDecorated(true);
    m_pShortcuts->addItem(m_pProjectTree, QStringLiteral("Project"));
    m_pProjectRoot = new QTreeWidgetItem(m_pProjectTree, {QStringLiteral("Project Files")});
    QFont bold = m_pProjectRoot->font(0);
    bold.setBold(true);
    m_pProjectRoot->setFont(0, bold);
    auto* none = new QTreeWidgetItem(m_pProjectRoot, {QStringLiteral("No files in project")});
    none->setData(0, Qt::UserRole, 0);
    m_pProjectRoot->setExpanded(true);

    m_pOutlookBar->setWidget(m_pShortcuts);
    m_pOutlookBar->resize(200, 400);
    addDockWidget(Qt::LeftDockWidgetArea, m_pOutlookBar);
}

int CMainFrame::ApplyVisualManager(int style)
{
    // Styles 0 to 5 were six looks; here they are the light look, except the dark one (4).
    const bool dark = style == 4;
    static bool s_dark = false;
    if (dark != s_dark) {
        s_dark = dark;
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(45, 45, 48));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
            palette.setColor(QPalette::Button, QColor(60, 60, 64));
            palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
            palette.setColor(QPalette::Highlight, QColor(0, 122, 204));
            palette.setColor(QPalette::HighlightedText, Qt::white);
            palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
            palette.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
            palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
        }
        QApplication::setPalette(palette);
    }
    m_pMdiArea->setViewMode(theSettings.MDITabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (theSettings.MDITabs) {
        m_pMdiArea->setTabPosition(theSettings.MDITabsOnTop ? QTabWidget::North : QTabWidget::South);
        m_pMdiArea->setTabShape(style == 2 ? QTabWidget::Triangular : QTabWidget::Rounded);
        m_pMdiArea->setTabsClosable(true);
        m_pMdiArea->setTabsMovable(true);
        // The tab bar exists only now; its right click opens the document tab menu.
        for (QTabBar* tabs : m_pMdiArea->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
            tabs->installEventFilter(this);
    }
    return style;
}

// ---- document windows -------------------------------------------------------------------------

CChildFrame* CMainFrame::AddDocumentWindow(std::unique_ptr<CQuorvexDoc> document)
{
    // The first document window opens maximised, unless a batch run opens one after another.
    const bool first = MDIGetActive() == nullptr;
    auto* child = new CChildFrame(std::move(document));
    m_pMdiArea->addSubWindow(child);
    if (first && !theSettings.IsBatchActive()) {
        child->showMaximized();
    } else {
        // A new window takes most of the area, shifted down and right from the one before it.
        // Before the frame is first shown its area has no size yet; the frame's own size stands in.
        const QSize area = m_pMdiArea->isVisible() ? m_pMdiArea->viewport()->size() : size() - QSize(0, 80);
        const int offset = 24 * static_cast<int>((m_pMdiArea->subWindowList().size() - 1) % 8);
        child->setGeometry(offset, offset, std::max(200, area.width() * 3 / 4),
                           std::max(150, area.height() * 3 / 4));
        child->show();
    }
    m_pMdiArea->setActiveSubWindow(child);
    child->GetActiveView()->OnInitialUpdate();
    UpdateCommandUI();
    // A hidden frame activates no window: the menu follows the documents all the same.
    QMetaObject::invokeMethod(this, &CMainFrame::RebuildMenus, Qt::QueuedConnection);
    return child;
}

std::vector<CChildFrame*> CMainFrame::GetDocumentWindows() const
{
    std::vector<CChildFrame*> out;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(w))
            out.push_back(child);
    return out;
}

CChildFrame* CMainFrame::FindDocumentWindow(const CQuorvexDoc* document) const
{
    for (CChildFrame* child : GetDocumentWindows())
        if (child->GetDocument() == document)
            return child;
    return nullptr;
}

CChildFrame* CMainFrame::FindDocumentWindow(const QString& path) const
{
    for (CChildFrame* child : GetDocumentWindows())
        if (child->GetDocument() && child->GetDocument()->GetPathName() == path)
            return child;
    return nullptr;
}

CChildFrame* CMainFrame::MDIGetActive() const
{
    if (auto* child = qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow()))
        return child;
    // Without a focused window (offscreen, hidden runs) the newest window counts as active.
    const QList<QMdiSubWindow*> list = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    return list.isEmpty() ? nullptr : qobject_cast<CChildFrame*>(list.back());
}

CQuorvexView* CMainFrame::GetActiveView() const
{
    CChildFrame* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

void CMainFrame::MDITile(bool horizontal)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = m_pMdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        if (horizontal) {
            const int top = area.height() * i / n;
            const int bottom = area.height() * (i + 1) / n;
            w->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n;
            const int right = area.width() * (i + 1) / n;
            w->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void CMainFrame::MDICascade()
{
    m_pMdiArea->cascadeSubWindows();
}

void CMainFrame::ActivateFrame()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::OnHandOver(const QString& path)
{
    if (m_pApp && !path.isEmpty())
        m_pApp->OpenDocumentFile(path);
}

BOOL CMainFrame::LoadProject(const QString& path)
{
    if (FAILED(m_project.Load(path)))
        return FALSE;
    qDeleteAll(m_pProjectRoot->takeChildren());
    int count = 0;
    m_project.GetFileCount(count);
    for (int i = 0; i < count; ++i) {
        QString file;
        if (FAILED(m_project.GetFile(i, file)))
            continue;
        auto* item = new QTreeWidgetItem(m_pProjectRoot, {QFileInfo(file).fileName()});
        item->setToolTip(0, file);
        item->setData(0, Qt::UserRole, i + 1);
    }
    if (count == 0)
        new QTreeWidgetItem(m_pProjectRoot, {QStringLiteral("No files in project")});
    m_pProjectRoot->setExpanded(true);
    return TRUE;
}

void CMainFrame::SaveWindowState() const
{
    if (!m_pApp)
        return;
    const QString base = m_pApp->GetRegistryBase();
    qx::ProfileStore& store = qx::Profile();
    store.WriteProfileBinary(QString::fromLatin1(CQuorvexApp::kKitSection), base + QStringLiteral("-Geometry"),
                             saveGeometry());
    store.WriteProfileBinary(QString::fromLatin1(CQuorvexApp::kKitSection), base + QStringLiteral("-State"),
                             saveState());
}

void CMainFrame::RestoreWindowState()
{
    if (m_pApp)
        m_pApp->ReloadWindowPlacement(this);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Each document may refuse (changed markup the user wants to keep working on).
    for (CChildFrame* child : GetDocumentWindows()) {
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    if (m_pApp && !m_pApp->IsUnattended())
        SaveWindowState();
    DestroyWindows();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (!m_pApp)
        return;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            m_pApp->OpenDocumentFile(url.toLocalFile());
    event->acceptProposedAction();
}

bool CMainFrame::IsUnattended() const
{
    return m_pApp && m_pApp->IsUnattended();
}

std::optional<QCursor> CMainFrame::GetToolCursor(int index) const
{
    if (!m_pApp)
        return std::nullopt;
    return m_pApp->GetCursor(index);
}

void CMainFrame::ShowHelpTopic(QWidget* parent, const QString& topic)
{
    if (m_pApp)
        m_pApp->ShowHelpTopic(parent, topic);
}

QString CMainFrame::GetAppName() const
{
    return m_pApp ? m_pApp->GetAppName() : QString();
}
