// Creates the output device of an export format number (1-19), with the user's switches the
// caller took from the settings.
#pragma once

#include "export/Export.h"

#include <memory>

namespace qx::exporter {

// S_OK and the device; E_FAIL, leaving device untouched, for a number outside 1-19 or a format
// this build has no writer for; E_OUTOFMEMORY when the device cannot be made. vectorPdf becomes 1
// for the vector PDF writer and is left as it was for every other format.
HRESULT CreateExporter(int format, std::unique_ptr<CExport>& device, int& vectorPdf,
                       const ExporterSettings& settings);

// Whether CreateExporter can make a device for the format.
bool HasExporter(int format);

} // namespace qx::exporter
