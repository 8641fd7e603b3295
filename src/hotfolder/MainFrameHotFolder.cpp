// The main frame's hot-folder command (33070) and the notification-area icon that stands for the
// hidden frame while hot folders keep printing.
#include "app/Settings.h"
#include "frame/Application.h"
#include "frame/MainFrame.h"
#include "hotfolder/HotFolderPopup.h"
#include "hotfolder/HotFolderPrinting.h"

#include <QSystemTrayIcon>

void CMainFrame::OnHotFolderPrinting()
{
    if (!m_pApp)
        return;
    CHotFolderPrinting dialog(*m_pApp, this);
    dialog.m_strFolder = theSettings.HotFolder;
    dialog.m_strConfiguration = theSettings.HotFolderPlotConfig;
    dialog.m_bStartAutomatically = theSettings.HotFolderEnabled ? TRUE : FALSE;
    if (dialog.exec() != QDialog::Accepted)
        return;
    theSettings.HotFolder = dialog.m_strFolder;
    theSettings.HotFolderPlotConfig = dialog.m_strConfiguration;
    theSettings.HotFolderEnabled = dialog.m_bStartAutomatically;
    if (dialog.m_bCloseToTray)
        MinimizeToTray(dialog.m_strFolder);
}

void CMainFrame::MinimizeToTray(const QString& folder)
{
    // Without a notification area there is nothing to click to bring the frame back: it is
    // minimised instead of hidden.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    if (!m_pTrayIcon) {
        m_pTrayIcon = new QSystemTrayIcon(qx::hotfolder::ProgramIcon(), this);
        m_pTrayIcon->setObjectName(QStringLiteral("0"));
        connect(m_pTrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        RestoreFromTray();
                });
    }
    m_pTrayIcon->setToolTip(qx::hotfolder::TrayTip(folder));
    m_pTrayIcon->show();
    hide();
}

void CMainFrame::RestoreFromTray()
{
    if (m_pTrayIcon) {
        m_pTrayIcon->hide();
        m_pTrayIcon->deleteLater();
        m_pTrayIcon = nullptr;
    }
    show();
    ActivateFrame();
}
