#include "docview/FrameServices.h"

namespace qx::docview {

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
