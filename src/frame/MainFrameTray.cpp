// The notification-area icon that stands for the hidden frame while hot folders keep printing.
#include "frame/MainFrame.h"

#include <QSystemTrayIcon>

void CMainFrame::MinimizeToTray(const QString& tip)
{
    // Without a notification area there is nothing to click to bring the frame back: it is
    // minimised instead of hidden.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    if (!m_pTrayIcon) {
        m_pTrayIcon = new QSystemTrayIcon(windowIcon(), this);
        m_pTrayIcon->setObjectName(QStringLiteral("0"));
        connect(m_pTrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        RestoreFromTray();
                });
    }
    m_pTrayIcon->setToolTip(tip);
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
