// The path edits of the batch dialogs: a line edit with a browse button that opens a folder
// chooser, an Open dialog or a Save As dialog and puts the chosen path into the edit; and the
// output-folder check the dialogs share.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qx::batch {

inline const QString kTextSelectValidFolder = QStringLiteral("Please Select a Valid Folder");

class FolderEdit : public QWidget {
    Q_OBJECT

public:
    enum Mode { Folder, OpenFile, SaveFile };

    explicit FolderEdit(Mode mode, QWidget* parent = nullptr);

    void SetDialogTitle(const QString& title) { m_strTitle = title; }
    // Filter in the "Name|*.ext|...||" form of the string table.
    void SetFilter(const QString& filter) { m_strFilter = filter; }
    void SetDefaultExtension(const QString& extension) { m_strDefaultExtension = extension; }

    QLineEdit* Edit() const { return m_pEdit; }
    QString text() const;
    void setText(const QString& text);

private:
    void Browse();

    Mode m_mode;
    QLineEdit* m_pEdit = nullptr;
    QToolButton* m_pBrowse = nullptr;
    QString m_strTitle;
    QString m_strFilter;
    QString m_strDefaultExtension;
};

// "Name|*.ext|Other|*.x||" as Qt file dialogs take it: "Name (*.ext);;Other (*.x)".
QString QtFilter(const QString& filter);

// One trailing '/' removed, unless it is the whole path.
QString WithoutTrailingSlash(const QString& folder);

// TRUE when the folder exists; otherwise says "Please Select a Valid Folder" and gives the edit
// the focus.
bool CheckFolder(const QString& folder, QWidget* focus);

} // namespace qx::batch
