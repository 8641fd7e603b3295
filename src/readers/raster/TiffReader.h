// TIFF files (file type 2), plain or inside a PJL print job, read page by page on demand. The
// entry points are declared with the reader contract in readers/ReaderEntryPoints.h; this header
// adds the page reading over an open device for tests and the fuzz target.
#pragma once

#include "readers/ReaderEntryPoints.h"

class CParserInterface;
class QIODevice;

namespace qx::model {
class CMemoryBudget;
}

namespace qx::readers {

// Reads page `page` of the TIFF in `file` (plain or wrapped) into the sink: the bitmap, the
// document note, the compression as description and property "259", every other tag of the page
// as a property keyed by its number, then the page's end. Answers 0, E_OUTOFMEMORY for a page
// over a bound or the budget, E_FAIL for a file or page that cannot be read (nothing reaches the
// sink then). reason, when given, says why a page was refused or came out short. note is the
// document note, in the user's language.
HRESULT ReadTiffPage(CParserInterface& sink, QIODevice& file, int page, qx::model::CMemoryBudget* budget,
                     qx::model::READFAILURE* reason = nullptr, const QString& note = {});

} // namespace qx::readers
