#include "frame/ExplorerFrameWnd.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/PdfPublisherSupport.h"
#include "platform/ProfileStore.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kFolderList = QStringLiteral("FolderList");
const QString kFileList = QStringLiteral("FileList");
const QString kExplorer = QStringLiteral("Explorer");
const QString kPath = QStringLiteral("Path (Unicode)");

// How often the pane looks whether it became visible, to show its folder then.
constexpr int kRestoreIntervalMs = 1000;

// Dot-files and dot-folders are listed only when the user asked for hidden items. FIFOs, sockets
// and devices (QDir::System) are never listed.
QDir::Filters WithHidden(QDir::Filters filters)
{
    return theSettings.IncludeHidden ? filters | QDir::Hidden : filters;
}

// The pane stores nothing when the settings are not stored either: a run that read a
// configuration file, or a run without a person.
bool MaySave()
{
    if (!theSettings.SaveOnExit)
        return false;
    const qx::docview::CFrameServices* frame = qx::docview::Frame();
    return !frame || !frame->IsUnattended();
}

} // namespace

// ---- folder tree ----------------------------------------------------------------------------

CExplorerTreeView::CExplorerTreeView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("1"));
    m_pModel = new QFileSystemModel(this);
    m_pModel->setFilter(WithHidden(QDir::AllDirs | QDir::NoDotAndDotDot));
    m_pModel->setRootPath(QStringLiteral("/"));
    setModel(m_pModel);
    // Only the names: sizes, types and dates belong to the list.
    for (int column = 1; column < m_pModel->columnCount(); ++column)
        hideColumn(column);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// ---- file list ------------------------------------------------------------------------------

CExplorerListView::CExplorerListView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("2"));
    m_pModel = new QFileSystemModel(this);
    m_pModel->setFilter(WithHidden(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No folder until the pane is first shown.
    setModel(nullptr);
    connect(this, &QAbstractItemView::activated, this, &CExplorerListView::OnActivated);
}

CExplorerListView::~CExplorerListView()
{
    if (m_bFolderSet && MaySave())
        qx::Profile().WriteProfileString(kExplorer, kPath, m_strFolder);
}

void CExplorerListView::DisplayFolder(const QString& path)
{
    m_strFolder = path;
    m_bFolderSet = true;
    // The model would show the file system's root for a folder it cannot find.
    if (!QFileInfo(path).isDir()) {
        setModel(nullptr);
        return;
    }
    if (model() != m_pModel)
        setModel(m_pModel);
    setRootIndex(m_pModel->setRootPath(path));
    setColumnWidth(0, 180);
}

void CExplorerListView::OnActivated(const QModelIndex& index)
{
    if (index.isValid() && model() == m_pModel)
        ActivatePath(m_pModel->filePath(index));
}

void CExplorerListView::ActivatePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        DisplayFolder(info.absoluteFilePath());
        return;
    }
    // isFile() is true for regular files only (after following links).
    if (!info.isFile())
        return;
    if (qx::docview::CFrameServices* frame = qx::docview::Frame())
        frame->OpenDocumentFile(info.absoluteFilePath());
}

// ---- the pane -------------------------------------------------------------------------------

QSize CExplorerFrameWnd::ReadRowSize(const QString& section)
{
    const qx::ProfileStore& store = qx::Profile();
    const int width = store.GetProfileInt(section, QStringLiteral("W"), -1);
    const int height = store.GetProfileInt(section, QStringLiteral("H"), -1);
    if (width < 0 || height < 0)
        return QSize(400, 200);
    return QSize(width, height);
}

CExplorerFrameWnd::CExplorerFrameWnd(QWidget* parent) : QWidget(parent)
{
    m_pSplitter = new QSplitter(Qt::Vertical, this);
    m_pSplitter->setChildrenCollapsible(false);
    m_pTree = new CExplorerTreeView(m_pSplitter);
    m_pList = new CExplorerListView(m_pSplitter);
    m_pSplitter->addWidget(m_pTree);
    m_pSplitter->addWidget(m_pList);
    m_treeSize = ReadRowSize(kFolderList);
    m_listSize = ReadRowSize(kFileList);
    m_pSplitter->setSizes({m_treeSize.height(), m_listSize.height()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pSplitter);

    m_restoreTimer.setInterval(kRestoreIntervalMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, &CExplorerFrameWnd::OnRestoreTimer);
    m_restoreTimer.start();
}

CExplorerFrameWnd::~CExplorerFrameWnd()
{
    if (!MaySave())
        return;
    if (m_bLaidOut) {
        m_treeSize = m_pTree->size();
        m_listSize = m_pList->size();
    }
    qx::ProfileStore& store = qx::Profile();
    store.WriteProfileInt(kFileList, QStringLiteral("W"), m_listSize.width());
    store.WriteProfileInt(kFileList, QStringLiteral("H"), m_listSize.height());
    store.WriteProfileInt(kFolderList, QStringLiteral("W"), m_treeSize.width());
    store.WriteProfileInt(kFolderList, QStringLiteral("H"), m_treeSize.height());
}

void CExplorerFrameWnd::OnRestoreTimer()
{
    // The folder is shown the first time the page is visible; a page never shown keeps the
    // stored folder as it was.
    if (!isVisible())
        return;
    m_restoreTimer.stop();
    connect(m_pTree->selectionModel(), &QItemSelectionModel::currentChanged, m_pList,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_pList->DisplayFolder(m_pTree->GetModel()->filePath(current));
            });
    m_pList->DisplayFolder(qx::Profile().GetProfileString(kExplorer, kPath, theSettings.GetSamplesFolder()));
}

void CExplorerFrameWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_bLaidOut = true;
}

// F1 anywhere in the pane opens the pane's own help topic rather than the window's.
bool CExplorerFrameWnd::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CExplorerFrameWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::HelpContents)) {
        qx::docview::ShowDialogHelp(this, QStringLiteral("workbar.htm"));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
