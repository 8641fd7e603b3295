// Construction, layout and destruction of the main frame, and its document windows.
#include "frame/MainFrame.h"

#include "app/QXCommandLineInfo.h"
#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "app/CommandLineSwitches.h"
#include "frame/Application.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "docview/print/PrinterRecord.h"
#include "frame/ChildFrame.h"
#include "frame/DetailMagnifier.h"
#include "frame/ExplorerFrameWnd.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"
#include "frame/PageListControl.h"
#include "frame/RibbonBar.h"
#include "frame/ToolBoxBarEx.h"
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
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

CMainFrame* g_pMainFrame = nullptr;

namespace ids = qx::frame::ids;

namespace {

// How often the command states follow the documents while the program is idle.
constexpr int kIdleUpdateMs = 250;

QString Id(int id)
{
    return QString::number(id);
}

// The whole palette of a look: every role in every colour group, so that no bar, pane, menu or
// dialog keeps a colour of the other look and every check and radio mark has contrast.
QPalette LookPalette(bool dark)
{
    if (!dark)
        return QApplication::style()->standardPalette();
    const QColor window(49, 54, 59), text(239, 240, 241), base(35, 38, 41), button(59, 64, 69);
    const QColor disabledText(130, 135, 140), highlight(61, 174, 233);
    QPalette palette(window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabledText : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Text, off ? disabledText : text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, off ? disabledText : text);
        palette.setColor(group, QPalette::BrightText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Light, QColor(76, 82, 88));
        palette.setColor(group, QPalette::Midlight, QColor(66, 72, 78));
        palette.setColor(group, QPalette::Mid, QColor(42, 46, 50));
        palette.setColor(group, QPalette::Dark, QColor(30, 33, 36));
        palette.setColor(group, QPalette::Shadow, QColor(20, 22, 24));
        palette.setColor(group, QPalette::Highlight, off ? button : highlight);
        palette.setColor(group, QPalette::HighlightedText, off ? disabledText : QColor(255, 255, 255));
        palette.setColor(group, QPalette::Link, highlight);
        palette.setColor(group, QPalette::LinkVisited, QColor(155, 89, 182));
    }
    return palette;
}

// Draws the style's check boxes and radio buttons, and on a dark palette rings them with the
// text colour: the style's own rim is a shade of the window colour, which all but vanishes on a
// dark menu or dialog and leaves an unticked box unseen.
class CLookStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // A run that shows no window wants none of the style's icons either: a document window asks
    // for its title bar's as it is made, and reading them starts every image format plug-in.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        return qx::frame::IconsWanted() ? QProxyStyle::standardIcon(icon, option, widget) : QIcon();
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) ||
            option->palette.color(QPalette::Window).lightnessF() >= 0.5)
            return;
        QColor rim = option->palette.color(QPalette::Text);
        rim.setAlphaF(0.55f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(rim, 1));
        painter->setBrush(Qt::NoBrush);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(box);
        else
            painter->drawRect(box);
        painter->restore();
    }
};

} // namespace

void CMainFrame::SetCommandImages()
{
    for (QAction* action : findChildren<QAction*>()) {
        bool numbered = false;
        const unsigned id = action->objectName().toUInt(&numbered);
        if (!numbered)
            continue;
        const QIcon icon = qx::frame::CommandIcon(id);
        if (icon.isNull())
            continue;
        action->setIcon(icon);
        // A menu entry that carries a check mark shows the mark, not its image: styles draw a
        // checked image as a pressed button, which hides the state in a menu.
        action->setIconVisibleInMenu(!action->isCheckable());
    }
}

