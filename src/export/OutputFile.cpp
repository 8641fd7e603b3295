#include "export/OutputFile.h"

#include <QFile>
#include <cerrno>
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

} // namespace

COutputFile::~COutputFile()
{
    Discard();
}

HRESULT COutputFile::Open(const QString& path)
{
    if (m_pStream || path.isEmpty())
        return E_FAIL;
    m_FinalName = QFile::encodeName(path);
    // The hidden name sits in the same folder so that the rename stays on one file system.
    const int slash = m_FinalName.lastIndexOf('/');
    QByteArray name = m_FinalName;
    name.insert(slash + 1, '.');
    name += ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return E_FAIL;
    ::fchmod(fd, NewFileMode());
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
