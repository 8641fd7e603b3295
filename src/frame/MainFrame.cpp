#include "frame/MainFrame.h"

#include "app/RecentFileList.h"
#include "app/Settings.h"
#include "app/gui/QuorvexApp.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/ChildFrame.h"
#include "markup/MarkupDefaults.h"
#include "model/ThumbnailSettings.h"
#include "platform/ProfileStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

// The status texts of the long operations.
QString ProgressText(int kind)
{
    switch (kind) {
    case qx::docview::kProgressConverting:
        return QStringLiteral("Converting file");
    case qx::docview::kProgressPrinting:
        return QStringLiteral("Printing file...");
    default:
        return QStringLiteral("Loading file, press ESC to abort...");
    }
}

} // namespace

CMainFrame::CMainFrame(CQuorvexApp* app) : m_pApp(app)
{
    setObjectName(QStringLiteral("128"));
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    m_pMessage = new QLabel(this);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->hide();
    m_pPageLabel = new QLabel(this);
    m_pZoomLabel = new QLabel(this);
    statusBar()->addWidget(m_pMessage, 1);
    statusBar()->addWidget(m_pProgress);
    statusBar()->addPermanentWidget(m_pPageLabel);
    statusBar()->addPermanentWidget(m_pZoomLabel);
    SetStatusMessage(QString());
    BuildMenus();
    resize(1024, 768);

    theSettings.LoadFromRegistry();
    qx::model::LoadThumbnailSettings();
    LoadMarkupSettings();
    qx::docview::SetFrameServices(this);
}

CMainFrame::~CMainFrame()
{
    // The documents close while their frame still answers them.
    for (CChildFrame* child : GetDocumentWindows())
        delete child;
    qx::docview::SetFrameServices(nullptr);
    SaveSettingsAtExit();
}

void CMainFrame::SaveSettingsAtExit()
{
    if (!m_pApp || !m_pApp->IsUnattended()) {
        theSettings.SaveToRegistry();
        qx::model::SaveThumbnailSettings();
        SaveMarkupSettings();
        return;
    }
    // A run without a person keeps the user's profile, except for what its command line set
    // on purpose; a configuration file it read changes nothing stored either.
    if (!theSettings.SaveOnExit)
        return;
    const CQXCommandLineInfo& cmd = m_pApp->GetCommandLineInfo();
    qx::ProfileStore& store = qx::Profile();
    if (cmd.m_bSetLog)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Log"), theSettings.ConversionLogEnabled);
    if (cmd.m_bSetMultiFile)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("MultiFile"), theSettings.MultiFile);
    store.Flush();
}

