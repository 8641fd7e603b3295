// The small window that says which file a hot folder is printing. It fades in over the main
// window's lower right corner and closes itself after three seconds.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace qx::hotfolder {

// How long the popup stays; one that says a print failed stays longer (a click closes either).
constexpr int kPopupMs = 3000;
constexpr int kFailedPopupMs = 20000;

// The program's icon, drawn (the popup and the tray icon show it).
QIcon ProgramIcon();

// The notification-area tip of a hidden frame: what it says and the folder, cut to the 127
// characters such a tip holds.
QString TrayTip(const QString& folder);

class CHotFolderPopup : public QWidget {
    Q_OBJECT
public:
    // The popup showing that text ("Printing File:", a line break, the file's name).
    CHotFolderPopup(QWidget* anchor, const QString& popupText);
    QString GetText() const { return m_strText; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_strText;
};

// Shows the popup for one file; it deletes itself when it closes.
CHotFolderPopup* ShowPrintingPopup(QWidget* anchor, const QString& fileName);
// Shows that the print of one file failed, and why.
CHotFolderPopup* ShowFailedPopup(QWidget* anchor, const QString& fileName, const QString& reason);

} // namespace qx::hotfolder
