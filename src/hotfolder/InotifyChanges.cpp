/*
 * Turns the raw inotify events of one watched folder, and optionally its subfolders, into added,
 * removed, modified and renamed reports. The calls go Open, Start, then ReadChanges again and
 * again, since paths are found through the descriptor map that Start fills. ReadChanges hands each
 * buffer to ProcessBuffer, which cuts it into events for HandleEvent. There a new file waits in
 * m_created for its first close, and half a move waits in m_pendingMove. Reports pass through
 * Track on their way out, so that Rescan has a list of known names to compare with after a queue
 * overflow.
 */
#include "hotfolder/InotifyChanges.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names that appeared and were never closed (a writer that died) are forgotten beyond this many;
// newer ones are then reported at once.
constexpr std::size_t kMaxOpenNames = 65536;
// One read takes this much; an event needs at most its header, NAME_MAX and a terminator.
constexpr std::size_t kReadBuffer = 64 * 1024;

} // namespace

// Callers pass errno straight after the failed call, before another call can overwrite it. A value
// without its own case becomes ERROR_GEN_FAILURE, so a failure is not taken for success.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    // From inotify_add_watch this means the user's limit on watches is reached, not that a disk is
    // full.
    case ENOSPC:
        return ERROR_NO_SYSTEM_RESOURCES;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

CInotifyChanges::CInotifyChanges(const QString& folder, DWORD notifyFilter, bool watchSubtree)
    : m_strFolder(folder), m_dwNotifyFilter(notifyFilter), m_bWatchSubtree(watchSubtree)
{
}

CInotifyChanges::~CInotifyChanges()
{
    Close();
}

std::uint32_t CInotifyChanges::EventMask(DWORD filter, bool watchSubtree)
{
    // No IN_EXCL_UNLINK: a file written unnamed and linked in later closes as an unlinked child.
    std::uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF;
    // A subtree watch needs the name events even when the filter does not ask for them, because
    // HandleEvent adds, drops and renames the subfolder watches by them. Wants then keeps the
    // unasked ones out of the reports.
    const bool names = filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (names || watchSubtree)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    // A file counts as added at its first close after it appeared.
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_CLOSE_WRITE;
    // With FILE_NOTIFY_CHANGE_FILE_NAME alone (0x001) this adds nothing: closes are heard, single
    // writes are not, and HandleEvent uses a close only to complete an addition.
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY;
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_CREATION))
        mask |= IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
        mask |= IN_ACCESS;
    return mask;
}

DWORD CInotifyChanges::Open()
{
    // An instance still open from an earlier call would leak its descriptor if it were simply
    // overwritten.
    Close();
    // IN_NONBLOCK is what ends the loop in ReadChanges: once the queue is empty, read fails with
    // EAGAIN instead of waiting.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return m_fd < 0 ? ErrorFromErrno(errno) : ERROR_SUCCESS;
}

