/*
 * Keeps the installed frame as a plain pointer that nothing here deletes, and supplies base
 * behaviour: hiding a reference window if there is one, and toggling the snap setting, with other
 * command ids ignored.
 */
#include "docview/FrameServices.h"

#include "app/Settings.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"

namespace qx::docview {

void CFrameServices::HideReferenceWindow()
{
    if (CReferenceWindow* window = GetReferenceWindow())
        window->Hide();
}

void CFrameServices::PostCommand(unsigned id)
{
    if (id == ID_TOGGLE_SNAP)
        ToggleSnapFlag();
}

void ToggleSnapFlag()
{
    theSettings.SnapEnabled = theSettings.SnapEnabled ? 0 : 1;
}

namespace {
CFrameServices* g_frame = nullptr;
}

CFrameServices* Frame()
{
    return g_frame;
}

void SetFrameServices(CFrameServices* frame)
{
    g_frame = frame;
}

} // namespace qx::docview
