// How many cores the process may run on: the threads a task starts for speed are counted from
// this, so that a run pinned to a few cores (taskset, a container's CPU set) starts no more
// workers than it has cores.
#pragma once

namespace qx {

// The cores of the process's affinity mask; the machine's core count where the system does not
// say; at least 1.
int AllowedCoreCount();
// Threads for work that keeps every core busy: one per allowed core, at most `most`.
int WorkerThreads(int most);

} // namespace qx
