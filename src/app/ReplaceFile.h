// Writing a file the user keeps: the new content goes to a temporary file beside it, which
// replaces the old file only when every byte was written.
#pragma once

#include <QByteArray>
#include <QString>

namespace qx::app {

// False, with the old file untouched and no temporary file left, when anything failed. A file
// being read as an input and a name that is not a regular file are refused.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes);

} // namespace qx::app
