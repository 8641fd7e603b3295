/*
 * Asks the scheduler which cores the process may use and derives a worker count from that.
 */
#include "platform/Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace qx {

int AllowedCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return allowed;
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int WorkerThreads(int most)
{
    // A `most` of 0 or less still gives one thread.
    return std::clamp(AllowedCoreCount(), 1, std::max(1, most));
}

} // namespace qx
