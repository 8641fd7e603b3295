// The printer commands that need no document: choosing the application's printer, and the
// page setup sheet as the settings' editor.
#pragma once

#include <functional>

class CQuorvexDoc;
class QWidget;

namespace qx::print {

// "Print Setup...": the application's printer, its paper and orientation.
void RunPrintSetup(QWidget* parent);
// Installs the page setup sheet as the settings' editor; `activeDocument` gives the document
// whose poster sheets the sheet counts.
void InstallPrintEditors(std::function<CQuorvexDoc*()> activeDocument);

} // namespace qx::print
