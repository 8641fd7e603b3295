// The "Explorer" page of the Shortcuts bar: a folder tree over the list of one folder's files.
// Activating a folder in the list enters it, activating a file opens it as a document. The pane
// remembers its two row sizes and the folder it showed in the profile.
#pragma once

#include <QSize>
#include <QString>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

class QFileSystemModel;
class QSplitter;

// The folder tree (object name "1"): folders only, hidden ones too when "IncludeHidden" is set.
class CExplorerTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CExplorerTreeView(QWidget* parent = nullptr);

    QFileSystemModel* GetModel() const { return m_pModel; }

private:
    QFileSystemModel* m_pModel = nullptr;
};

// The details list of one folder (object name "2"): its folders and files, without FIFOs, sockets
// and devices, hidden ones too when "IncludeHidden" is set.
class CExplorerListView : public QTreeView {
    Q_OBJECT
public:
    explicit CExplorerListView(QWidget* parent = nullptr);
    // Stores the folder shown as "Explorer" "Path (Unicode)", when one was shown in this run.
    ~CExplorerListView() override;

    QFileSystemModel* GetModel() const { return m_pModel; }
    // Shows that folder; a folder that does not exist shows an empty list.
    void DisplayFolder(const QString& path);
    // The folder shown; empty before the first one.
    const QString& GetCurrentFolder() const { return m_strFolder; }
    bool IsFolderSet() const { return m_bFolderSet; }
    // What activating an item does: a folder is entered, a regular file opened as a document;
    // FIFOs, sockets and devices are never opened (reading one could block or never end).
    void ActivatePath(const QString& path);

private:
    void OnActivated(const QModelIndex& index);

    QFileSystemModel* m_pModel = nullptr;
    QString m_strFolder;
    bool m_bFolderSet = false;
};

class CExplorerFrameWnd : public QWidget {
    Q_OBJECT
public:
    explicit CExplorerFrameWnd(QWidget* parent = nullptr);
    // Stores the row sizes ("FolderList" and "FileList" "W", "H").
    ~CExplorerFrameWnd() override;

    CExplorerTreeView* GetTreeView() const { return m_pTree; }
    CExplorerListView* GetListView() const { return m_pList; }
    QSplitter* GetSplitter() const { return m_pSplitter; }

    // The size a row starts with: the stored one, or 400 x 200 when either value is negative or
    // missing.
    static QSize ReadRowSize(const QString& section);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnRestoreTimer();

    QSplitter* m_pSplitter = nullptr;
    CExplorerTreeView* m_pTree = nullptr;
    CExplorerListView* m_pList = nullptr;
    // Until it was first shown (and so laid out), the pane keeps the sizes it started with.
    QSize m_treeSize;
    QSize m_listSize;
    bool m_bLaidOut = false;
    QTimer m_restoreTimer;
};
