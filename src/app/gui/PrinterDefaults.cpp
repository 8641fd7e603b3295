// The printer remembered between runs (profile section "Printer Defaults"). The print dialog
// and its printer records belong to the printing code, which fills these in; until then the
// program uses the system's default printer and stores nothing.
#include "app/gui/QuorvexApp.h"

void CQuorvexApp::LoadPrinterDefaults() {}

void CQuorvexApp::SavePrinterDefaults() {}
