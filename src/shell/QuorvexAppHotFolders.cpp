// The application's hot-folder operations: it owns the one watcher of the run and the queue of
// print runs.
#include "shell/QuorvexApp.h"
#include "frame/MainFrame.h"
#include "hotfolder/HotFolders.h"

qx::hotfolder::CHotFolders& CQuorvexApp::GetHotFolders()
{
    if (!m_pHotFolders) {
        m_pHotFolders = std::make_unique<qx::hotfolder::CHotFolders>();
        m_pHotFolders->m_popupAnchor = []() -> QWidget* {
            CQuorvexApp* app = TheApp();
            return app ? app->GetMainFrame() : nullptr;
        };
    }
    return *m_pHotFolders;
}

void CQuorvexApp::StartHotFolder(const QString& folder)
{
    GetHotFolders().StartHotFolder(folder);
    m_bHotFolderActive = TRUE;
}

void CQuorvexApp::StopHotFolder(const QString& folder)
{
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
    GetHotFolders().HotFolderPrint(path);
}
