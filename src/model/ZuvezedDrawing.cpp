/*
 * Passes a colour on to the namespace's free function; unqualified, the name would find the member
 * itself.
 */
#include "model/RenderPen.h"
#include "model/Zuvezed.h"

void CZuvezed::AdjustToBackground(COLORREF& color) const
{
    qx::model::AdjustToBackground(*this, color);
}
