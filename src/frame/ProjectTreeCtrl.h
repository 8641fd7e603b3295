// The tree of the "Project" page: a root item for the project and one item per file of it. A file
// item is an item without children; its data is the file's index in the project, from which its
// full path (its tip) and what a double click opens are read.
#pragma once

#include <QTreeWidget>

class CProject;

class CProjectTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CProjectTreeCtrl(QWidget* parent);

    void SetProject(CProject* project) { m_pProject = project; }
    CProject* GetProject() const { return m_pProject; }
    // The project's path of a file item; false for the root, without a project, or when the
    // item's index names no file (the "No files in project" line of an empty project).
    bool GetItemPath(const QTreeWidgetItem* item, QString& path) const;
    // The full path of a file item, shown as its tip; empty for any other item.
    QString OnGetInfoTip(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    // A file item was double-clicked: its path is to be opened.
    void OpenFileRequested(const QString& path);

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CProject* m_pProject = nullptr;
};
