// A project: a named list of file paths that the Project pane shows, kept in a project file
// (UTF-16LE text). A batch list file loads as a project as well.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

class CProject {
public:
    CProject() = default;
    virtual ~CProject() = default;

    HRESULT AddFile(const QString& path);
    // Removes the first entry equal to the path (paths compare case-sensitively, as the file
    // system does); E_FAIL when there is none.
    HRESULT RemoveFile(const QString& path);
    HRESULT GetFile(int index, QString& path) const;
    HRESULT GetFileCount(int& count) const;
    HRESULT GetName(QString& name) const;
    // Replaces the list by a project file of version 1.0 or 2.0 or a batch list.
    HRESULT Load(const QString& path);
    // Writes a version 2.0 project file. The old file is replaced only when the whole new one was
    // written; E_FAIL leaves it as it was.
    HRESULT Save(const QString& path) const;
    // 1 for a project file, 0 for any other readable file, E_FAIL when it cannot be read.
    static HRESULT IsProjectFile(const QString& path);

private:
    QString m_strName;
    QStringList m_files;
};
