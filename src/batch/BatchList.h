// Batch list files (.qbl): the full paths of a batch, one a line, after the header line
// "Quorvex Batch List (Unicode)"; UTF-16LE without a byte-order mark, every line ending in a
// single line feed. The batch dialogs save and load them; project files load as lists as well.
#pragma once

#include <QString>
#include <vector>

namespace qx::batch {

// Writes the list through a temporary file beside it: the old list is replaced only when the
// whole new one was written. False, with the old file untouched, when anything failed.
bool WriteBatchList(const QString& path, const std::vector<QString>& paths);

// The paths of a batch list, of a project file (either version) or of a plain 8-bit list of
// paths. Every line after the headers is one path, trailing white space removed; an empty line is
// an empty path. False, with paths untouched, when the file cannot be read.
bool ReadBatchList(const QString& path, std::vector<QString>& paths);

} // namespace qx::batch
