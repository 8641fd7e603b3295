// Converting a loaded document into one of the export formats: the one engine behind Save As and
// the unattended conversions (command line, DDE, batch, sending, page extraction). It sizes the
// output page from the drawing, the export settings and the device's resolution, writes one file
// or one file per page (with its own conversion log), and replays the drawing into the device.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>
#include <vector>

class CZuvezed;
class CPageMarkup;

namespace qx::docview {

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

struct CONVERSIONREQUEST {
    QString path;
    int format = 0;
    const PENTABLEENTRY* penTable = nullptr;
    double rotation = 0.0;
    const std::int32_t* penVisible = nullptr;
    int mirror = 0;
    int flip = 0;
    // Save As: asks the large-page questions, reports files it cannot create, draws the overlays
    // and renders blended bitmaps for one-bit output in grey first. Otherwise nothing is asked,
    // pages whose file cannot be begun are skipped, and a large PDF gets a user unit only where
    // the "pdflargem" setting allows it.
    bool interactive = false;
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

// Tells the user that an output file could not be written: the memory message for
// E_OUTOFMEMORY, else that the file cannot be created.
void ReportOutputFailure(HRESULT hr);

// The turn every conversion gives a drawing before any of its own: the start rotation while the
// settings turn every drawing, plus the file's own rotation while its instruction is followed.
double ConversionStartRotation(double fileRotation);

// The scale of the drawing on the output by the export settings' scaling type: the user scale,
// fit to the export paper or fit to the user size. width and height are the drawing's size in
// inches (after rotation).
double ConversionScale(double width, double height);

} // namespace qx::docview
