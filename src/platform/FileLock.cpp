#include "platform/FileLock.h"

#include <QThread>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// A writer that keeps replacing the file could make a waiter chase new inodes for ever.
constexpr int kChaseLimit = 100;
constexpr int kPollMs = 10;

} // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool FileLock::TryAcquire(const QString& path)
{
    Release();
    const QByteArray name = path.toLocal8Bit();
    for (int chase = 0; chase < kChaseLimit; ++chase) {
        // Non-blocking, so a FIFO under the name never holds the open.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The lock counts only on the file that is still under the name: a writer may have
        // renamed a new one over it while this open waited.
        struct stat now {};
        if (::stat(name.constData(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool FileLock::Acquire(const QString& path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (TryAcquire(path))
            return true;
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(kPollMs);
    }
}

void FileLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int FileLock::LockReplacement(int fd)
{
    if (fd < 0)
        return -1;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return -1;
    // Nobody else knows the replacement yet, so this never waits.
    if (::flock(own, LOCK_EX | LOCK_NB) != 0) {
        ::close(own);
        return -1;
    }
    return own;
}

void FileLock::Adopt(int lockedFd)
{
    Release();
    m_fd = lockedFd;
}

} // namespace qx
