// What the batch dialogs have in common: the list of files (control 1152) with its Add, Remove,
// Move, Load and Save buttons, the file table Start builds from the rows, and the help key.
#pragma once

#include "platform/Types.h"
#include "util/controls/SortListCtrl.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class CBCGPMyEdit;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace qx::batch {

inline const QString kFilterPenTable = QStringLiteral("Pen Table (*.qpt)|*.qpt|All Files (*.*)|*.*||");
inline const QString kFilterPenControl =
    QStringLiteral("Pen Control file (*.qpc)|*.qpc|All Files (*.*)|*.*||");

// Controls of the batch dialogs, named by their ids. Buttons never take Enter from Start.
QPushButton* Button(const QString& text, const char* id, QWidget* parent);
QCheckBox* Check(const QString& text, const char* id, QWidget* parent);
// A file edit whose button opens an Open dialog (`open` TRUE) or a Save As dialog.
CBCGPMyEdit* PathEdit(BOOL open, const char* id, const QString& title, const QString& filter,
                      const QString& extension, QWidget* parent);

// "Name|*.ext|Other|*.x||" as Qt file dialogs take it: "Name (*.ext);;Other (*.x)".
QString QtFilter(const QString& filter);

class BatchListDialog : public QDialog {
    Q_OBJECT

public:
    // List columns.
    enum Column { kColName, kColExt, kColLocation, kColDate, kColSize, kColumnCount };

    // The list lives in a group box of the given title; the two buttons whose mnemonics differ
    // between the dialogs take their labels from the caller. F1 opens the help topic.
    BatchListDialog(const QString& title, const QString& moveDownLabel, const QString& saveLabel,
                    const QString& helpTopic, QWidget* parent);
    ~BatchListDialog() override;

    // A row for the path at that index (at the end when the index is past it).
    void InsertFile(int row, const QString& path);
    // The full paths of the rows, in row order.
    std::vector<QString> GetRows() const;
    // Appends the files, in the order given; the first one's folder becomes the last batch folder.
    void AddFiles(const QStringList& files);
    void RemoveSelected();
    void MoveSelected(int step);
    // Replaces the rows by the list file's paths; FALSE, with the rows unchanged, when the file
    // cannot be read.
    BOOL LoadList(const QString& path);
    // FALSE, with an older file untouched, when the list could not be written.
    BOOL SaveList(const QString& path) const;
    CSortListCtrl* GetList() const { return m_pList; }

    // The file table, built at Start.
    int GetFileCount() const { return static_cast<int>(m_files.size()); }
    BOOL GetFile(int index, QString& path) const;

protected:
    QGroupBox* FilesGroup() const { return m_pFiles; }
    // The dialog's layout: the list above the two option groups, "&Start" (the default button)
    // and Cancel below them.
    void LayOut(QWidget* left, QWidget* right, const QString& cancelText);
    // Spreads the shown columns over the list's width, each by its share.
    void SizeColumns();
    // Start: the file table from the rows; the last row's folder becomes the last batch folder.
    void TakeFiles();

    std::vector<QString> m_files;

private:
    void OnAddFiles();
    void OnLoad();
    void OnSave();

    QGroupBox* m_pFiles = nullptr;
    CSortListCtrl* m_pList = nullptr;
};

} // namespace qx::batch
