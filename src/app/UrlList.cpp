#include "app/UrlList.h"

#include "platform/ProfileStore.h"


CUrlList::CUrlList(const QString& sectionName, const QString& entryFormat, int size)
    : m_strSectionName(sectionName), m_strEntryFormat(entryFormat)
{
    for (int i = 0; i < std::max(size, 1); ++i)
        m_entries.append(QString());
}

QString CUrlList::ValueName(int index) const
{
    QString name = m_strEntryFormat;
    return name.replace(QStringLiteral("%d"), QString::number(index + 1));
}

QString CUrlList::WithoutCredentials(const QString& address)
{
    // Only the authority part ("scheme://user:pass@host/...") can carry credentials; an '@'
    // further on belongs to the path or query.
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return address;
    const qsizetype start = scheme + 3;
    qsizetype end = address.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return address;
    return address.left(start) + address.mid(at + 1);
}

void CUrlList::Add(const QString& address)
{
    const QString clean = WithoutCredentials(address);
    const int last = GetSize() - 1;
    int found = last;
    for (int i = 0; i < last; ++i) {
        if (m_entries[i].compare(clean, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    for (int i = found; i > 0; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[0] = clean;
}

void CUrlList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.removeAt(index);
    m_entries.append(QString());
}

void CUrlList::ReadList()
{
    // An address stored by an older version may still carry credentials; they never come back.
    for (int i = 0; i < GetSize(); ++i)
        m_entries[i] = WithoutCredentials(qx::Profile().GetProfileString(m_strSectionName, ValueName(i)));
}

void CUrlList::WriteList()
{
    qx::ProfileStore& store = qx::Profile();
    store.DeleteSection(m_strSectionName);
    for (int i = 0; i < GetSize(); ++i)
        if (!m_entries[i].isEmpty())
            store.WriteProfileString(m_strSectionName, ValueName(i), WithoutCredentials(m_entries[i]));
}
