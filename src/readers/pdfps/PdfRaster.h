// Rasterising PDF pages on poppler: a page at a resolution and depth becomes a packed DIB.
#pragma once

#include "model/ReadFailure.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <span>

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

// Results of a page, as the PDF reader reports them: no memory (the page passes a bound or the
// document's budget), and a document the rasteriser cannot open (damaged, protected) or a page
// it does not have.
constexpr int kPdfNoMemory = -1;
constexpr int kPdfCannotRead = -9;

struct PDFPAGE {
    qx::PackedDib dib;
    int result = 0;
    qx::model::READFAILURE reason;
};

// "%PDF-" and a version digit '.' digit in the first 8 bytes.
bool IsPdfHeader(std::span<const BYTE> head);

// Page `page` (0-based) at dpi, anti-aliased as PDF viewers draw by default: bitsPerPixel 1 gives
// a 1-bit page (black where the grey page is darker than half), 8 an 8-bit grey page, anything
// else 24 bits. A page whose raster would pass the bitmap bound or the budget is refused before
// it is drawn (kPdfNoMemory, the budget's message shown once).
PDFPAGE RenderPdfPage(const QString& path, int page, int dpi, int bitsPerPixel,
                      qx::model::CMemoryBudget* budget = nullptr);
// The same from the file's bytes.
PDFPAGE RenderPdfPageFromData(const QByteArray& bytes, int page, int dpi, int bitsPerPixel,
                              qx::model::CMemoryBudget* budget = nullptr);
// The page count; 0 for a document that cannot be opened.
int PdfPageCount(const QString& path);

} // namespace qx::readers
