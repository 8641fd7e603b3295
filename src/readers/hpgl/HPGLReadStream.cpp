// The input stream of the HPGL reader: one plot file, plain or gzip-compressed, read through a
// 32 KiB buffer, with the spooler framings removed and reading progress reported.
#include "readers/hpgl/HPGLRead.h"

#include "model/ExpansionLimit.h"
#include "model/MemoryBudget.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hpgl;

bool HPGLRead::OpenInput(const QString& path)
{
    CloseFile();
    if (path.isEmpty())
        return false;
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_nFileSize = st.st_size;
    BYTE head[4] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got >= 3 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08) {
        // zlib takes the descriptor over and closes it with gzclose.
        m_gz = gzdopen(fd, "rb");
        if (!m_gz) {
            ::close(fd);
            return false;
        }
        gzbuffer(m_gz, 1 << 17);
    } else {
        m_fd = fd;
    }
    m_bAbort = m_bEnd = m_bEndOfData = false;
    ResetCounters();
    FillBuffer();
    return true;
}

void HPGLRead::ResetCounters()
{
    m_nProgressStep = m_nFileSize / 99;
    m_nSinceProgress = 0;
    m_nProgressCount = 0;
    m_nConsumed = 0;
    m_nB4BlockStart = 0;
    m_nBytesRead = 0;
    m_nBufPos = m_nBufCount = m_nBufLow = kHistorySize;
}

void HPGLRead::Rewind()
{
    m_bAbort = m_bEnd = m_bEndOfData = false;
    ResetCounters();
    if (m_gz)
        gzrewind(m_gz);
    else if (m_fd >= 0)
        ::lseek(m_fd, 0, SEEK_SET);
    else
        return;
    FillBuffer();
}

void HPGLRead::CloseInput()
{
    CloseFile();
    ReleaseBuffers();
}

