// "Saved Views": the views stored in a markup, one row each (name, author, time saved), from which
// the user picks the one to restore.
#pragma once

#include <QDialog>

class CAnnotate;
class QPushButton;
class QTreeWidget;

class CSavedViews : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 267;
    static constexpr int kListId = 1369;
    static constexpr int kRestoreId = 1370;
    static constexpr int kDeleteId = 1155;

    explicit CSavedViews(CAnnotate* markup, QWidget* parent = nullptr);
    // The row chosen with "&Restore" or a double click; -1 when none was.
    int GetSelectedView() const { return m_nSelected; }
    QTreeWidget* GetList() const { return m_pList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnRestore();

    CAnnotate* m_pAnnotate;
    QTreeWidget* m_pList;
    int m_nSelected = -1;
};
