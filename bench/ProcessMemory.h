// The memory of this process, for benchmarks that measure a load in a fresh child process.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace qx::bench {

// Resident bytes now.
inline std::int64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// The most resident bytes this process has had, less `before`.
inline std::int64_t PeakResidentSince(std::int64_t before)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return std::int64_t{u.ru_maxrss} * 1024 - before;
}

} // namespace qx::bench
