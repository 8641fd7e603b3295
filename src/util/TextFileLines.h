// Reading the small text files users hand the program (lists, pen tables, configurations): only
// regular files, and lines of a bounded length.
#pragma once

#include <QByteArray>
#include <QFile>

namespace qx::util {

// Opens the file (its name already set) for reading when it is a regular file: a FIFO or a
// device would block or never end, a folder holds no text.
bool OpenRegularFile(QFile& file);

// The open file's bytes from where it stands to its end, but never more than limit + 1: a longer
// file shows by the size. Memory grows with what the file holds, not with the limit.
QByteArray ReadAtMost(QFile& file, qint64 limit);

// The next line without its line end (LF or CR LF); at most maxLength bytes of it are kept and
// the rest of a longer line is read and dropped (complete then tells false). False at the end of
// the file.
bool ReadTextLine(QFile& file, qint64 maxLength, QByteArray& line, bool* complete = nullptr);

} // namespace qx::util
