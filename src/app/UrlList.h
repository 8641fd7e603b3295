// The most recent internet addresses of the open-from-internet dialog, most recent first, kept in
// a profile section. Addresses are stored without a user name or password.
#pragma once

#include <QString>
#include <QStringList>

class CUrlList {
public:
    CUrlList(const QString& sectionName, const QString& entryFormat, int size);
    virtual ~CUrlList() = default;

    virtual void Remove(int index);
    // Puts the address first; the same address (in any letter case) further down moves up.
    virtual void Add(const QString& address);
    virtual void ReadList();
    virtual void WriteList();

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const QString& operator[](int index) const { return m_entries[index]; }

    // The address with any "user:password@" taken out of its authority.
    static QString WithoutCredentials(const QString& address);

private:
    QString ValueName(int index) const;

    QString m_strSectionName;
    QString m_strEntryFormat;
    QStringList m_entries;
};
