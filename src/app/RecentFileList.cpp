#include "app/RecentFileList.h"

#include "platform/ProfileStore.h"
#include "util/PathHelpers.h"

CRecentFileList::CRecentFileList(const QString& section, const QString& entryFormat, int size,
                                 int displayLength)
    : m_strSectionName(section), m_strEntryFormat(entryFormat), m_nMaxDisplayLength(displayLength)
{
    for (int i = 0; i < std::max(size, 1); ++i)
        m_entries.append(QString());
}

QString CRecentFileList::ValueName(int index) const
{
    QString name = m_strEntryFormat;
    return name.replace(QStringLiteral("%d"), QString::number(index + 1));
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    int found = static_cast<int>(m_entries.indexOf(path));
    if (found < 0)
        found = GetSize() - 1;
    for (int i = found; i > 0; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[0] = path;
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.removeAt(index);
    m_entries.append(QString());
}

void CRecentFileList::ReadList()
{
    for (int i = 0; i < GetSize(); ++i)
        m_entries[i] = qx::Profile().GetProfileString(m_strSectionName, ValueName(i));
}

void CRecentFileList::WriteList() const
{
    qx::ProfileStore& store = qx::Profile();
    store.DeleteSection(m_strSectionName);
    for (int i = 0; i < GetSize(); ++i)
        if (!m_entries[i].isEmpty())
            store.WriteProfileString(m_strSectionName, ValueName(i), m_entries[i]);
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
    const int room = m_nMaxDisplayLength - static_cast<int>(name.size()) - 4;
    if (room <= 0)
        return name;
    return folder.left(room) + QStringLiteral(".../") + name;
}
