// Converting a loaded document into one of the export formats: the one engine behind Save As and
// the unattended conversions (command line, DDE, batch, sending, page extraction). It sizes the
// output page from the drawing, the request's scaling and the device's resolution, writes one file
// or one file per page (with its own conversion log), and replays the drawing into the device.
#pragma once

#include "convert/ConversionRequest.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>
#include <vector>

class CZuvezed;
class CPageMarkup;

namespace qx::convert {

// A drawing laid over the document's: its own scale, and an offset in inches.
struct CONVERSIONOVERLAY {
    CZuvezed* model = nullptr;
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

// What is converted: the document's display list and its state.
struct CONVERSIONSOURCE {
    CZuvezed* model = nullptr;
    int currentPage = 0;
    int pageCount = 1;
    // The current page's size in drawing units (maximum x + 1, maximum y + 1).
    int pageWidth = 0;
    int pageHeight = 0;
    const CPageMarkup* markup = nullptr;
    int markupElementCount = 0;
    std::vector<CONVERSIONOVERLAY> overlays;
};

enum class ConversionResult {
    Written,
    // The format has no writer: nothing was written.
    NoExporter,
    // A large-page question was answered No or Cancel: nothing was written.
    Declined,
    // At least one output could not be written completely; none of those is left behind.
    OutputFailed,
};

ConversionResult ConvertDocument(const CONVERSIONSOURCE& source, const CONVERSIONREQUEST& request);

// Whether converting a drawing of several pages reads every page of it: a file for each page, or
// all of them in one file of a format that holds pages. Otherwise only the first is converted.
bool ConversionReadsEveryPage(const CONVERSIONREQUEST& request);

// Tells the user that an output file could not be written: the memory message for
// E_OUTOFMEMORY, else that the file cannot be created.
void ReportOutputFailure(HRESULT hr);

} // namespace qx::convert
