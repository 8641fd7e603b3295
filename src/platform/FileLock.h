// An exclusive lock that writers of a file take before they read, change and replace it, so two
// writers (in one process or two) never both work from the same old file and the later drops
// what the earlier added. The lock follows the file's contents rather than one inode: a writer
// that replaces the file by renaming a new one over it locks the new one before the rename and
// hands the lock over, and a waiter that wakes on the old, replaced inode tries again on the new.
#pragma once

#include <QString>

namespace qx {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(FileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the regular file now under the path; false at once when another holder
    // has it or there is no such file.
    bool TryAcquire(const QString& path);
    // The same, waiting for another holder up to the limit.
    bool Acquire(const QString& path, int timeoutMs);
    bool IsHeld() const { return m_fd >= 0; }
    void Release();

    // Locks the open replacement file (a descriptor of it, which the caller may close); -1 when
    // that fails. After the replacement was renamed over the locked file, Adopt takes it over.
    static int LockReplacement(int fd);
    // Holds the locked replacement from now on and lets go of the replaced file.
    void Adopt(int lockedFd);

private:
    int m_fd = -1;
};

} // namespace qx
