/*
 * Keeps a fixed-length list in memory, where unused slots are empty strings, and copies it to and
 * from a profile section only when ReadList or WriteList is called.
 */
#include "app/ProfileStringList.h"

#include "platform/ProfileStore.h"

CProfileStringList::CProfileStringList(const QString& section, const QString& entryFormat, int size)
    : m_strSectionName(section), m_strEntryFormat(entryFormat)
{
    // At least one slot exists even for a size of 0, so PutFirst can rely on slot 0.
    for (int i = 0; i < std::max(size, 1); ++i)
        m_entries.append(QString());
}

QString CProfileStringList::ValueName(int index) const
{
    QString name = m_strEntryFormat;
    return name.replace(QStringLiteral("%d"), QString::number(index + 1));
}

void CProfileStringList::PutFirst(int found, const QString& text)
{
    // With a, b, c, d and found 2, storing c gives c, a, b, d.
    found = std::clamp(found, 0, GetSize() - 1);
    for (int i = found; i > 0; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[0] = text;
}

void CProfileStringList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.removeAt(index);
    // The empty string added at the end keeps the number of slots constant.
    m_entries.append(QString());
}

void CProfileStringList::ReadList()
{
    for (int i = 0; i < GetSize(); ++i)
        m_entries[i] = qx::Profile().GetProfileString(m_strSectionName, ValueName(i));
}

void CProfileStringList::WriteList() const
{
    qx::ProfileStore& store = qx::Profile();
    store.DeleteSection(m_strSectionName);
    for (int i = 0; i < GetSize(); ++i)
        if (!m_entries[i].isEmpty())
            store.WriteProfileString(m_strSectionName, ValueName(i), m_entries[i]);
}
