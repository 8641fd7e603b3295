// A fixed number of strings kept most recent first in one profile section, one value per used
// slot, named by an entry format with one "%d" for the 1-based slot number.
#pragma once

#include <QString>
#include <QStringList>

class CProfileStringList {
public:
    CProfileStringList(const QString& section, const QString& entryFormat, int size);
    virtual ~CProfileStringList() = default;

    // Empties the slot; the later entries move up.
    virtual void Remove(int index);
    virtual void ReadList();
    // Replaces the whole section: slots emptied since the last write lose their values.
    virtual void WriteList() const;

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const QString& operator[](int index) const { return m_entries[index]; }

protected:
    // Puts the text in slot 0, moving slots 0 to found - 1 one further back (found is the slot
    // the text held before, or the last slot, whose entry then drops out).
    void PutFirst(int found, const QString& text);
    QString ValueName(int index) const;

    QString m_strSectionName;
    QString m_strEntryFormat;
    QStringList m_entries;
};
