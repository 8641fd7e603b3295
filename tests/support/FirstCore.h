// Keeps the calling process to the first core it may use: the one-core side of a comparison with
// a run on every core. Safe between fork and exec (no allocation, no lock).
#pragma once

#include <sched.h>

namespace qx::test {

inline void KeepToFirstAllowedCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
}

} // namespace qx::test
