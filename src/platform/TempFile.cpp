#include "platform/TempFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx {

namespace {

constexpr char kPrivatePrefix[] = "quorvex-";

// What tells this process from any other that ever had its number: the number and the moment
// it started (in clock ticks after boot). Empty when the system does not say.
QByteArray ProcessToken(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(4096);
    // The command name in parentheses may hold blanks and parentheses of its own.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // The start time is the 22nd field; the list begins with the 3rd.
    constexpr qsizetype kStartTime = 22 - 3;
    if (fields.size() <= kStartTime)
        return {};
    return QByteArray::number(pid) + '.' + fields[kStartTime];
}

// Removes the private folder at exit, so that secrets and extracted copies never outlive the run.
// Its name carries the owner's token, so that a later start can remove the folder of a run that
// was killed before it could.
class PrivateFolder {
public:
    PrivateFolder()
    {
        const QByteArray token = ProcessToken(::getpid());
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + u'/') + kPrivatePrefix +
                             (token.isEmpty() ? QByteArray() : token + '-') + "XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = QFile::decodeName(pattern);
    }
    ~PrivateFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

QString FileNamePart(const QString& text)
{
    QString out = text;
    out.replace(u'/', u'_');
    out.replace(QChar(0), u'_');
    return out;
}

} // namespace

namespace {

// Set once the private folder exists (or failed to), so that the end of a run that never needed
// one does not make it only to remove it.
std::atomic<bool> g_privateFolderMade{false};

} // namespace

QString PrivateTempFolder()
{
    static PrivateFolder folder;
    g_privateFolderMade.store(true, std::memory_order_relaxed);
    return folder.Path();
}

void RemovePrivateTempFolder()
{
    if (!g_privateFolderMade.load(std::memory_order_relaxed))
        return;
    const QString path = PrivateTempFolder();
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

int RemoveStalePrivateFolders()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // Every start reads the whole temporary folder, which on a shared machine holds hundreds of
    // names: only the names are read here, and only ours are looked at further.
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, kPrivatePrefix, sizeof kPrivatePrefix - 1) == 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    int removed = 0;
    for (const QByteArray& bytes : names) {
        // "quorvex-<pid>.<start>-XXXXXX"; a name without a token says nothing about its owner.
        const QByteArray rest = bytes.mid(int(sizeof kPrivatePrefix) - 1);
        const qsizetype dash = rest.lastIndexOf('-');
        const qsizetype dot = rest.indexOf('.');
        if (dash <= 0 || dot <= 0 || dot > dash)
            continue;
        bool numeric = false;
        const qlonglong pid = rest.left(dot).toLongLong(&numeric);
        if (!numeric || pid <= 0 || pid > INT_MAX)
            continue;
        const QByteArray token = rest.left(dash);
        // Only our own folders, and a link is no folder of ours whatever it points to.
        const QByteArray path = folder + '/' + bytes;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const QByteArray owner = ProcessToken(static_cast<pid_t>(pid));
        if (owner == token)
            continue;
        // The system could not say whether the number runs: only a number nobody has is gone.
        if (owner.isEmpty() && !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            continue;
        if (QDir(QFile::decodeName(path)).removeRecursively())
            ++removed;
    }
    return removed;
}

TempFile::~TempFile()
{
    if (!m_keep)
        Remove();
    else
        Close();
}

TempFile::TempFile(TempFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(other.m_fd), m_keep(other.m_keep)
{
    other.m_path.clear();
    other.m_fd = -1;
    other.m_keep = false;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    if (this != &other) {
        if (!m_keep)
            Remove();
        else
            Close();
        m_path = std::move(other.m_path);
        m_fd = other.m_fd;
        m_keep = other.m_keep;
        other.m_path.clear();
        other.m_fd = -1;
        other.m_keep = false;
    }
    return *this;
}

TempFile TempFile::Create(const QString& prefix, const QString& suffix, const QString& folder)
{
    const QString where = folder.isEmpty() ? PrivateTempFolder() : folder;
    if (where.isEmpty())
        return {};
    const QByteArray tail = QFile::encodeName(FileNamePart(suffix));
    QByteArray name = QFile::encodeName(where + u'/' + FileNamePart(prefix)) + "XXXXXX" + tail;
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600 whatever the umask says.
    const int fd = ::mkstemps(name.data(), static_cast<int>(tail.size()));
    if (fd < 0)
        return {};
    TempFile file;
    file.m_path = QFile::decodeName(name);
    file.m_fd = fd;
    return file;
}

bool TempFile::Write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool TempFile::Close()
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0;
}

QString TempFile::Keep()
{
    m_keep = true;
    return m_path;
}

bool TempFile::Remove()
{
    Close();
    if (m_path.isEmpty())
        return true;
    const bool removed = ::unlink(QFile::encodeName(m_path).constData()) == 0 || errno == ENOENT;
    m_path.clear();
    m_keep = false;
    return removed;
}

} // namespace qx
