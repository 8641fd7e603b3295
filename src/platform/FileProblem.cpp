/*
 * Turns failed file operations into short phrases, either from an errno value a writer stored on
 * its thread or by probing the path afresh. A failing writer calls NoteWriteError; the caller that
 * reports it, on the same thread, calls DescribeWriteProblem, which uses up the stored value and
 * examines the folder only when there is none. DescribeOpenProblem relies on no stored value and
 * judges the file as it is at the time of the call.
 */
#include "platform/FileProblem.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// One slot per thread and not per path: a cause left untaken is reported for the next failed write
// on this thread, whatever file that was.
thread_local int t_writeError = 0;

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // A bare name lies in the current folder. "/a/b" gives "/a", while "/a" must give "/", as
    // left(0) would be empty.
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

void NoteWriteError(int err)
{
    if (err != 0 && t_writeError == 0)
        t_writeError = err;
}

int TakeWriteError()
{
    const int err = t_writeError;
    t_writeError = 0;
    return err;
}

QString WriteErrorText(int err)
{
    switch (err) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EROFS:
        return QStringLiteral("the folder is on a read-only file system");
    case EACCES:
    case EPERM:
        return QStringLiteral("no permission to write in the folder");
    case ENOENT:
        return QStringLiteral("the folder does not exist");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case EFBIG: {
        // EFBIG alone does not tell the process's limit from the file system's, so a finite soft
        // limit is taken as the cause.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return QStringLiteral("the file passes the file size limit of this process (ulimit -f, %1 bytes)")
                .arg(static_cast<qulonglong>(limit.rlim_cur));
        return QStringLiteral("the file is larger than the file system allows");
    }
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    case EIO:
        return QStringLiteral("the disk reported an input/output error");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString DescribeWriteProblem(const QString& path)
{
    if (const int err = TakeWriteError())
        return WriteErrorText(err);
    const QByteArray folder = QFile::encodeName(FolderOf(path));
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return WriteErrorText(errno == ENOENT ? ENOENT : errno);
    if (!S_ISDIR(st.st_mode))
        return WriteErrorText(ENOTDIR);
    // Creating a file needs both write and search permission on its folder.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return WriteErrorText(errno);
    return {};
}

QString DescribeOpenProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as a missing file.
    if (::stat(name.constData(), &st) != 0) {
        switch (errno) {
        case ENOENT:
            return QStringLiteral("there is no such file");
        case EACCES:
            return QStringLiteral("no permission to enter its folder");
        case ENOTDIR:
            return QStringLiteral("a part of the path is not a folder");
        default:
            return QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (::access(name.constData(), R_OK) != 0)
        return QStringLiteral("no permission to read it");
    return {};
}

} // namespace qx
