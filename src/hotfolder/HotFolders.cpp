/*
 * Turns files that appear in a watched folder into print runs. The watcher reports to m_handler,
 * whose callbacks enter a new file in m_settling; a timer polls that map, and a file that stayed
 * unchanged goes through HotFolderPrint to m_queue. The queue calls back on its own threads, and
 * those callbacks only post popups to the application's thread. m_settling has no lock and a
 * QTimer must be started and stopped in its own thread, so arrivals, renames and stops have to
 * come in there.
 */
#include "hotfolder/HotFolders.h"

#include "app/Settings.h"
#include "hotfolder/HotFolderPopup.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace qx::hotfolder {

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
// How many prints run at once, and how long one may take (seconds): profile values.
constexpr int kDefaultRuns = 2;
constexpr int kDefaultTimeLimitSeconds = 600;
// How long an added file must stay unchanged before it is printed (seconds): a profile value.
constexpr int kDefaultSettleSeconds = 2;

// The size and modification time of a regular file; false when it is gone or no regular file.
bool FileState(const QString& path, qint64& size, qint64& modifiedNs)
{
    struct stat st {};
    // stat() follows links, so a link to a regular file counts, while a new subfolder is refused.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// A folder typed relative to where the program runs.
QString Absolute(const QString& path)
{
    // Resolved against the working folder at the time of the call, so a relative name stops the
    // watch it started only if that folder is still the same.
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
}

} // namespace

CQXDirectoryChangeHandler::~CQXDirectoryChangeHandler() = default;

void CQXDirectoryChangeHandler::OnFileAdded(const QString& path)
{
    if (m_print)
        m_print(path);
}

void CQXDirectoryChangeHandler::OnFileRenamed(const QString& oldPath, const QString& newPath)
{
    if (m_renamed)
        m_renamed(oldPath, newPath);
}

void CQXDirectoryChangeHandler::OnWatchStarted(DWORD, const QString&) {}

QStringList HotFolderPrintArguments(const QString& path, const QString& configuration)
{
    if (configuration.isEmpty())
        return {QStringLiteral("-p"), Absolute(path)};
    // With the working folder /work, the configuration a.ini and the file /in/b.plt give "-pi",
    // "/work/a.ini", "/in/b.plt".
    return {QStringLiteral("-pi"), Absolute(configuration), Absolute(path)};
}

CHotFolders::CHotFolders()
    : m_handler([this](const QString& path) { FileArrived(path); },
                [this](const QString& oldPath, const QString& newPath) { FileRenamed(oldPath, newPath); })
{
    qx::ProfileStore& profile = qx::Profile();
    // Clamped before the product, so that it stays within an int: 3600 s gives 3,600,000 ms.
    m_nSettleMs = 1000 * std::clamp(profile.GetProfileInt(kWorkspace, QStringLiteral("HotFolderSettle"),
                                                          kDefaultSettleSeconds),
                                    0, 3600);
    QObject::connect(&m_settleTimer, &QTimer::timeout, [this] { CheckSettling(); });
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
        // The call runs later, so it holds copies of the name and the anchor function and does not
        // use `this`.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [anchor = m_popupAnchor, name] { ShowPrintingPopup(anchor ? anchor() : nullptr, name); },
            Qt::QueuedConnection);
    };
    // A failed print says so where its start was shown, whatever the popup setting: the file in
    // the folder looks the same printed or not.
    m_queue.m_onFailed = [this](const HotFolderJob& job, const QString& reason) {
        if (!QCoreApplication::instance())
            return;
        const QString name = QFileInfo(job.file).fileName();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [anchor = m_popupAnchor, name, reason] {
                ShowFailedPopup(anchor ? anchor() : nullptr, name, reason);
            },
            Qt::QueuedConnection);
    };
}

CHotFolders::~CHotFolders()
{
    Shutdown();
}

bool CHotFolders::StartHotFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    return m_watcher.WatchDirectory(Absolute(folder), FILE_NOTIFY_CHANGE_FILE_NAME, &m_handler, FALSE,
                                    QString(), QString()) == ERROR_SUCCESS;
}

void CHotFolders::StopHotFolder(const QString& folder)
{
    m_watcher.UnwatchDirectory(Absolute(folder));
    ForgetSettling(Absolute(folder));
}

void CHotFolders::StopAllHotFolders()
{
    m_watcher.UnwatchAllDirectories();
    ForgetSettling(QString());
}

void CHotFolders::FileArrived(const QString& path)
{
    Settling state;
    if (!FileState(path, state.size, state.modifiedNs))
        return;
    state.steadyFor.start();
    m_settling[path] = state;
    // A running timer is left alone, as restarting it at each arrival could put off the check
    // while files keep coming. The interval is a quarter of the settle time, held within 20 to 500
    // ms: 2000 gives 500, 40 gives 20.
    if (!m_settleTimer.isActive())
        m_settleTimer.start(std::clamp(m_nSettleMs / 4, 20, 500));
}

void CHotFolders::FileRenamed(const QString& oldPath, const QString& newPath)
{
    const auto settling = m_settling.find(oldPath);
    if (settling == m_settling.end())
        return;
    // Copied together with its clock, so the time already spent unchanged counts under the new
    // name. The copy comes before the erase, which invalidates the iterator.
    Settling state = settling->second;
    m_settling.erase(settling);
    m_settling[newPath] = state;
}

void CHotFolders::CheckSettling()
{
    std::vector<QString> steady;
    for (auto it = m_settling.begin(); it != m_settling.end();) {
        qint64 size = 0, modified = 0;
        if (!FileState(it->first, size, modified)) {
            it = m_settling.erase(it);
            continue;
        }
        Settling& state = it->second;
        // The clock restarts when a check sees a change, not when the change was made. With 2000
        // ms to settle and a check every 500, the file is queued about four checks later.
        if (size != state.size || modified != state.modifiedNs) {
            state.size = size;
            state.modifiedNs = modified;
            state.steadyFor.start();
        } else if (state.steadyFor.elapsed() >= m_nSettleMs) {
            steady.push_back(it->first);
            it = m_settling.erase(it);
            continue;
        }
        ++it;
    }
    if (m_settling.empty())
        m_settleTimer.stop();
    // The map is sorted by path, so files found steady in the same check are queued in path order,
    // not in order of arrival.
    for (const QString& path : steady)
        HotFolderPrint(path);
}

void CHotFolders::ForgetSettling(const QString& folder)
{
    // The closing slash keeps the folder /plots from matching /plots2/a.plt. An empty folder name
    // stands for all entries.
    const QString below = folder.endsWith(u'/') ? folder : folder + u'/';
    std::erase_if(m_settling,
                  [&](const auto& entry) { return folder.isEmpty() || entry.first.startsWith(below); });
    if (m_settling.empty())
        m_settleTimer.stop();
}

void CHotFolders::HotFolderPrint(const QString& path)
{
    // The configuration is read here, not when the run starts: a waiting job keeps the one it was
    // queued with unless the same file is added again.
    m_queue.Add({path, HotFolderPrintArguments(path, theSettings.HotFolderPlotConfig)});
}

void CHotFolders::Shutdown()
{
    // A file still settling may be half written: it stays in the folder, unprinted.
    StopAllHotFolders();
    // Comes after the watches have ended, so no new file can arrive while this blocks until the
    // queued prints have run. The destructor calls Shutdown() again after an explicit call and
    // then finds nothing left to wait for.
    m_queue.Shutdown();
}

} // namespace qx::hotfolder
