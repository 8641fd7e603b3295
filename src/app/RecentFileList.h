// A most-recent-first list of file paths kept in a profile section, one value per used slot
// ("File1" ... or "File 1" ..., by the entry format).
#pragma once

#include <QString>
#include <QStringList>

class CRecentFileList {
public:
    // entryFormat holds one "%d" for the 1-based slot number.
    CRecentFileList(const QString& section, const QString& entryFormat, int size, int displayLength);
    virtual ~CRecentFileList() = default;

    // Puts the path first; an equal path further down moves up instead of being repeated.
    // Paths compare as the file system does, case-sensitively.
    virtual void Add(const QString& path);
    virtual void Remove(int index);
    virtual void ReadList();
    virtual void WriteList() const;

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const QString& operator[](int index) const { return m_entries[index]; }
    // The menu text of a slot: the file name, with the folder shortened to fit the display length.
    QString GetDisplayName(int index) const;

private:
    QString ValueName(int index) const;

    QString m_strSectionName;
    QString m_strEntryFormat;
    int m_nMaxDisplayLength;
    QStringList m_entries;
};
