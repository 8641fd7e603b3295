// Private temporary files. Each is created exclusively (a name that exists is never reused or
// reopened), readable and writable by the user only (mode 0600), by default in a folder of this
// process that only the user can enter. The name keeps the caller's prefix, so that a file left
// behind says who made it.
#pragma once

#include <QByteArray>
#include <QString>

namespace qx {

// The process's private folder (mode 0700) below the system's temporary folder, made on first use
// and removed with everything in it when the program ends normally. Empty when it cannot be made.
QString PrivateTempFolder();

// Removes the private folder with everything in it, for a run that ends without running the exit
// handlers; nothing when the run never made it.
void RemovePrivateTempFolder();

// Removes the private folders that runs of this user left behind when they were killed: those
// whose owning process is gone. Answers how many went.
int RemoveStalePrivateFolders();

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes prefix + six random characters + suffix in folder (the private folder when empty).
    // '/' in prefix or suffix becomes '_': they name a file, never a place. Null on failure.
    static TempFile Create(const QString& prefix, const QString& suffix = QString(),
                           const QString& folder = QString());

    bool isNull() const { return m_path.isEmpty(); }
    const QString& Path() const { return m_path; }
    // Appends bytes through the descriptor the file was created with; false when not all were
    // written or the descriptor is closed.
    bool Write(const QByteArray& bytes);
    // Closes the descriptor; the file stays until this object goes (or for good after Keep).
    bool Close();
    // The file outlives this object; the caller answers for removing it.
    QString Keep();
    // Closes and removes the file now.
    bool Remove();

private:
    QString m_path;
    int m_fd = -1;
    bool m_keep = false;
};

} // namespace qx
