// The small window that says which file a hot folder is printing. It fades in over the main
// window's lower right corner and closes itself after three seconds.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace qx::hotfolder {

// How long the popup stays.
constexpr int kPopupMs = 3000;

// The program's icon, drawn (the popup and the tray icon show it).
QIcon ProgramIcon();

// The notification-area tip of a hidden frame: what it says and the folder, cut to the 127
// characters such a tip holds.
QString TrayTip(const QString& folder);

class CHotFolderPopup : public QWidget {
    Q_OBJECT
public:
    CHotFolderPopup(QWidget* anchor, const QString& fileName);
    QString GetText() const { return m_strText; }

private:
    QString m_strText;
};

// Shows the popup for one file; it deletes itself when it closes.
CHotFolderPopup* ShowPrintingPopup(QWidget* anchor, const QString& fileName);

} // namespace qx::hotfolder
