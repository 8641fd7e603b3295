/*
 * Keeps recently used paths newest first in the inherited slots and shortens them for display.
 */
#include "app/RecentFileList.h"

#include "util/PathHelpers.h"

CRecentFileList::CRecentFileList(const QString& section, const QString& entryFormat, int size,
                                 int displayLength)
    : CProfileStringList(section, entryFormat, size), m_nMaxDisplayLength(displayLength)
{
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const int found = static_cast<int>(m_entries.indexOf(path));
    // An unlisted path takes over the last slot, a listed one its own.
    PutFirst(found < 0 ? GetSize() - 1 : found, path);
}

QString CRecentFileList::GetDisplayName(int index) const
{
    if (index < 0 || index >= GetSize() || m_entries[index].isEmpty())
        return QString();
    const QString& path = m_entries[index];
    if (path.size() <= m_nMaxDisplayLength)
        return path;
    const QString name = qx::util::FindFileName(path);
    const QString folder = qx::util::GetFolderPart(path);
    // The 4 covers ".../": a limit of 30 and a 10-character name leave 16 for the folder.
    const int room = m_nMaxDisplayLength - static_cast<int>(name.size()) - 4;
    // The name is never cut, even when it alone exceeds the limit.
    if (room <= 0)
        return name;
    return folder.left(room) + QStringLiteral(".../") + name;
}
