#include "app/UrlList.h"

CUrlList::CUrlList(const QString& sectionName, const QString& entryFormat, int size)
    : CProfileStringList(sectionName, entryFormat, size)
{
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
    // The last slot is not searched: its entry drops out either way.
    const int last = GetSize() - 1;
    int found = last;
    for (int i = 0; i < last; ++i) {
        if (m_entries[i].compare(clean, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    PutFirst(found, clean);
}

void CUrlList::ReadList()
{
    // An address stored by an older version may still carry credentials; they never come back.
    CProfileStringList::ReadList();
    for (QString& entry : m_entries)
        entry = WithoutCredentials(entry);
}
