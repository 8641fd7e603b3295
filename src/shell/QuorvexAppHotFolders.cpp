// The application's hot-folder operations: it owns the one watcher of the run and the queue of
// print runs.
#include "shell/QuorvexApp.h"
#include "app/Settings.h"
#include "frame/MainFrame.h"
#include "hotfolder/HotFolderPopup.h"
#include "hotfolder/HotFolderPrinting.h"
#include "hotfolder/HotFolders.h"

// The object is built on the first call and the same one is returned afterwards, so callers need
// no null test.
qx::hotfolder::CHotFolders& CQuorvexApp::GetHotFolders()
{
    if (!m_pHotFolders) {
        m_pHotFolders = std::make_unique<qx::hotfolder::CHotFolders>();
        // The frame is looked up at each call, not captured, so the anchor is null when the
        // application or its main frame does not exist.
        m_pHotFolders->m_popupAnchor = []() -> QWidget* {
            CQuorvexApp* app = TheApp();
            return app ? app->GetMainFrame() : nullptr;
        };
    }
    return *m_pHotFolders;
}

void CQuorvexApp::OnHotFolderPrinting()
{
    CMainFrame* frame = GetMainFrame();
    CHotFolderPrinting dialog(*this, frame);
    dialog.m_strFolder = theSettings.HotFolder;
    dialog.m_strConfiguration = theSettings.HotFolderPlotConfig;
    dialog.m_bStartAutomatically = theSettings.HotFolderEnabled ? TRUE : FALSE;
    // Any other result returns before the three settings below are assigned.
    if (dialog.exec() != QDialog::Accepted)
        return;
    theSettings.HotFolder = dialog.m_strFolder;
    theSettings.HotFolderPlotConfig = dialog.m_strConfiguration;
    theSettings.HotFolderEnabled = dialog.m_bStartAutomatically;
    if (dialog.m_bCloseToTray && frame)
        frame->MinimizeToTray(qx::hotfolder::TrayTip(dialog.m_strFolder));
}

// A refused start leaves the flag as it was: still TRUE if an earlier folder was accepted.
void CQuorvexApp::StartHotFolder(const QString& folder)
{
    // Monitoring is shown as running only when the folder is really watched.
    if (GetHotFolders().StartHotFolder(folder))
        m_bHotFolderActive = TRUE;
}

void CQuorvexApp::StopHotFolder(const QString& folder)
{
    // Tests the pointer instead of calling GetHotFolders(), which would create a watcher just to
    // stop it.
    if (m_pHotFolders)
        m_pHotFolders->StopHotFolder(folder);
    m_bHotFolderActive = FALSE;
}

void CQuorvexApp::StopAllHotFolders()
{
    if (m_pHotFolders)
        m_pHotFolders->StopAllHotFolders();
    m_bHotFolderActive = FALSE;
}

void CQuorvexApp::HotFolderPrint(const QString& path)
{
    // May be the first use, so it goes through the creating accessor; the active flag stays
    // untouched.
    GetHotFolders().HotFolderPrint(path);
}
