#include "app/MachineFacts.h"

#include <QFile>
#include <QLocale>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qx::app {

namespace {

// "MemAvailable:  123456 kB" of /proc/meminfo; the kernel's own estimate of what can be used
// without swapping, the closest match to "available physical memory".
std::int64_t AvailableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (int i = 0; i < 64 && !meminfo.atEnd(); ++i) {
        const QByteArray line = meminfo.readLine(256);
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        const QByteArray kb = line.mid(13).trimmed().split(' ').value(0);
        const qint64 value = kb.toLongLong(&ok);
        if (!ok || value < 0 || value > INT64_MAX / 1024)
            return 0;
        return value * 1024;
    }
    return 0;
}

QString LogonName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0 || size > 1 << 20)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_name && *result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

} // namespace

MachineFacts CurrentMachineFacts()
{
    MachineFacts facts;
    const QLocale locale = QLocale::system();
    facts.usMeasurement = locale.measurementSystem() == QLocale::ImperialUSSystem;
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty())
        facts.decimalSeparator = decimal.at(0);
    facts.availableMemory = AvailableMemory();
    facts.userName = LogonName();
    return facts;
}

} // namespace qx::app