DWORD CInotifyChanges::Start()
{
    if (m_fd < 0)
        return ERROR_INVALID_PARAMETER;
    const QByteArray path = QFile::encodeName(m_strFolder);
    m_rootWd = ::inotify_add_watch(m_fd, path.constData(), EventMask(m_dwNotifyFilter, m_bWatchSubtree));
    if (m_rootWd < 0)
        return ErrorFromErrno(errno);
    // The watched folder itself stands as the empty relative path; HandleEvent then uses an
    // entry's bare name as its relative path.
    m_paths[m_rootWd] = QString();
    // Taken after the watch was added: an entry that arrives between the two steps is still heard
    // as an event, while the other order would leave a gap.
    m_known = Snapshot();
    if (m_bWatchSubtree) {
        // This walk reaches all levels and AddTree descends as well, so a folder can be added more
        // than once. That is harmless: inotify returns the same descriptor for the same folder,
        // and the map entry is written again with the same path.
        QDirIterator it(m_strFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        // Length of the prefix to cut, including the separator: for "/in" it is 4, so "/in/a/b"
        // becomes "a/b"; for "/" it is 1, as the slash is already there.
        const qsizetype skip = m_strFolder.endsWith(u'/') ? m_strFolder.size() : m_strFolder.size() + 1;
        while (it.hasNext())
            AddTree(it.next().mid(skip));
    }
    return ERROR_SUCCESS;
}

void CInotifyChanges::Close()
{
    // Closing the instance also ends its watches. The descriptor numbers mean nothing to another
    // instance, so the map is emptied with it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_paths.clear();
    m_created.clear();
    m_pendingMove.reset();
    m_known.clear();
}

// Collects full paths in the form FullPath builds, because Rescan compares them with the names
// Track has stored.
std::set<QString> CInotifyChanges::Snapshot() const
{
    std::set<QString> entries;
    QDir::Filters filter = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (Wants(false))
        filter |= QDir::Files;
    if (Wants(true) || m_bWatchSubtree)
        filter |= QDir::Dirs;
    QDirIterator it(m_strFolder, filter,
                    m_bWatchSubtree ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Folders are also listed for a subtree watch that did not ask for them, and are sorted
        // out here. A link to a folder counts as a file, as it does in the events, where it comes
        // without IN_ISDIR.
        if (Wants(info.isDir() && !info.isSymLink()))
            entries.insert(it.filePath());
    }
    return entries;
}

// Applying the same report twice leaves the same set, which matters because a flushed move can
// pass through here twice. A modification changes no name.
void CInotifyChanges::Track(int action, const QString& path, const QString& newPath)
{
    switch (action) {
    case FILE_ACTION_ADDED:
        m_known.insert(path);
        break;
    case FILE_ACTION_REMOVED:
        m_known.erase(path);
        break;
    case FILE_ACTION_RENAMED:
        m_known.erase(path);
        m_known.insert(newPath);
        break;
    default:
        break;
    }
}

void CInotifyChanges::Rescan(const Report& report)
{
    // Folders below may have come while nothing was heard: watch them too.
    if (m_bWatchSubtree) {
        std::set<QString> watched;
        for (const auto& [wd, relative] : m_paths)
            watched.insert(relative);
        QDirIterator it(m_strFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        const qsizetype skip = m_strFolder.endsWith(u'/') ? m_strFolder.size() : m_strFolder.size() + 1;
        while (it.hasNext()) {
            const QString relative = it.next().mid(skip);
            if (!watched.count(relative))
                AddTree(relative);
        }
    }
    // A name waiting for its first close may have had it among the lost events.
    m_created.clear();
    // The second half of this move may be among the lost events, so it can no longer be waited
    // for.
    m_pendingMove.reset();
    const std::set<QString> now = Snapshot();
    // A copy, because each report goes through Track, which changes m_known and would erase the
    // very element the loop stands on. With a and b known and b and c present now, a is reported
    // removed and c added; a lost rename therefore shows as such a pair.
    const std::set<QString> before = m_known;
    for (const QString& path : before)
        if (!now.count(path))
            report(FILE_ACTION_REMOVED, path, QString());
    for (const QString& path : now)
        if (!before.count(path))
            report(FILE_ACTION_ADDED, path, QString());
}

QString CInotifyChanges::FullPath(const QString& relative) const
{
    return m_strFolder.endsWith(u'/') ? m_strFolder + relative : m_strFolder + u'/' + relative;
}

bool CInotifyChanges::Wants(bool isDir) const
{
    return m_dwNotifyFilter & (isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
}

// Watches a folder and, by recursion, those below it. The watch comes before the listing, so a
// subfolder made in between is either listed or heard. Links are not followed, which keeps the
// recursion from running in circles. A folder that cannot be watched is skipped, for it may
// already be gone.
void CInotifyChanges::AddTree(const QString& relative)
{
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(FullPath(relative));
    const int wd = ::inotify_add_watch(m_fd, path.constData(), EventMask(m_dwNotifyFilter, true));
    if (wd < 0)
        return;
    m_paths[wd] = relative;
    QDirIterator it(FullPath(relative), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        AddTree(relative + u'/' + it.fileName());
    }
}

void CInotifyChanges::DropTree(const QString& relative)
{
    // The slash keeps siblings apart: dropping "a" takes "a" and "a/b" but leaves "ab".
    const QString below = relative + u'/';
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (it->first != m_rootWd && (it->second == relative || it->second.startsWith(below))) {
            if (m_fd >= 0)
                ::inotify_rm_watch(m_fd, it->first);
            it = m_paths.erase(it);
        } else {
            ++it;
        }
    }
}

// An inotify watch follows the folder, not its name, so after a move the descriptors stay good and
// only their paths change. From "a" to "x", the entry "a/b" keeps "/b" and becomes "x/b".
void CInotifyChanges::RenameTree(const QString& from, const QString& to)
{
    const QString below = from + u'/';
    for (auto& [wd, relative] : m_paths) {
        if (wd == m_rootWd)
            continue;
        if (relative == from)
            relative = to;
        else if (relative.startsWith(below))
            relative = to + relative.mid(from.size());
    }
}

void CInotifyChanges::FlushPendingMove(const Report& outer)
{
    if (!m_pendingMove)
        return;
    // This method can also be called from outside with a plain report, so it does its own
    // tracking. From HandleEvent the report already tracks, and the second pass changes nothing.
    const Report report = [this, &outer](int action, const QString& path, const QString& newPath) {
        Track(action, path, newPath);
        outer(action, path, newPath);
    };
    const PendingMove move = *m_pendingMove;
    m_pendingMove.reset();
    // The watches would go along with the folder to its new place and keep sending events under
    // the old path.
    if (move.isDir && m_bWatchSubtree)
        DropTree(move.relative);
    if (!move.wasPending && Wants(move.isDir))
        report(FILE_ACTION_REMOVED, FullPath(move.relative), QString());
}

DWORD CInotifyChanges::ReadChanges(const Report& report)
{
    alignas(inotify_event) std::array<std::byte, kReadBuffer> buffer;
    for (;;) {
        // The kernel puts only whole events into a read, so no event is split between two buffers.
        // A move can be: its first half then stays in m_pendingMove for the next round or the next
        // call.
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return ERROR_SUCCESS;
            return ErrorFromErrno(errno);
        }
        if (got == 0)
            return ERROR_SUCCESS;
        if (!ProcessBuffer(std::span(buffer.data(), static_cast<std::size_t>(got)), report))
            return ERROR_PATH_NOT_FOUND;
    }
}

bool CInotifyChanges::ProcessBuffer(std::span<const std::byte> buffer, const Report& outer)
{
    const Report report = [this, &outer](int action, const QString& path, const QString& newPath) {
        Track(action, path, newPath);
        outer(action, path, newPath);
    };
    constexpr std::size_t header = sizeof(inotify_event);
    std::size_t at = 0;
    while (buffer.size() - at >= header) {
        inotify_event event;
        std::memcpy(&event, buffer.data() + at, header);
        // An event whose name would run past the buffer ends the walk. As the offset never passes
        // the end, the subtractions here cannot wrap below zero.
        if (event.len > buffer.size() - at - header)
            break;
        const char* text = reinterpret_cast<const char*>(buffer.data() + at + header);
        // The name is padded with zero bytes to the length the kernel gives.
        const QString name =
            QFile::decodeName(QByteArray(text, static_cast<qsizetype>(::strnlen(text, event.len))));
        // The length includes the padding: a 16-byte header with a name padded to 16 bytes moves
        // the offset by 32.
        at += header + event.len;
        HandleEvent(event.wd, event.mask, event.cookie, name, report);
        if (m_bRootGone)
            return false;
    }
    return true;
}

std::map<QString, std::uint64_t>::iterator CInotifyChanges::LinkedByInode(const QString& name)
{
    // The kernel names an unnamed file by its inode number after a '#'.
    if (name.size() < 2 || name[0] != u'#')
        return m_created.end();
    bool number = false;
    const std::uint64_t inode = name.mid(1).toULongLong(&number);
    if (!number)
        return m_created.end();
    return std::find_if(m_created.begin(), m_created.end(),
                        [inode](const auto& c) { return c.second == inode; });
}

void CInotifyChanges::HandleEvent(int wd, std::uint32_t mask, std::uint32_t cookie, const QString& name,
                                  const Report& report)
{
    // The system's queue overflowed: those changes are lost; what the folder holds now tells
    // what they were.
    if (mask & IN_Q_OVERFLOW) {
        // Flushed before the rescan, so that the removal is already tracked and the comparison
        // does not report it a second time.
        FlushPendingMove(report);
        Rescan(report);
        return;
    }
    // The second half of a move must follow its first at once; anything else means it went out.
    if (m_pendingMove && !((mask & IN_MOVED_TO) && cookie == m_pendingMove->cookie))
        FlushPendingMove(report);
    if (mask & IN_IGNORED) {
        if (wd == m_rootWd)
            m_bRootGone = true;
        m_paths.erase(wd);
        return;
    }
    const auto folder = m_paths.find(wd);
    // Events about a watched folder itself carry no name, and a descriptor dropped earlier may
    // still have events in the queue. Neither leads to a report.
    if (folder == m_paths.end() || name.isEmpty())
        return;
    const QString relative = folder->second.isEmpty() ? name : folder->second + u'/' + name;
    const bool isDir = mask & IN_ISDIR;
    const bool writes = m_dwNotifyFilter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);

    if (mask & IN_CREATE) {
        if (isDir) {
            if (m_bWatchSubtree)
                AddTree(relative);
            if (Wants(true))
                report(FILE_ACTION_ADDED, FullPath(relative), QString());
            return;
        }
        if (!Wants(false))
            return;
        // Links, pipes and a second name of an existing file arrive whole: nobody writes them.
        struct stat info {};
        // lstat judges a link itself, not its target. If the call fails, the name is not taken as
        // whole and waits for a close or a delete.
        const QByteArray path = QFile::encodeName(FullPath(relative));
        const bool whole =
            ::lstat(path.constData(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_nlink > 1);
        if (whole || m_created.size() >= kMaxOpenNames)
            report(FILE_ACTION_ADDED, FullPath(relative), QString());
        else
            m_created[relative] = info.st_ino;
        return;
    }
    if (mask & IN_CLOSE_WRITE) {
        // The first close is reported as an addition only, even when the filter also asks for
        // writes.
        if (m_created.erase(relative) > 0) {
            report(FILE_ACTION_ADDED, FullPath(relative), QString());
            return;
        }
        if (const auto linked = LinkedByInode(name); linked != m_created.end()) {
            const QString arrived = linked->first;
            m_created.erase(linked);
            report(FILE_ACTION_ADDED, FullPath(arrived), QString());
            return;
        }
        if (writes)
            report(FILE_ACTION_MODIFIED, FullPath(relative), QString());
        return;
    }
    if (mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) {
        // Changes to a file that has not been reported yet are kept back; its addition will stand
        // for them.
        if (!m_created.count(relative))
            report(FILE_ACTION_MODIFIED, FullPath(relative), QString());
        return;
    }
    if (mask & IN_DELETE) {
        // A name that never got its first close has not been reported, and goes unreported.
        if (m_created.erase(relative) == 0 && Wants(isDir))
            report(FILE_ACTION_REMOVED, FullPath(relative), QString());
        return;
    }
    if (mask & IN_MOVED_FROM) {
        const auto created = m_created.find(relative);
        const bool wasPending = created != m_created.end();
        m_pendingMove = PendingMove{cookie, relative, isDir, wasPending, wasPending ? created->second : 0};
        if (wasPending)
            m_created.erase(created);
        return;
    }
    if (mask & IN_MOVED_TO) {
        if (m_pendingMove && cookie == m_pendingMove->cookie) {
            const PendingMove move = *m_pendingMove;
            m_pendingMove.reset();
            // Without this the subfolder watches would go on reporting under the old path.
            if (isDir && m_bWatchSubtree)
                RenameTree(move.relative, relative);
            // Still being written: it will be added under its new name at its first close.
            if (move.wasPending)
                m_created[relative] = move.inode;
            else if (Wants(isDir))
                report(FILE_ACTION_RENAMED, FullPath(move.relative), FullPath(relative));
            return;
        }
        // No matching first half means the entry came from outside the watch. A folder may bring
        // subfolders with it, so the whole tree is watched.
        if (isDir && m_bWatchSubtree)
            AddTree(relative);
        if (Wants(isDir))
            report(FILE_ACTION_ADDED, FullPath(relative), QString());
    }
}
