#include "docview/FrameServices.h"

#include "docview/ReferenceWindow.h"

namespace qx::docview {

void CFrameServices::HideReferenceWindow()
{
    if (CReferenceWindow* window = GetReferenceWindow())
        window->Hide();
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
