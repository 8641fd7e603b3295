#include "platform/WorkerPool.h"

#include "platform/Cores.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

namespace detail {

struct PoolTask {
    enum State { Queued, Running, Finished };
    std::function<void()> work;
    std::atomic<int> state{Queued};
    std::mutex lock;
    std::condition_variable finished;

    // Runs the work on this thread when nobody took it yet; false when somebody did.
    bool Claim()
    {
        int queued = Queued;
        if (!state.compare_exchange_strong(queued, Running))
            return false;
        // Finished even when the work leaves by an exception, so that no waiter is left waiting.
        struct Finish {
            PoolTask& task;
            ~Finish()
            {
                task.work = nullptr;
                {
                    std::lock_guard<std::mutex> hold(task.lock);
                    task.state = Finished;
                }
                task.finished.notify_all();
            }
        } finish{*this};
        work();
        return true;
    }
};

} // namespace detail

namespace {

class WorkerPool {
public:
    WorkerPool() : m_size(std::max(1, AllowedCoreCount() - 1)) {}

    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    int Size() const { return m_size; }

    void Post(const std::shared_ptr<detail::PoolTask>& task)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_queue.push_back(task);
            // Threads start as work first needs them and stay. An idle thread takes one task: a
            // burst of tasks posted before the idle ones woke needs more threads all the same.
            if (m_threads.size() < std::size_t(m_size) && m_queue.size() > std::size_t(m_idle)) {
                try {
                    m_threads.emplace_back([this] { Serve(); });
                } catch (const std::system_error&) {
                    // Without a thread the task runs on the thread that waits for it.
                }
            }
        }
        m_wake.notify_one();
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            ++m_idle;
            m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty())
                return;
            const std::shared_ptr<detail::PoolTask> task = std::move(m_queue.front());
            m_queue.pop_front();
            hold.unlock();
            // A task its waiter has already run is simply dropped.
            task->Claim();
            hold.lock();
        }
    }

    const int m_size;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<detail::PoolTask>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
};

WorkerPool& Pool()
{
    static WorkerPool pool;
    return pool;
}

} // namespace

bool CPoolTask::Done() const
{
    return !m_task || m_task->state.load() == detail::PoolTask::Finished;
}

void CPoolTask::Wait() const
{
    if (!m_task || m_task->Claim())
        return;
    std::unique_lock<std::mutex> hold(m_task->lock);
    m_task->finished.wait(hold, [this] { return m_task->state.load() == detail::PoolTask::Finished; });
}

bool CPoolTask::RunHere() const
{
    return m_task && m_task->Claim();
}

CPoolTask RunOnWorker(std::function<void()> work)
{
    CPoolTask handle;
    handle.m_task = std::make_shared<detail::PoolTask>();
    handle.m_task->work = std::move(work);
    Pool().Post(handle.m_task);
    return handle;
}

int WorkerPoolSize()
{
    return Pool().Size();
}

} // namespace qx
