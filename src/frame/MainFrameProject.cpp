// The "Project" page of the main frame: the tree of the frame's project, its context menu and the
// commands that open and remove its files, add files and open documents, and load and save it.
#include "frame/MainFrame.h"

#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "frame/Application.h"
#include "frame/ChildFrame.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"
#include "frame/ProjectTreeCtrl.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"
#include "util/controls/QXCFileDialog.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QToolBox>

namespace ids = qx::frame::ids;
using qx::frame::CommandState;

namespace {

const QString kProjectFilter =
    QStringLiteral("Quorvex Project (*.qpr)|*.qpr|Batch List (*.qbl)|*.qbl|All Files (*.*)|*.*||");

// The menu's commands, in its order.
enum : int {
    kAddFiles = 32930,
    kSaveProject = 32931,
    kLoadProject = 32932,
    kRemoveFile = 32940,
    kOpenFile = 32942,
    kAddLoadedFiles = 32943,
};
constexpr std::initializer_list<int> kProjectMenu = {kOpenFile,       kRemoveFile,  kAddFiles,
                                                     kAddLoadedFiles, kLoadProject, kSaveProject};

// Tree images: the project, and a file of it (also the line that says there is none).
constexpr int kRootImage = 0;
constexpr int kFileImage = 2;

// The folder a project dialog starts in next time: the path before its last '/'.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QTreeWidgetItem* AddFileItem(QTreeWidgetItem* root, const QString& text, int index)
{
    auto* item = new QTreeWidgetItem(root, {text});
    item->setIcon(0, qx::frame::StripIcon(323, kFileImage));
    item->setData(0, Qt::UserRole, index);
    return item;
}

} // namespace

void CMainFrame::CreateProjectTree()
{
    m_pProjectTree = new CProjectTreeCtrl(m_pShortcuts);
    m_pProjectTree->setObjectName(QString::number(ids::kProjectTree));
    m_pProjectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pProjectTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = CreateProjectMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_pProjectTree->viewport()->mapToGlobal(pos));
    });
    // The opening waits until the double click is done with the tree.
    connect(
        m_pProjectTree, &CProjectTreeCtrl::OpenFileRequested, this,
        [this](const QString& path) {
            if (m_pApp)
                m_pApp->OpenDocumentFile(path);
        },
        Qt::QueuedConnection);
    m_pShortcuts->addItem(m_pProjectTree, qx::frame::StripIcon(265, 1), QStringLiteral("Project"));

    // Until the first refresh the tree shows no project of its own.
    m_pProjectRoot = new QTreeWidgetItem(m_pProjectTree, {QStringLiteral("Project Files")});
    QFont bold = m_pProjectRoot->font(0);
    bold.setBold(true);
    m_pProjectRoot->setFont(0, bold);
    m_pProjectRoot->setIcon(0, qx::frame::StripIcon(323, kRootImage));
    AddFileItem(m_pProjectRoot, QStringLiteral("No files in project"), 0);
    m_pProjectRoot->setExpanded(true);
}

HRESULT CMainFrame::RefreshProjectTree(CProject* project)
{
    if (!m_pProjectTree || !project)
        return S_OK;
    int count = 0;
    project->GetFileCount(count);
    QString name;
    project->GetName(name);
    delete m_pProjectRoot;
    // A project not saved yet has no name: its root keeps the heading it had before, rather
    // than a blank in front of "Files".
    const QString root = name.trimmed().isEmpty()
                             ? QStringLiteral("Project Files")
                             : QStringLiteral("%1 %2").arg(name, QStringLiteral("Files"));
    m_pProjectRoot = new QTreeWidgetItem(m_pProjectTree, {root});
    QFont bold = m_pProjectRoot->font(0);
    bold.setBold(true);
    m_pProjectRoot->setFont(0, bold);
    m_pProjectRoot->setIcon(0, qx::frame::StripIcon(323, kRootImage));
    for (int i = 0; i < count; ++i) {
        QString path;
        project->GetFile(i, path);
        AddFileItem(m_pProjectRoot, qx::util::FindFileName(path), i);
    }
    if (count == 0)
        AddFileItem(m_pProjectRoot, QStringLiteral("No files in project"), 0);
    m_pProjectTree->SetProject(project);
    m_pProjectRoot->setExpanded(true);
    return S_OK;
}

HRESULT CMainFrame::LoadProject(const QString& path)
{
    // A file that cannot be read must not cost the user the project shown so far.
    CProject loaded;
    if (FAILED(loaded.Load(path)))
        return E_FAIL;
    m_project = loaded;
    return RefreshProjectTree(&m_project);
}

