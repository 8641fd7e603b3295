// One watched folder's inotify instance and what its events mean to a watch: the notify-filter bits
// chosen for the watch become an inotify mask, and the raw events of each read become added,
// removed, modified and renamed reports with full paths.
//
// A file counts as added when the writer closes it for the first time after its name appeared (or
// when it is moved in whole), not when its name appears: a print started at the name would read a
// file still being copied. The two halves of a move inside the watch pair by their cookie into one
// rename, also when they arrive in separate reads.
//
// When the system's event queue overflows, the events in between are lost; the folder is then
// read again and compared with the names known: what is new is reported added (whether or not
// its writer has closed it), what has gone removed.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>

// The change-notification bits a watch asks for.
enum : DWORD {
    FILE_NOTIFY_CHANGE_FILE_NAME = 0x001,
    FILE_NOTIFY_CHANGE_DIR_NAME = 0x002,
    FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004,
    FILE_NOTIFY_CHANGE_SIZE = 0x008,
    FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010,
    FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020,
    FILE_NOTIFY_CHANGE_CREATION = 0x040,
    FILE_NOTIFY_CHANGE_SECURITY = 0x100,
};

// Error codes of the watch operations.
enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_OUTOFMEMORY = 14,
    ERROR_GEN_FAILURE = 31,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BAD_PATHNAME = 161,
    ERROR_MAX_THRDS_REACHED = 164,
    ERROR_DIRECTORY = 267,
    ERROR_NO_SYSTEM_RESOURCES = 1450,
};

// The error code of a failed system call.
DWORD ErrorFromErrno(int error);

// Action numbers of the reports.
enum : int {
    FILE_ACTION_ADDED = 1,
    FILE_ACTION_REMOVED = 2,
    FILE_ACTION_MODIFIED = 3,
    FILE_ACTION_RENAMED = 4,
};

class CInotifyChanges {
public:
    // Reports a change: the action, the full path and, for a rename, the new full path.
    using Report = std::function<void(int action, const QString& path, const QString& newPath)>;

    CInotifyChanges(const QString& folder, DWORD notifyFilter, bool watchSubtree);
    ~CInotifyChanges();
    CInotifyChanges(const CInotifyChanges&) = delete;
    CInotifyChanges& operator=(const CInotifyChanges&) = delete;

    // Opens the inotify instance; the error code, 0 on success.
    DWORD Open();
    // Adds the folder's watch (and with the subtree flag one per subfolder); the error code.
    DWORD Start();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }

    // Reads what the instance has and reports it. The error code of a failed read, or
    // ERROR_PATH_NOT_FOUND once the watched folder itself has gone; 0 otherwise.
    DWORD ReadChanges(const Report& report);
    // Walks one buffer of raw inotify events (the walk is bounded by the buffer). FALSE once the
    // watched folder itself has gone.
    bool ProcessBuffer(std::span<const std::byte> buffer, const Report& report);
    // A move out of the folder shows as a first half that no second half follows: once nothing
    // more came, it is reported as a removal.
    bool HasPendingMove() const { return m_pendingMove.has_value(); }
    void FlushPendingMove(const Report& report);

    // The inotify mask for a notify filter.
    static std::uint32_t EventMask(DWORD notifyFilter, bool watchSubtree);
    // A watch descriptor of the instance and the folder below the watched one it stands for (tests
    // feeding buffers by hand use it).
    void SetWatchPath(int wd, const QString& relative)
    {
        m_paths[wd] = relative;
        if (relative.isEmpty())
            m_rootWd = wd;
    }

private:
    struct PendingMove {
        std::uint32_t cookie = 0;
        QString relative;
        bool isDir = false;
        bool wasPending = false; // the file had not yet been closed after it appeared
        std::uint64_t inode = 0;
    };
    QString FullPath(const QString& relative) const;
    bool Wants(bool isDir) const;
    void AddTree(const QString& relative);
    void DropTree(const QString& relative);
    void RenameTree(const QString& from, const QString& to);
    std::map<QString, std::uint64_t>::iterator LinkedByInode(const QString& name);
    // The full paths of the entries the watch reports on, as they are now.
    std::set<QString> Snapshot() const;
    // Keeps the known names in step with a report.
    void Track(int action, const QString& path, const QString& newPath);
    // After an overflow: reports the difference between the folder and the known names.
    void Rescan(const Report& report);
    void HandleEvent(int wd, std::uint32_t mask, std::uint32_t cookie, const QString& name,
                     const Report& report);

    QString m_strFolder;
    DWORD m_dwNotifyFilter = 0;
    bool m_bWatchSubtree = false;
    int m_fd = -1;
    int m_rootWd = -1;
    bool m_bRootGone = false;
    std::map<int, QString> m_paths; // watch descriptor -> folder below the watched one
    // Names that appeared and were not yet closed, with their inode: a file written unnamed and
    // then linked into the folder reports its close under "#<inode>".
    std::map<QString, std::uint64_t> m_created;
    std::optional<PendingMove> m_pendingMove;
    // The entries reported or present when the watch started (full paths).
    std::set<QString> m_known;
};