void HPGLRead::CloseFile()
{
    if (m_gz) {
        gzclose(m_gz);
        m_gz = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_nBufPos = m_nBufCount = m_nBufLow = kHistorySize;
}

void HPGLRead::FillBuffer()
{
    // Keep the tail of the old buffer in front of the new one for UngetByte.
    const UINT oldEnd = m_nBufCount;
    UINT keep = oldEnd > m_nBufLow ? oldEnd - m_nBufLow : 0;
    if (keep > static_cast<UINT>(kHistorySize))
        keep = kHistorySize;
    if (keep)
        std::memmove(m_buf.data() + kHistorySize - keep, m_buf.data() + oldEnd - keep, keep);
    m_nBufLow = kHistorySize - keep;
    m_nBufPos = m_nBufCount = kHistorySize;
    if (m_bAbort || m_bEnd)
        return;
    if (m_bEndOfData) {
        m_buf[kHistorySize] = ';';
        m_bEnd = true;
        return;
    }
    BYTE* dst = m_buf.data() + kHistorySize;
    std::int64_t want = kBufferSize;
    if (m_nReadLimit > 0)
        want = std::min(want, m_nReadLimit - m_nBytesRead);
    std::int64_t n = 0;
    if (want <= 0) {
        n = 0;
    } else if (m_gz) {
        n = gzread(m_gz, dst, static_cast<unsigned>(want));
    } else if (m_fd >= 0) {
        do {
            n = ::read(m_fd, dst, static_cast<std::size_t>(want));
        } while (n < 0 && errno == EINTR);
    }
    // A read error counts as the end of the data.
    if (n <= 0) {
        m_bEndOfData = true;
        return;
    }
    m_nBytesRead += n;
    m_nBufCount = kHistorySize + static_cast<UINT>(n);
    // What a compressed plot expands to counts against the document's budget as it is read: a
    // small file must not take minutes to read gigabytes that hold nothing to keep.
    if (m_gz) {
        qx::model::CMemoryBudget* budget = MemoryBudget();
        const std::int64_t allowed =
            qx::model::ExpandedBytesAllowed(m_nFileSize, budget ? budget->GetLimit() : 0);
        if (m_nBytesRead > allowed || (budget && !budget->Fits(m_nBytesRead))) {
            qx::model::ReportExpansionRefusal(QString(), allowed);
            m_bAbort = true;
            m_nBufCount = m_nBufPos;
        }
    }
}

bool HPGLRead::NextRaw(BYTE& c)
{
    if (m_bEnd || m_bAbort)
        return false;
    if (m_nBufPos >= m_nBufCount) {
        FillBuffer();
        if (m_bEnd || m_bAbort)
            return false;
        if (m_nBufPos >= m_nBufCount) {
            m_bEnd = true;
            return false;
        }
    }
    c = m_buf[m_nBufPos++];
    ++m_nConsumed;
    return true;
}

BYTE HPGLRead::ApplyB4Framing(BYTE c)
{
    // Spooler blocks of 32768 data bytes, each led by B4 02 00 80 (or B4 09 xx).
    const std::int64_t at = m_nConsumed - 1;
    if (m_nB4BlockStart == 0) {
        static constexpr BYTE kHeader[3] = {0x02, 0x00, 0x80};
        int got = 0;
        BYTE b = 0;
        while (got < 3 && NextRaw(b) && b == kHeader[got])
            ++got;
        if (got < 3) {
            // Not a header: hand back what was read beyond the B4 byte.
            const int back = got + (AtStop() ? 0 : 1);
            for (int i = 0; i < back && m_nBufPos > m_nBufLow; ++i) {
                --m_nBufPos;
                --m_nConsumed;
            }
            return c;
        }
        m_nB4BlockStart = at;
        BYTE next = ';';
        NextRaw(next);
        return next;
    }
    if (at - m_nB4BlockStart != 0x8004)
        return c;
    m_nB4BlockStart = at;
    BYTE b = 0;
    if (!NextRaw(b))
        return ';';
    const int more = b == 0x09 ? 1 : 2;
    for (int i = 0; i < more; ++i)
        if (!NextRaw(b))
            return ';';
    BYTE next = ';';
    NextRaw(next);
    return next;
}

BYTE HPGLRead::GetByteSlow(bool raw)
{
    if (m_bEnd || m_bAbort)
        return ';';
    BYTE c = 0;
    if (!NextRaw(c))
        return ';';
    if (c == 0xCD && m_bCDFraming) {
        // CD CA 10 02 and 16 more header bytes, then an optional 01, then the data.
        const UINT avail = m_nBufCount - m_nBufPos;
        const BYTE* p = m_buf.data() + m_nBufPos;
        if (avail > 21 && p[0] == 0xCA && p[1] == 0x10 && p[2] == 0x02) {
            m_nBufPos += 19;
            c = m_buf[m_nBufPos++];
            if (c == 0x01) {
                c = m_buf[m_nBufPos++];
                ++m_nConsumed;
            }
        }
    } else if (c == 0xB4 && m_bB4Framing) {
        c = ApplyB4Framing(c);
        if (AtStop())
            return ';';
    }
    ++m_nSinceProgress;
    if (!raw) {
        while (c == 0x00 || c == 0x0A || c == 0x0D) {
            if (!NextRaw(c))
                return ';';
            ++m_nSinceProgress;
        }
    }
    if (m_nSinceProgress >= m_nProgressStep) {
        m_nSinceProgress = 0;
        ++m_nProgressCount;
        // Once the document's memory budget refused part of the drawing, nothing read later can
        // be kept: reading on through the rest of a huge file would only take time.
        const qx::model::CMemoryBudget* budget = MemoryBudget();
        if ((m_nProgressCount < 100 && Progress(m_nProgressCount) == 0) || (budget && budget->Refused())) {
            m_bAbort = true;
            // Later fetches take the slow path and answer ';'.
            m_nBufCount = m_nBufPos;
        }
    }
    return c;
}

BYTE HPGLRead::NextNonSeparator()
{
    // Bytes 0x80 to 0xFF count as separators (they are negative as signed chars); ESC never does.
    for (;;) {
        const BYTE c = GetByte(false);
        if (c == 0x1B || (static_cast<signed char>(c) > 0x20 && c != ','))
            return c;
    }
}

void HPGLRead::SkipSeparators()
{
    NextNonSeparator();
    UngetByte();
}
