#include "model/ExportReplay.h"
#include "model/RenderPen.h"
#include "model/Zuvezed.h"

int CZuvezed::ExportPage(CExport* device, const EXPORTOPTIONS* options)
{
    return CExportReplay::ExportPage(*this, device, options);
}

void CZuvezed::AdjustToBackground(COLORREF& color) const
{
    qx::model::AdjustToBackground(*this, color);
}
