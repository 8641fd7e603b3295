// Hot-folder printing: while the program runs, every file added to the hot folder is printed by a
// run of the program itself ("-p file", or "-pi configuration file" when a plot configuration is
// set), and a small popup says which file is being printed.
#pragma once

#include "hotfolder/DirectoryChangeWatcher.h"
#include "hotfolder/HotFolderQueue.h"

#include <QString>

#include <functional>

class QWidget;

namespace qx::hotfolder {

// The application's handler: only added files matter, and each is printed.
class CQXDirectoryChangeHandler : public CDirectoryChangeHandler {
public:
    explicit CQXDirectoryChangeHandler(std::function<void(const QString&)> print) : m_print(std::move(print))
    {
    }
    ~CQXDirectoryChangeHandler() override;
    void OnFileAdded(const QString& path) override;
    void OnWatchStarted(DWORD error, const QString& folder) override;

private:
    std::function<void(const QString&)> m_print;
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

    // The watch result is not looked at: a folder that cannot be watched prints nothing.
    void StartHotFolder(const QString& folder);
    void StopHotFolder(const QString& folder);
    void StopAllHotFolders();
    // Queues the print of an added file; its popup shows when its run starts.
    void HotFolderPrint(const QString& path);
    // At exit: the files still waiting start at once.
    void Shutdown();

    CDirectoryChangeWatcher& GetWatcher() { return m_watcher; }
    CHotFolderQueue& GetQueue() { return m_queue; }
    // The window the popups open over (the main window).
    std::function<QWidget*()> m_popupAnchor;

private:
    // Declared so that the handler goes first (stopping its watches), then the watcher, then the
    // queue (starting what still waits).
    CHotFolderQueue m_queue;
    CDirectoryChangeWatcher m_watcher{true, kFilterNameOnly};
    CQXDirectoryChangeHandler m_handler;
};

} // namespace qx::hotfolder
