// The two small reports other programs read after an unattended run: the analysis log (extents,
// page count, pens in use) and the page-information log (per-page sizes, and depth and resolution
// of raster files). 8-bit text, CR LF line ends, millimetres with '.' as decimal separator.
#pragma once

#include "platform/Types.h"

#include <QString>

class CZuvezed;

namespace qx::convert {

// pageWidth/pageHeight: the current page's size in drawing units (maximum x + 1, maximum y + 1).
// FALSE, and no file, when the report cannot be written completely.
BOOL WriteAnalysisLog(const QString& path, const CZuvezed& model, int pageWidth, int pageHeight,
                      int pageCount);
BOOL WritePageInfoLog(const QString& path, const CZuvezed& model, int pageCount);

// The report beside an input: its name with the text from the last '.' of the file name on
// replaced by ".log" (".log" appended when the name has no '.').
QString ReportPathFor(const QString& inputPath);

} // namespace qx::convert