HRESULT CMainFrame::GetSelectedProjectFile(QString& path) const
{
    if (!m_pProjectTree)
        return E_FAIL;
    const QList<QTreeWidgetItem*> selected = m_pProjectTree->selectedItems();
    if (selected.isEmpty() || !m_pProjectTree->GetItemPath(selected.front(), path))
        return E_FAIL;
    return S_OK;
}

QMenu* CMainFrame::CreateProjectMenu(QWidget* parent)
{
    UpdateCommandUI();
    auto* menu = new QMenu(QStringLiteral("Project"), parent);
    menu->setObjectName(QStringLiteral("209"));
    m_pCommands->Fill(menu, kProjectMenu);
    return menu;
}

void CMainFrame::CreateProjectCommands()
{
    auto& c = *m_pCommands;
    const auto always = [] { return CommandState{}; };
    // The line "No files in project" counts as a file item: the commands stay enabled on it and
    // find no file to act on.
    const auto fileSelected = [this] {
        if (!m_pProjectTree)
            return CommandState{false};
        const QList<QTreeWidgetItem*> selected = m_pProjectTree->selectedItems();
        return CommandState{!selected.isEmpty() && selected.front()->childCount() == 0};
    };
    c.Add(
        kOpenFile, QStringLiteral("Open File"),
        [this] {
            QString path;
            if (m_pApp && SUCCEEDED(GetSelectedProjectFile(path)))
                m_pApp->OpenDocumentFile(path);
        },
        fileSelected);
    c.Add(
        kRemoveFile, QStringLiteral("Remove File from Project"),
        [this] {
            QString path;
            if (SUCCEEDED(GetSelectedProjectFile(path)) && SUCCEEDED(m_project.RemoveFile(path)))
                RefreshProjectTree(&m_project);
        },
        fileSelected);
    c.Add(
        kAddFiles, QStringLiteral("Add Files to Project..."), [this] { OnAddFilesToProject(); }, always);
    c.Add(
        kAddLoadedFiles, QStringLiteral("Add all loaded Files to Project"),
        [this] { OnAddLoadedFilesToProject(); }, [this] { return CommandState{MDIGetActive() != nullptr}; });
    c.Add(
        kLoadProject, QStringLiteral("Load Project..."), [this] { OnLoadProject(); }, always);
    c.Add(
        kSaveProject, QStringLiteral("Save Project..."), [this] { OnSaveProject(); }, always);
}

void CMainFrame::OnAddFilesToProject()
{
    QString filter;
    theSettings.BuildOpenFilter(filter);
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, filter, this);
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(theSettings.GetLastLoadPath());
    dialog.SetFilterIndex(theSettings.LastFileType);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    for (const QString& path : dialog.selectedFiles())
        m_project.AddFile(path);
    RefreshProjectTree(&m_project);
}

void CMainFrame::OnAddLoadedFilesToProject()
{
    // Each window owns its document, so the windows list every document once.
    for (CChildFrame* child : GetDocumentWindows()) {
        // A ZIP entry or a download is a private copy that goes when its document closes: a
        // project entry would name a file that is no more.
        if (!child->GetDocument() || child->HoldsPrivateCopy())
            continue;
        m_project.AddFile(child->GetDocument()->GetPathName());
    }
    RefreshProjectTree(&m_project);
}

void CMainFrame::OnLoadProject()
{
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, kProjectFilter, this);
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setDirectory(theSettings.LastProjectPath);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QString path = dialog.GetPathName();
    LoadProject(path);
    theSettings.LastProjectPath = FolderOf(path);
}

void CMainFrame::OnSaveProject()
{
    QXCFileDialog dialog(false, QString(), QString(), QXCFileDialog::kHideReadOnly, kProjectFilter, this);
    dialog.setWindowTitle(QStringLiteral("Save As"));
    dialog.setDirectory(theSettings.LastProjectPath);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    QString path = dialog.GetPathName();
    if (path.isEmpty())
        return;
    // A dot in a folder's name is no extension.
    if (!qx::util::FindFileName(path).contains(u'.'))
        path += QStringLiteral(".qpr");
    if (FAILED(m_project.Save(path)))
        qx::ShowMessage(QStringLiteral("The project could not be saved as %1.").arg(path), GetAppName(),
                        qx::PromptIcon::Warning);
    theSettings.LastProjectPath = FolderOf(path);
}
