// "New Folder": creates a folder, with every missing level above it, below a chosen folder. The
// batch conversion dialog uses it to make an output folder.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class CGetFolderControl;
class QLineEdit;

class CNewFolder : public QDialog {
    Q_OBJECT

public:
    explicit CNewFolder(QWidget* parent = nullptr);

    // The current folder followed by '/' and the new folder's name.
    QString GetNewFolderPath() const;

    // The folder the new one goes below; the process's current folder at construction.
    QString m_strCurrentFolder;
    QString m_strNewFolder;

    void accept() override;

private:
    // The current folder through the folder control, checked when saving; false when it is no
    // existing folder.
    bool DoDataExchange(BOOL save);

    CGetFolderControl* m_pFolder = nullptr;
    QLineEdit* m_pName = nullptr;
};

namespace qx::batch {

// Lets the page extractor's "&New Folder..." open this dialog.
void InstallNewFolderDialog();

} // namespace qx::batch
