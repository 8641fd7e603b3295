#include "platform/TempFile.h"

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// Removes the private folder at exit, so that secrets and extracted copies never outlive the run.
class PrivateFolder {
public:
    PrivateFolder()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quorvex-XXXXXX"));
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

QString PrivateTempFolder()
{
    static PrivateFolder folder;
    return folder.Path();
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