CMainFrame::CMainFrame(qx::frame::CApplication* app) : m_pApp(app)
{
    g_pMainFrame = this;
    setObjectName(Id(128));
    setWindowIcon(qx::frame::AppIcon());
    QApplication::setWindowIcon(qx::frame::AppIcon());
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
    qx::print::GivePaperToAppPrinter(theSettings.Orientation, theSettings.PaperSize);

    m_bRibbon = theSettings.UseRibbon ? TRUE : FALSE;
    m_pCommands = std::make_unique<qx::frame::CFrameCommands>(this);
    CreateCommands();
    CreateRibbonCommands();
    CreateMarkupCommands();
    CreateProjectCommands();
    SetCommandImages();
    // A run without a person shows no window: it gets the commands, which the documents use,
    // but no menus, bars, ribbon, panes or status bar to reach them by. Every use of a pane or a
    // status element checks that it is there.
    const bool shown = !IsUnattended();
    if (shown && !m_bRibbon) {
        CreateMenus();
        CreateToolBars();
    }
    if (shown) {
        CreatePanes();
        CreateStatusBar();
        CreateOutlookBar();
    }
    if (shown && m_bRibbon && qx::frame::BuildRibbonBar(this))
        UpdateColorButtons();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    if (shown) {
        resizeDocks({m_pMarkupList}, {100}, Qt::Vertical);
        resizeDocks({m_pOutlookBar, m_pToolBox}, {200, 200}, Qt::Horizontal);
    }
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
    // The first size fits a small screen too (800 x 600): the status bar stays in view.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    resize(std::min(1024, room.width()), std::min(768, room.height()));

    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { OnApplicationActive(state == Qt::ApplicationActive); });
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
        FollowActiveDocument(false);
        UpdateCommandUI();
        UpdateFrameTitle();
        // After the event: a closing window is still in the list while it is deactivated.
        QMetaObject::invokeMethod(this, &CMainFrame::RebuildMenus, Qt::QueuedConnection);
    });
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateFrameTitle);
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
    // The windows that go with the frame show nothing on the way out.
    m_bLeaving = true;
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
        m_pToolBoxBar = nullptr;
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
        qx::print::TakePaperFromAppPrinter(theSettings.Orientation, theSettings.PaperSize);
        theSettings.SaveToRegistry();
        qx::model::SaveThumbnailSettings();
        SaveMarkupSettings();
        return;
    }
    // A run without a person keeps the user's profile, except for what its command line set
    // on purpose.
    qx::app::StoreCommandLineSwitches(m_pApp->GetCommandLineInfo());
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
        {ids::kToolbarView,
         "View",
         {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ALL, ID_ZOOM_TO_WIDTH, ID_ZOOM_TO_HEIGHT, ID_ZOOM_WINDOW,
          ID_ZOOM_PREVIOUS, 0, ID_ROTATE_LEFT, ID_ROTATE_RIGHT, ID_MIRROR, ID_FLIP}},
        {ids::kToolbarUtils,
         "Utils",
         {ids::kMagnifier, ids::kReference, 0, ids::kPreviousFile, ids::kNextFile, 0, ID_MONOCHROME,
          ID_GRAYSCALE, ID_NORMAL, ID_TOGGLE_BACKGROUND}},
        {ids::kToolbarMarkup, "Markup", {33003, ids::kToggleSnap, ID_ORTHOGONAL, 0, 32890}},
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
    zoom->setObjectName(Id(ids::kToolbarZoomCombo));
    zoom->setEditable(true);
    zoom->addItems(ZoomList());
    // Empty until the view shows its zoom there: no step of the list is the zoom of every page.
    zoom->setCurrentIndex(-1);
    // Wide enough for the longest zoom a view reports ("1181.21%") whatever the list holds.
    zoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    zoom->setMinimumContentsLength(9);
    zoom->setToolTip(QStringLiteral("Zoom"));
    m_toolBars[1]->insertWidget(m_toolBars[1]->actions().value(0), zoom);
    ConnectZoomBox(zoom);
    // The Open button drops down the recent files, as the File menu lists them.
    if (auto* open = qobject_cast<QToolButton*>(m_toolBars[0]->widgetForAction(m_pCommands->Action(57601)))) {
        auto* recent = new QMenu(open);
        recent->setObjectName(Id(132));
        connect(recent, &QMenu::aboutToShow, this, [this, recent] {
            recent->clear();
            recent->addActions(CreateRecentFileActions(recent));
        });
        open->setMenu(recent);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The Print button drops down Print Direct, Page Setup and Select Area to Print.
    if (auto* print =
            qobject_cast<QToolButton*>(m_toolBars[0]->widgetForAction(m_pCommands->Action(57607)))) {
        auto* more = new QMenu(print);
        more->setObjectName(Id(269));
        m_pCommands->Fill(more, {32826, 57605, 33039});
        connect(more, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        print->setMenu(more);
        print->setPopupMode(QToolButton::MenuButtonPopup);
    }
    SetUpMarkupToolBar(m_toolBars[3]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[0]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[1]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[2]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_toolBars[3]);
}

void CMainFrame::CreatePanes()
{
    m_pMarkupList = new CMarkupListBar(this);
    m_pMarkupList->setObjectName(QString::number(ids::kMarkupList));
    m_pMarkupList->SetCommandFiller([this](QMenu* menu, std::initializer_list<int> commandIds) {
        UpdateCommandUI();
        Commands().Fill(menu, commandIds);
    });
    m_pMarkupList->setAllowedAreas(Qt::BottomDockWidgetArea);
    m_pMarkupList->resize(800, 100);
    m_pMarkupList->setWindowIcon(qx::frame::StripIcon(259, 0));
    addDockWidget(Qt::BottomDockWidgetArea, m_pMarkupList);

    m_pToolBox = new QDockWidget(QStringLiteral("Markup ToolBox"), this);
    m_pToolBox->setObjectName(Id(ids::kToolBox));
    m_pToolBox->setWindowIcon(qx::frame::StripIcon(262, 0));
    // The toolbox floats and resizes but cannot be closed.
    m_pToolBox->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pToolBoxBar = new CToolBoxBarEx(m_pCommands.get(), m_pToolBox);
    m_pToolBoxBar->m_bRibbon = m_bRibbon;
    m_pToolBoxBar->OnCreate();
    m_pToolBox->setWidget(m_pToolBoxBar);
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
        m_pShortcuts->addItem(new CExplorerFrameWnd(m_pShortcuts), qx::frame::StripIcon(265, 0),
                              QStringLiteral("Explorer"));
    else
        theSettings.HideExplorer = 1;

    m_pPageList = new CPageListControl(m_pShortcuts);
    m_pPageList->setObjectName(Id(ids::kPageList));
    m_pPageList->setIconSize(m_sizeThumbnail);
    connect(m_pPageList, &QListWidget::itemClicked, this, &CMainFrame::OnPageListClick);
    m_pShortcuts->addItem(m_pPageList, qx::frame::StripIcon(265, 2), QStringLiteral("Pages"));

    CreateProjectTree();

    m_pOutlookBar->setWidget(m_pShortcuts);
    m_pOutlookBar->resize(200, 400);
    addDockWidget(Qt::LeftDockWidgetArea, m_pOutlookBar);
}

int CMainFrame::ApplyVisualManager(int style)
{
    // Styles 0 to 5 were six looks; here they are the light look, except the dark one (4).
    const bool dark = style == 4;
    static int s_look = -1;
    if (s_look != (dark ? 1 : 0)) {
        s_look = dark ? 1 : 0;
        if (!dynamic_cast<CLookStyle*>(QApplication::style()))
            QApplication::setStyle(new CLookStyle(QStyleFactory::create(QApplication::style()->name())));
        QApplication::setPalette(LookPalette(dark));
        qx::frame::SetDarkIcons(dark);
    }
    // Tabs are laid out by their captions' sizes: a run without a person has no use for them.
    const bool tabs = theSettings.MDITabs && !IsUnattended();
    m_pMdiArea->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (tabs) {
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
    // A window nobody sees needs no caption or title bar: laying them out measures text, and
    // measuring text loads the system's font set, which a run without a person does without.
    if (IsUnattended())
        child->setWindowTitle(QString());
    m_pMdiArea->addSubWindow(child,
                             IsUnattended() ? Qt::SubWindow | Qt::FramelessWindowHint : Qt::WindowFlags());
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
    // The panes follow the new view once it has had its first update (its zoom and page).
    m_bAddingWindow = true;
    m_pMdiArea->setActiveSubWindow(child);
    child->GetActiveView()->OnInitialUpdate();
    m_bAddingWindow = false;
    connect(child, &CChildFrame::closed, this, [this] { FollowActiveDocument(false); });
    FollowActiveDocument(false);
    UpdateCommandUI();
    UpdateFrameTitle();
    // A hidden frame activates no window: the menu follows the documents all the same.
    QMetaObject::invokeMethod(this, &CMainFrame::RebuildMenus, Qt::QueuedConnection);
    return child;
}

void CMainFrame::UpdateFrameTitle()
{
    // The active document first, as desktop programs name what they show.
    const QString program = m_pApp ? m_pApp->GetAppName() : QStringLiteral("Quorvex");
    const CChildFrame* child = MDIGetActive();
    const QString title = child && child->GetDocument()
                              ? child->GetDocument()->GetTitle() + QStringLiteral(" \u2014 ") + program
                              : program;
    if (title != windowTitle())
        setWindowTitle(title);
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
    // A closed window stays in the area until it is freed; it shows no document any more.
    const auto open = [](QMdiSubWindow* window) {
        auto* child = qobject_cast<CChildFrame*>(window);
        return child && !child->IsClosed() ? child : nullptr;
    };
    if (CChildFrame* child = open(m_pMdiArea->activeSubWindow()))
        return child;
    // Without a focused window (offscreen, hidden runs, another program in front) the window
    // activated last counts as active.
    const QList<QMdiSubWindow*> list = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (CChildFrame* child = open(*it))
            return child;
    return nullptr;
}

void CMainFrame::ShowActiveDocument()
{
    FollowActiveDocument(true);
}

void CMainFrame::FollowActiveDocument(bool always)
{
    // A run without a person shows no pane; a batch run's documents are converted or printed,
    // not looked at: the panes follow once the run is over.
    if (m_bLeaving || m_bAddingWindow || IsUnattended() || theSettings.IsBatchActive())
        return;
    CQuorvexView* view = GetActiveView();
    if (view == m_pShownView && !always)
        return;
    if (m_pShownView && m_pShownView != view)
        m_pShownView->OnActivateView(false);
    // What the magnifier shows came from the view that was in front.
    if (m_pMagnifier && m_pShownView != view)
        m_pMagnifier->Clear();
    m_pShownView = view;
    if (view) {
        view->OnActivateView(true);
        return;
    }
    // The last document went: nothing of it stays on show.
    if (m_pMarkupList)
        FillMarkupList(m_pMarkupList->GetListView(), nullptr);
    SetPagesPaneDocument(nullptr, nullptr);
    if (m_pReference)
        m_pReference->SetView(nullptr);
    UpdatePageCombo(0, 0);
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

void CMainFrame::SaveWindowState() const
{
    if (!m_pApp)
        return;
    const QString base = m_pApp->GetRegistryBase();
    qx::ProfileStore& store = qx::Profile();
    store.WriteProfileBinary(QString::fromLatin1(qx::frame::CApplication::kKitSection),
                             base + QStringLiteral("-Geometry"), saveGeometry());
    store.WriteProfileBinary(QString::fromLatin1(qx::frame::CApplication::kKitSection),
                             base + QStringLiteral("-State"), saveState());
}

void CMainFrame::RestoreWindowState()
{
    if (m_pApp)
        m_pApp->ReloadWindowPlacement(this);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Each document may refuse (changed markup the user wants to keep working on). The panes
    // need not show each document left on the way out, only the ones that stay.
    m_bLeaving = true;
    for (CChildFrame* child : GetDocumentWindows()) {
        if (!child->close()) {
            m_bLeaving = false;
            FollowActiveDocument(false);
            event->ignore();
            return;
        }
    }
    if (m_pApp && !m_pApp->IsUnattended())
        SaveWindowState();
    DestroyWindows();
    // A run without a person ends with this close: the process ends next, without the destructor.
    if (IsUnattended())
        SaveSettingsAtExit();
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