void CMainFrame::BuildMenus()
{
    struct Command {
        int id;
        const char* text;
        const char* shortcut;
        void (CQuorvexApp::*appHandler)();
    };
    const auto tile = [this](bool horizontal) { MDITile(horizontal); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    const Command fileCommands[] = {
        {57601, "&Open...", "Ctrl+O", &CQuorvexApp::OnFileOpen},
        {32822, "Open From &Internet...", "", &CQuorvexApp::OnOpenFromInternet},
        {32788, "Close &All", "", &CQuorvexApp::OnCloseAll},
    };
    for (const Command& c : fileCommands) {
        QAction* action = file->addAction(QString::fromUtf8(c.text));
        action->setObjectName(QString::number(c.id));
        action->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
        if (m_pApp)
            connect(action, &QAction::triggered, m_pApp, c.appHandler);
    }
    // Save As converts the active document; without one it does nothing.
    QAction* saveAs = file->addAction(QStringLiteral("&Save As..."));
    saveAs->setObjectName(QStringLiteral("32780"));
    saveAs->setShortcut(QKeySequence(Qt::Key_F12));
    saveAs->setStatusTip(QStringLiteral("Save loaded file as another format"));
    connect(saveAs, &QAction::triggered, this, [this] {
        if (CQuorvexView* view = GetActiveView(); view && view->GetDocument())
            view->GetDocument()->OnFileSaveAs();
    });
    // The recent files, refreshed each time the menu opens.
    QAction* recentStart = file->addSeparator();
    QAction* recentEnd = file->addSeparator();
    connect(file, &QMenu::aboutToShow, this, [this, file, recentStart, recentEnd] {
        const QList<QAction*> actions = file->actions();
        const qsizetype from = actions.indexOf(recentStart), to = actions.indexOf(recentEnd);
        for (qsizetype i = from + 1; i < to; ++i)
            delete actions[i];
        CRecentFileList* list = m_pApp ? m_pApp->GetRecentFileList() : nullptr;
        for (int i = 0; list && i < list->GetSize(); ++i) {
            if ((*list)[i].isEmpty())
                continue;
            QAction* entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(list->GetDisplayName(i)), file);
            entry->setObjectName(QString::number(57616 + i));
            const QString path = (*list)[i];
            connect(entry, &QAction::triggered, this, [this, path] { m_pApp->OpenDocumentFile(path); });
            file->insertAction(recentEnd, entry);
        }
    });
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("57665"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    QAction* cascade = window->addAction(QStringLiteral("&Cascade"));
    cascade->setObjectName(QStringLiteral("57650"));
    connect(cascade, &QAction::triggered, this, &CMainFrame::MDICascade);
    QAction* tileH = window->addAction(QStringLiteral("Tile &Horizontally"));
    tileH->setObjectName(QStringLiteral("57651"));
    connect(tileH, &QAction::triggered, this, [tile] { tile(true); });
    QAction* tileV = window->addAction(QStringLiteral("Tile &Vertically"));
    tileV->setObjectName(QStringLiteral("57652"));
    connect(tileV, &QAction::triggered, this, [tile] { tile(false); });
}

CChildFrame* CMainFrame::AddDocumentWindow(std::unique_ptr<CQuorvexDoc> document)
{
    auto* child = new CChildFrame(std::move(document));
    m_pMdiArea->addSubWindow(child);
    // A new window takes most of the area, shifted down and right from the one before it.
    // Before the frame is first shown its area has no size yet; the frame's own size stands in.
    const QSize area = m_pMdiArea->isVisible() ? m_pMdiArea->viewport()->size() : size() - QSize(0, 80);
    const int offset = 24 * static_cast<int>((m_pMdiArea->subWindowList().size() - 1) % 8);
    child->setGeometry(offset, offset, std::max(200, area.width() * 3 / 4), std::max(150, area.height() * 3 / 4));
    child->show();
    m_pMdiArea->setActiveSubWindow(child);
    child->GetActiveView()->OnInitialUpdate();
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
    return SUCCEEDED(m_project.Load(path)) ? TRUE : FALSE;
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
    if (!m_pApp || !m_pApp->ReloadWindowPlacement(this))
        return;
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

// ---- frame services -------------------------------------------------------------------------

void CMainFrame::BeginProgress(int, int kind)
{
    m_pMessage->setText(ProgressText(kind));
    m_pProgress->setValue(0);
    m_pProgress->show();
}

void CMainFrame::EndProgress()
{
    m_pProgress->hide();
    SetStatusMessage(QString());
}

void CMainFrame::SetStatusMessage(const QString& text)
{
    m_pMessage->setText(text.isEmpty() ? QStringLiteral("Ready") : text);
}

void CMainFrame::SetPagesPaneDocument(CQuorvexView*, CQuorvexDoc* document)
{
    m_pPagesDocument = document;
}

void CMainFrame::UpdatePageThumbnail(int)
{
    // The frame has no page pane of thumbnails; the page box below shows the page.
}

void CMainFrame::UpdatePageCombo(int page, int pageCount)
{
    m_pPageLabel->setText(pageCount > 0 ? QStringLiteral("%1 / %2").arg(page + 1).arg(pageCount) : QString());
}

void CMainFrame::UpdateScaleCombo(int, int) {}

void CMainFrame::SetZoomText(const QString& text)
{
    m_pZoomLabel->setText(text);
}

void CMainFrame::FillMarkupList(CQuorvexView*, CAnnotate*) {}

bool CMainFrame::IsUnattended() const
{
    return m_pApp && m_pApp->IsUnattended();
}
