#include "export/OutputFile.h"

#include "platform/FileProblem.h"
#include "platform/Prompt.h"
#include "platform/UnnamedFile.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    // The unfinished file sits in the same folder, so that taking its name stays on one file
    // system; where no unnamed file can be made it has a hidden name.
    QByteArray name;
    int fd = qx::OpenUnnamedFile(m_FinalName);
    if (fd < 0) {
        name = qx::HiddenTempName(m_FinalName);
        fd = ::mkstemp(name.data());
    }
    if (fd < 0) {
        qx::NoteWriteError(errno);
        return E_FAIL;
    }
    // A replaced file keeps its permissions (a private 0600 file stays private); a new one gets
    // what a plain create would give it.
    struct stat old {};
    const bool replacing = ::stat(m_FinalName.constData(), &old) == 0 && S_ISREG(old.st_mode);
    ::fchmod(fd, replacing ? (old.st_mode & 07777) : qx::NewFileMode());
    m_pStream = ::fdopen(fd, "wb");
    if (!m_pStream) {
        ::close(fd);
        if (!name.isEmpty())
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
        qx::NoteWriteError(errno);
        m_bFailed = true;
        return false;
    }
    return true;
}

HRESULT COutputFile::Commit()
{
    if (!m_pStream)
        return E_FAIL;
    // The first step that fails gives the cause the user reads.
    const auto step = [](bool done) {
        if (!done)
            qx::NoteWriteError(errno);
        return done;
    };
    bool ok = !m_bFailed && step(std::fflush(m_pStream) == 0) && !std::ferror(m_pStream);
    // A worker that names its files together takes this one over, complete, to be synced and
    // named with the others before it says the file is written.
    if (ok && m_TempName.isEmpty() && qx::HoldingFinishedFiles()) {
        qx::HoldFinishedFile(m_pStream, m_FinalName);
        m_pStream = nullptr;
        return S_OK;
    }
    ok = ok && step(::fsync(::fileno(m_pStream)) == 0);
    // The unnamed file is named while it is still open: its descriptor is its only handle.
    if (ok && m_TempName.isEmpty())
        ok = step(qx::NameUnnamedFile(::fileno(m_pStream), m_FinalName));
    ok = step(std::fclose(m_pStream) == 0) && ok;
    m_pStream = nullptr;
    if (ok && !m_TempName.isEmpty())
        ok = step(::rename(m_TempName.constData(), m_FinalName.constData()) == 0);
    if (!ok) {
        if (!m_TempName.isEmpty())
            ::unlink(m_TempName.constData());
        m_TempName.clear();
        return E_FAIL;
    }
    m_TempName.clear();
    return S_OK;
}

QString COutputFile::TempPath() const
{
    if (m_pStream && m_TempName.isEmpty())
        return QFile::decodeName(qx::DescriptorLink(::fileno(m_pStream)));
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
