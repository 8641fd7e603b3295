/*
 * Hands the export of one page to the replay class and returns its result unchanged.
 */
#include "model/ExportReplay.h"
#include "model/Zuvezed.h"

int CZuvezed::ExportPage(CExport* device, const EXPORTOPTIONS* options)
{
    return CExportReplay::ExportPage(*this, device, options);
}
