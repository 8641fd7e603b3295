// The files of a document's folder in the order Next File and Previous File step through them.
#pragma once

#include <QString>
#include <QStringList>

namespace qx::frame {

// Full paths of the folder's files (no folders, no hidden dot-files), sorted by name without
// regard to case; names that differ only in case keep a fixed order among themselves.
QStringList ListFolderFiles(const QString& folder);

// Where the path stands in the list, compared exactly as the file system does (two names that
// differ only in case are two files); the list's size when it is not there.
int FindFolderFile(const QStringList& files, const QString& path);

} // namespace qx::frame
