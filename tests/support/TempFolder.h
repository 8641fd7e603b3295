// A private folder for one test, removed with everything in it when the test ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qx::test {

class TempFolder {
public:
    TempFolder();
    const QString& Path() const { return m_path; }
    // The path of a file or folder inside it.
    QString File(const QString& name) const { return m_path + u'/' + name; }
    // Writes bytes to a file inside it and answers the file's path.
    QString Write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace qx::test
