// The main frame's Options command.
#include "frame/Application.h"
#include "docview/QuorvexView.h"
#include "frame/MainFrame.h"
#include "frame/options/OptionsSheet.h"

void CMainFrame::OnOptions()
{
    qx::options::OPTIONSHOST host;
    host.applyVisualManager = [this](int look) { ApplyVisualManager(look); };
    host.redrawActiveView = [this] {
        if (CQuorvexView* view = GetActiveView())
            view->RedrawDrawing();
    };
    host.explorerAvailable = !m_pApp || m_pApp->IsExplorerAvailable();
    // Nothing is stored now: the settings reach the profile when the frame goes.
    qx::options::RunOptionsSheet(host, this);
}
