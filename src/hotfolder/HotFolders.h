// Hot-folder printing: while the program runs, every file added to the hot folder is printed by a
// run of the program itself ("-p file", or "-pi configuration file" when a plot configuration is
// set), and a small popup says which file is being printed.
#pragma once

#include "hotfolder/DirectoryChangeWatcher.h"
#include "hotfolder/HotFolderQueue.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>

class QWidget;

namespace qx::hotfolder {

// The application's handler: only added files matter, and each is printed.
class CQXDirectoryChangeHandler : public CDirectoryChangeHandler {
public:
    CQXDirectoryChangeHandler(std::function<void(const QString&)> print,
                              std::function<void(const QString&, const QString&)> renamed)
        : m_print(std::move(print)), m_renamed(std::move(renamed))
    {
    }
    ~CQXDirectoryChangeHandler() override;
    void OnFileAdded(const QString& path) override;
    // A file renamed while it settles is printed under its new name; other renames print nothing.
    void OnFileRenamed(const QString& oldPath, const QString& newPath) override;
    void OnWatchStarted(DWORD error, const QString& folder) override;

private:
    std::function<void(const QString&)> m_print;
    std::function<void(const QString&, const QString&)> m_renamed;
};

// The arguments of the print run of one added file: "-p" and the file, or "-pi", the plot
// configuration and the file; paths made absolute.
QStringList HotFolderPrintArguments(const QString& path, const QString& configuration);

class CHotFolders {
public:
    CHotFolders();
    ~CHotFolders();
    CHotFolders(const CHotFolders&) = delete;
    CHotFolders& operator=(const CHotFolders&) = delete;

    // Whether the folder is watched now: a folder that cannot be watched prints nothing, and one
    // left empty is none, not the working folder.
    bool StartHotFolder(const QString& folder);
    void StopHotFolder(const QString& folder);
    void StopAllHotFolders();
    // An added file is printed once it has stopped changing: its size and modification time
    // stayed the same for the settle time. A writer that closes a file and opens it again to go
    // on (a copy in two steps, a spooler that appends) must not get half a plot printed.
    void FileArrived(const QString& path);
    void FileRenamed(const QString& oldPath, const QString& newPath);
    void SetSettleMs(int ms) { m_nSettleMs = std::max(0, ms); }
    int GetSettleMs() const { return m_nSettleMs; }
    // Files that arrived and are not yet steady.
    int GetSettling() const { return static_cast<int>(m_settling.size()); }
    // Queues the print of an added file; its popup shows when its run starts.
    void HotFolderPrint(const QString& path);
    // At exit: the watch ends and the files still waiting are printed, at most the queue's limit
    // at once.
    void Shutdown();

    CDirectoryChangeWatcher& GetWatcher() { return m_watcher; }
    CHotFolderQueue& GetQueue() { return m_queue; }
    // The window the popups open over (the main window).
    std::function<QWidget*()> m_popupAnchor;

private:
    struct Settling {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        QElapsedTimer steadyFor;
    };
    // Looks at every settling file again: prints those that are steady, forgets those gone.
    void CheckSettling();
    void ForgetSettling(const QString& folder);

    std::map<QString, Settling> m_settling;
    QTimer m_settleTimer;
    int m_nSettleMs;
    // Declared so that the handler goes first (stopping its watches), then the watcher, then the
    // queue (printing what still waits).
    CHotFolderQueue m_queue;
    CDirectoryChangeWatcher m_watcher{true, kFilterNameOnly};
    CQXDirectoryChangeHandler m_handler;
};

} // namespace qx::hotfolder
