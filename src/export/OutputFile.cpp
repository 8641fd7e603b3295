#include "export/OutputFile.h"

#include "platform/Prompt.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a plain fopen("wb") would give a new file: 0666 less the umask. The kernel reports
// the umask in the process status; setting it to read it back would open a moment in which
// files that other threads create are writable by everyone.
mode_t NewFileMode()
{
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

// The file a symlinked output name stands for: the save replaces the target and keeps the link.
// A dangling link names the file it points to; a loop of links is left as it is, so the rename
// then replaces the link itself.
QByteArray ResolveLinks(const QByteArray& path)
{
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(static_cast<int>(st.st_size > 0 && st.st_size < PATH_MAX ? st.st_size : PATH_MAX),
                          '\0');
        const ssize_t n =
            ::readlink(current.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (n <= 0)
            return current;
        target.truncate(static_cast<int>(n));
        if (!target.startsWith('/')) {
            const int slash = current.lastIndexOf('/');
            target.prepend(slash >= 0 ? current.left(slash + 1) : QByteArray());
        }
        current = target;
    }
    return path;
}

// The hidden name beside the final one: "." + name + ".XXXXXX", with the name shortened so that
// the whole fits NAME_MAX (a 255-byte output name must still be writable).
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

} // namespace

COutputFile::~COutputFile()
{
    Discard();
}

HRESULT COutputFile::Open(const QString& path)
{
    m_Refusal = {};
    if (m_pStream || path.isEmpty())
        return E_FAIL;
    m_FinalName = ResolveLinks(QFile::encodeName(path));
    m_Refusal = qx::CheckOutputPath(QFile::decodeName(m_FinalName));
    if (m_Refusal.Refused()) {
        qx::CurrentPrompt().Note(QStringLiteral("Quorvex: cannot write: ") +
                                 qx::DescribeOutputRefusal(path, m_Refusal));
        return E_FAIL;
    }
    // The hidden name sits in the same folder so that the rename stays on one file system.
    QByteArray name = HiddenTempName(m_FinalName);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return E_FAIL;
    // A replaced file keeps its permissions (a private 0600 file stays private); a new one gets
    // what a plain create would give it.
    struct stat old {};
    const bool replacing = ::stat(m_FinalName.constData(), &old) == 0 && S_ISREG(old.st_mode);
    ::fchmod(fd, replacing ? (old.st_mode & 07777) : NewFileMode());
    m_pStream = ::fdopen(fd, "wb");
    if (!m_pStream) {
        ::close(fd);
        ::unlink(name.constData());
        return E_FAIL;
    }
    m_TempName = name;
    m_bFailed = false;
    return S_OK;
}

bool COutputFile::Write(const void* data, std::size_t size)
{
    if (!m_pStream) {
        m_bFailed = true;
        return false;
    }
    if (size == 0)
        return true;
    if (std::fwrite(data, 1, size, m_pStream) != size) {
        m_bFailed = true;
        return false;
    }
    return true;
}

HRESULT COutputFile::Commit()
{
    if (!m_pStream)
        return E_FAIL;
    bool ok = !m_bFailed && std::fflush(m_pStream) == 0 && !std::ferror(m_pStream);
    ok = ok && ::fsync(::fileno(m_pStream)) == 0;
    ok = (std::fclose(m_pStream) == 0) && ok;
    m_pStream = nullptr;
    if (ok)
        ok = ::rename(m_TempName.constData(), m_FinalName.constData()) == 0;
    if (!ok) {
        ::unlink(m_TempName.constData());
        m_TempName.clear();
        return E_FAIL;
    }
    m_TempName.clear();
    return S_OK;
}

QString COutputFile::TempPath() const
{
    return QFile::decodeName(m_TempName);
}

void COutputFile::Discard()
{
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    if (!m_TempName.isEmpty()) {
        ::unlink(m_TempName.constData());
        m_TempName.clear();
    }
}
