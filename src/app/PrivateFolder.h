// A folder of its own below the process's private temporary folder, for files that belong
// together (the entries of one ZIP archive, one download). The folder and everything in it go
// when the last holder lets go of it.
#pragma once

#include <QString>

#include <memory>

namespace qx::app {

class PrivateFolder {
public:
    // A new, empty folder (mode 0700) whose name starts with the prefix; null when none can be made.
    static std::shared_ptr<PrivateFolder> Create(const QString& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const QString& Path() const { return m_path; }

private:
    explicit PrivateFolder(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

} // namespace qx::app
