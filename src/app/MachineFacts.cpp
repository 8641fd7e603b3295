#include "app/MachineFacts.h"

#include "util/SystemHelpers.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace qx::app {

namespace {

// The lines of /proc/meminfo (its first 64 KiB); empty when it cannot be read. /proc files state
// a size of 0, so the file is read until the read itself ends. Read with the system's calls: this
// runs at every start, and a file object of the toolkit costs more than the reading.
QList<QByteArray> MemInfoLines()
{
    constexpr qsizetype kMaxBytes = 64 * 1024;
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    char chunk[4096];
    while (text.size() < kMaxBytes) {
        const ssize_t n = ::read(
            fd, chunk, static_cast<std::size_t>(std::min<qsizetype>(sizeof chunk, kMaxBytes - text.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, n);
    }
    ::close(fd);
    return text.split('\n');
}

// A "Name:  123456 kB" line of /proc/meminfo in bytes; 0 when it is missing. MemAvailable is the
// kernel's own estimate of what can be used without swapping, the closest match to "available
// physical memory"; MemTotal is the machine's physical memory.
std::int64_t MemInfoBytes(const QList<QByteArray>& lines, const char* name)
{
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : lines) {
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const QByteArray kb = line.mid(key.size()).trimmed().split(' ').value(0);
        const qint64 value = kb.toLongLong(&ok);
        if (!ok || value < 0 || value > INT64_MAX / 1024)
            return 0;
        return value * 1024;
    }
    return 0;
}

} // namespace

MachineFacts CurrentMachineFacts()
{
    MachineFacts facts;
    // Only a locale that reports metric units counts as metric; one that cannot tell does not.
    facts.usMeasurement = !IsPlainCLocale("LC_MEASUREMENT") && qx::util::GetMeasurementSystem() != 0;
    if (IsPlainCLocale("LC_NUMERIC")) {
        facts.decimalSeparator = QLatin1Char('.');
    } else {
        const QString decimal = QLocale::system().decimalPoint();
        if (!decimal.isEmpty())
            facts.decimalSeparator = decimal.at(0);
    }
    const QList<QByteArray> meminfo = MemInfoLines();
    facts.availableMemory = MemInfoBytes(meminfo, "MemAvailable");
    facts.totalMemory = MemInfoBytes(meminfo, "MemTotal");
    qx::util::GetCurrentUserName(facts.userName);
    return facts;
}

// The C locale is the unattended run's usual one: telling it from the rest needs only the
// variables, where asking the toolkit would load its locale tables, a large part of the start of a
// small conversion.
bool IsPlainCLocale(const char* category)
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        name = std::getenv(variable);
        if (name && *name)
            break;
    }
    if (!name || !*name)
        return true;
    const std::string_view text(name);
    const std::string_view base = text.substr(0, text.find('.'));
    return base == "C" || base == "POSIX";
}

std::int64_t DefaultDocumentMemoryMB(std::int64_t totalMemory, bool wholeQuarter)
{
    constexpr std::int64_t kCapMb = 2048;
    const std::int64_t quarterMb = std::clamp<std::int64_t>(totalMemory / 4 / (1024 * 1024), 0, INT_MAX);
    return wholeQuarter ? quarterMb : std::min(quarterMb, kCapMb);
}

} // namespace qx::app
