// The process's worker threads: as many as the cores its affinity mask allows (less the caller's
// own), started once and kept, so that work split for speed (pages of a large load faulted in
// ahead, compressed pieces, bands of a picture) does not start and end a thread per piece, and a
// run pinned to two cores runs no more threads than two cores can serve.
//
// A task that is waited for before a worker took it runs on the waiting thread, so a task may wait
// for tasks it started (a band waits for the others) without every worker being tied up waiting.
#pragma once

#include <functional>
#include <memory>

namespace qx {

namespace detail {
struct PoolTask;
}

// One piece of work handed to the workers. Dropping the handle does not cancel or wait.
class CPoolTask {
public:
    CPoolTask() = default;
    explicit operator bool() const { return m_task != nullptr; }
    // The work has run to its end.
    bool Done() const;
    // Runs the work here when no worker has taken it yet, else waits until it has run.
    void Wait() const;
    // Runs the work here when no worker has taken it yet; false when one has.
    bool RunHere() const;

private:
    friend CPoolTask RunOnWorker(std::function<void()> work);
    std::shared_ptr<detail::PoolTask> m_task;
};

// Hands work to a worker. Where no worker thread can be started the work waits for Wait().
CPoolTask RunOnWorker(std::function<void()> work);

// The worker threads the process keeps: one fewer than the allowed cores, at least one.
int WorkerPoolSize();

} // namespace qx
