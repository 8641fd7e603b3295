// The frame's side of the detail magnifier: shown and hidden by the frame, which keeps whether
// the user wants it, and offered to the view as a picture to draw into while it is shown.
#include "frame/MainFrame.h"

#include "frame/DetailMagnifier.h"

BOOL CMainFrame::ShowDetailMagnifier()
{
    m_bMagnifierVisible = true;
    if (m_pMagnifier && !isMinimized())
        m_pMagnifier->Show();
    return TRUE;
}

void CMainFrame::HideDetailMagnifier()
{
    m_bMagnifierVisible = false;
    if (m_pMagnifier)
        m_pMagnifier->Hide();
}

QImage* CMainFrame::GetDetailMagnifier()
{
    if (!m_bMagnifierVisible || !m_pMagnifier || !m_pMagnifier->isVisible())
        return nullptr;
    return m_pMagnifier->GetPicture();
}

int CMainFrame::GetDetailMagnifierDpi() const
{
    return m_pMagnifier ? m_pMagnifier->GetDpi() : CFrameServices::GetDetailMagnifierDpi();
}

void CMainFrame::DrawMagnifierCrosshair()
{
    if (m_pMagnifier)
        m_pMagnifier->DrawCrosshair();
}
