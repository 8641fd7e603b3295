#include "hotfolder/HotFolders.h"

#include "app/Settings.h"
#include "hotfolder/HotFolderPopup.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

namespace qx::hotfolder {

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
// How many prints run at once, and how long one may take (seconds): profile values.
constexpr int kDefaultRuns = 2;
constexpr int kDefaultTimeLimitSeconds = 600;

// A folder typed relative to where the program runs.
QString Absolute(const QString& path)
{
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
}

} // namespace

CQXDirectoryChangeHandler::~CQXDirectoryChangeHandler() = default;

void CQXDirectoryChangeHandler::OnFileAdded(const QString& path)
{
    if (m_print)
        m_print(path);
}

void CQXDirectoryChangeHandler::OnWatchStarted(DWORD, const QString&) {}

QStringList HotFolderPrintArguments(const QString& path, const QString& configuration)
{
    if (configuration.isEmpty())
        return {QStringLiteral("-p"), Absolute(path)};
    return {QStringLiteral("-pi"), Absolute(configuration), Absolute(path)};
}

CHotFolders::CHotFolders() : m_handler([this](const QString& path) { HotFolderPrint(path); })
{
    qx::ProfileStore& profile = qx::Profile();
    m_queue.SetMaxRuns(
        std::clamp(profile.GetProfileInt(kWorkspace, QStringLiteral("HotFolderRuns"), kDefaultRuns), 1, 64));
    m_queue.SetTimeLimitMs(1000 *
                           std::clamp(profile.GetProfileInt(kWorkspace, QStringLiteral("HotFolderTimeLimit"),
                                                            kDefaultTimeLimitSeconds),
                                      1, 24 * 3600));
    m_queue.m_onStarted = [this](const HotFolderJob& job) {
        if (!theSettings.HotFolderPopup || !QCoreApplication::instance())
            return;
        // The popup belongs to the user-interface thread; the run started on a queue thread.
        const QString name = QFileInfo(job.file).fileName();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [anchor = m_popupAnchor, name] { ShowPrintingPopup(anchor ? anchor() : nullptr, name); },
            Qt::QueuedConnection);
    };
}

CHotFolders::~CHotFolders()
{
    Shutdown();
}

void CHotFolders::StartHotFolder(const QString& folder)
{
    m_watcher.WatchDirectory(Absolute(folder), FILE_NOTIFY_CHANGE_FILE_NAME, &m_handler, FALSE, QString(),
                             QString());
}

void CHotFolders::StopHotFolder(const QString& folder)
{
    m_watcher.UnwatchDirectory(Absolute(folder));
}

void CHotFolders::StopAllHotFolders()
{
    m_watcher.UnwatchAllDirectories();
}

void CHotFolders::HotFolderPrint(const QString& path)
{
    m_queue.Add({path, HotFolderPrintArguments(path, theSettings.HotFolderPlotConfig)});
}

void CHotFolders::Shutdown()
{
    m_watcher.UnwatchAllDirectories();
    m_queue.Shutdown();
}

} // namespace qx::hotfolder
