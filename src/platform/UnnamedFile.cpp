#include "platform/UnnamedFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// Links the unnamed file behind fd under name; false when the name is taken or the system refuses.
bool LinkUnnamedFile(int fd, const QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

struct HeldFile {
    std::FILE* file;
    QByteArray finalName;
    std::size_t owner;
};

// A worker holds the files of the few conversions it was handed at once; more than this (a
// document written one file per page) are named as they come, in batches of this many.
constexpr std::size_t kMostHeld = 64;

struct Held {
    bool on = false;
    std::size_t owner = 0;
    std::vector<HeldFile> files;
    // A batch named early failed: the files after it are dropped and the holder told so.
    bool failed = false;
    std::size_t failedOwner = 0;
};

Held& TheHeld()
{
    static Held held;
    return held;
}

// Syncs the files one after another and returns how many of them, from the first on, are synced.
// The workers of a batch sync at the same time already, so a journal commits their syncs together;
// a thread for each sync would cost more than the sync of a small file.
size_t SyncHeld(const std::vector<HeldFile>& files)
{
    size_t synced = 0;
    while (synced < files.size() && ::fsync(::fileno(files[synced].file)) == 0)
        ++synced;
    return synced;
}

bool NameHeld(Held& held)
{
    bool ok = !held.failed;
    const size_t synced = ok ? SyncHeld(held.files) : 0;
    for (size_t i = 0; i < held.files.size(); ++i) {
        HeldFile& f = held.files[i];
        if (ok && (i >= synced || !NameUnnamedFile(::fileno(f.file), f.finalName))) {
            ok = false;
            held.failed = true;
            held.failedOwner = f.owner;
        }
        std::fclose(f.file);
    }
    held.files.clear();
    return ok;
}

} // namespace

void HoldFinishedFiles(bool on)
{
    TheHeld().on = on;
}

bool HoldingFinishedFiles()
{
    return TheHeld().on;
}

void SetFinishedFilesOwner(std::size_t owner)
{
    TheHeld().owner = owner;
}

void HoldFinishedFile(std::FILE* file, const QByteArray& finalName)
{
    Held& held = TheHeld();
    // Its data leave for the disk now, while the next conversions run; the sync that makes it
    // durable waits later, for them all.
    ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    held.files.push_back({file, finalName, held.owner});
    if (held.files.size() >= kMostHeld)
        NameHeld(held);
}

bool NameHeldFiles(std::size_t& failedOwner)
{
    Held& held = TheHeld();
    NameHeld(held);
    const bool ok = !held.failed;
    failedOwner = held.failedOwner;
    held.failed = false;
    return ok;
}

namespace {

mode_t ReadNewFileMode()
{
    // The kernel reports the umask in the process status; setting it to read it back would open
    // a moment in which files that other threads create are writable by everyone.
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return 0666 & ~mode_t(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

mode_t NewFileMode()
{
    // Read once: the program never changes its umask, and a batch writes thousands of files.
    static const mode_t mode = ReadNewFileMode();
    return mode;
}

QByteArray HiddenTempName(const QByteArray& finalName)
{
    constexpr int kExtra = 8; // the dot in front and ".XXXXXX" behind
    const int slash = finalName.lastIndexOf('/');
    const QByteArray folder = finalName.left(slash + 1);
    QByteArray name = finalName.mid(slash + 1);
    if (name.size() + kExtra > NAME_MAX)
        name.truncate(NAME_MAX - kExtra);
    return folder + '.' + name + ".XXXXXX";
}

int OpenUnnamedFile(const QByteArray& finalName)
{
#ifdef O_TMPFILE
    // The file is named through the descriptor links: without them it could never be named.
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    const int slash = finalName.lastIndexOf('/');
    const QByteArray folder = slash > 0    ? finalName.left(slash)
                              : slash == 0 ? QByteArray("/")
                                           : QByteArray(".");
    return ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    Q_UNUSED(finalName);
    return -1;
#endif
}

QByteArray DescriptorLink(int fd)
{
    // By the process number, not "self": the name must mean this file to another program too.
    return "/proc/" + QByteArray::number(::getpid()) + "/fd/" + QByteArray::number(fd);
}

bool NameUnnamedFile(int fd, const QByteArray& finalName)
{
    if (LinkUnnamedFile(fd, finalName))
        return true;
    if (errno != EEXIST)
        return false;
    const QByteArray pattern = HiddenTempName(finalName);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = pattern;
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        if (!LinkUnnamedFile(fd, name)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(name.constData(), finalName.constData()) == 0)
            return true;
        const int error = errno;
        ::unlink(name.constData());
        errno = error;
        return false;
    }
    errno = EEXIST;
    return false;
}

} // namespace qx
