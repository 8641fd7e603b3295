// The four export pages, which the Options sheet and the export options sheet both show: made,
// filled from the settings, and copied back after OK.
#pragma once

#include "platform/Types.h"

class CSettings;

namespace qx::options {

class CExportSettings;
class CFormatsSettings;
class CConvertAdvanced;
class CPageSecurity;

struct EXPORTPAGES {
    CExportSettings* general = nullptr;
    CFormatsSettings* formats = nullptr;
    CConvertAdvanced* advanced = nullptr;
    CPageSecurity* security = nullptr;
};

// New pages, for a sheet to take.
EXPORTPAGES NewExportPages();
// `enableRasterOptions` lets the resolution and bits per pixel be changed.
void LoadExportPages(const EXPORTPAGES& pages, const CSettings& settings, BOOL enableRasterOptions);
// After OK: the shown pages have read their controls already.
void StoreExportPages(const EXPORTPAGES& pages, CSettings& settings);

} // namespace qx::options
