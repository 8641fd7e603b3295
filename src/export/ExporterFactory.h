// Creates the output device of an export format number (1-19). The settings object's
// CreateExporter forwards here; the format table with names and extensions stays there.
#pragma once

#include "export/Export.h"

#include <memory>

namespace qx::exporter {

// S_OK and the device; E_FAIL, leaving device untouched, for a number outside 1-19 or a format
// this build has no writer for; E_OUTOFMEMORY when the device cannot be made. vectorPdf becomes 1
// for the vector PDF writer and is left as it was for every other format.
HRESULT CreateExporter(int format, std::unique_ptr<CExport>& device, int& vectorPdf);

// Whether CreateExporter can make a device for the format.
bool HasExporter(int format);

} // namespace qx::exporter
