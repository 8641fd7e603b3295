// Pen table files ("qpt"): per-pen width, style and colour overrides saved from the pen table
// dialog and read by the command line, the batch commands and the view's auto-load.
//   Quorvex Pen Table v.2.0
//   Pens: 256
//   Pen<TAB>Width<TAB>Style<TAB>Color
//   <pen><TAB><width inches %2.4f><TAB><style><TAB><colour, unsigned decimal>   (256 lines)
// Version 1.0 files have no colour column.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <span>

namespace qx::convert {

using PenTable = std::span<PENTABLEENTRY, kPenTableEntries>;

// Every entry back to "keep the drawing's values" (style -1, width 0.01 inch, colour 0xFFFFFFFF);
// with setNumbers each entry's number becomes its index, otherwise numbers stay as they are.
void ResetPenTable(PenTable table, BOOL setNumbers);

// Writes the table as version 2.0; FALSE, with an older file left as it was, when it cannot be
// written completely.
BOOL WritePenTableFile(const QString& path, std::span<const PENTABLEENTRY, kPenTableEntries> table);

} // namespace qx::convert

// Resets the table, then reads the file into it. FALSE when the file cannot be opened or its first
// line holds no known header; the table then stays reset. Short or missing lines leave the missing
// fields at their reset values.
BOOL ReadPenTableFile(const QString& path, qx::convert::PenTable table, BOOL setNumbers);
