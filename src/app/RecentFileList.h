// The recent-file lists of the File menu ("File1" ... or "File 1" ..., by the entry format).
#pragma once

#include "app/ProfileStringList.h"

class CRecentFileList : public CProfileStringList {
public:
    CRecentFileList(const QString& section, const QString& entryFormat, int size, int displayLength);

    // Puts the path first; an equal path further down moves up instead of being repeated.
    // Paths compare as the file system does, case-sensitively.
    void Add(const QString& path);
    // The menu text of a slot: the path, with the folder shortened to fit the display length.
    QString GetDisplayName(int index) const;

private:
    int m_nMaxDisplayLength;
};
