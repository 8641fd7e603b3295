// What the machine-dependent defaults of the settings are computed from. Gathered once from the
// system at start-up; tests pass their own facts to check each branch.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace qx::app {

struct MachineFacts {
    // The user's locale does not measure in metric units (U.S. units, or it cannot tell).
    bool usMeasurement = false;
    // The locale's decimal separator; null when the system cannot tell.
    QChar decimalSeparator;
    // Physical memory available now, in bytes; 0 when unknown.
    std::int64_t availableMemory = 0;
    // Physical memory of the machine, in bytes; 0 when unknown.
    std::int64_t totalMemory = 0;
    // The logon name; empty when the system gives none.
    QString userName;
};

MachineFacts CurrentMachineFacts();

// True when the locale the toolkit takes for a category (LC_ALL, else the category's own variable
// such as "LC_NUMERIC", else LANG; an empty one counts as unset) is C or POSIX in any character
// set, or none is set: a metric locale with a decimal point.
bool IsPlainCLocale(const char* category);

// The memory one document may take by default, in megabytes, for a machine of `totalMemory`
// bytes (0 = unknown, no limit): a quarter of it, at most 2 GiB unless `wholeQuarter`.
std::int64_t DefaultDocumentMemoryMB(std::int64_t totalMemory, bool wholeQuarter);

} // namespace qx::app
