/*
 * Turns a folder into a sorted list of absolute file paths and finds a path's index in such a
 * list.
 */
#include "frame/FolderFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qx::frame {

QStringList ListFolderFiles(const QString& folder)
{
    // QDir::Files without QDir::Hidden leaves out the dot-files, which the desktop hides too.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList files;
    files.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        files.append(entry.absoluteFilePath());
    // std::sort is not stable, so the exact comparison settles ties: "a.pdf" and "A.pdf" are equal
    // at first, then "A.pdf" goes first.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

int FindFolderFile(const QStringList& files, const QString& path)
{
    // The list holds absolute paths, so a relative path must be made absolute to match.
    const qsizetype at = files.indexOf(QFileInfo(path).absoluteFilePath());
    return static_cast<int>(at < 0 ? files.size() : at);
}

} // namespace qx::frame
