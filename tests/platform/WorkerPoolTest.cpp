// The process's worker threads: bounded by the allowed cores, and never stuck when tasks wait for
// tasks.
#include "platform/Cores.h"
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(WorkerPool, IsSizedByTheAllowedCores)
{
    EXPECT_EQ(qx::WorkerPoolSize(), std::max(1, qx::AllowedCoreCount() - 1));
}

TEST(WorkerPool, ManyTasksRunOnTheSameFewThreads)
{
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> ran{0};
    std::vector<qx::CPoolTask> tasks;
    for (int i = 0; i < 500; ++i)
        tasks.push_back(qx::RunOnWorker([&] {
            {
                std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            }
            ++ran;
        }));
    for (const qx::CPoolTask& t : tasks)
        t.Wait();
    EXPECT_EQ(ran.load(), 500);
    for (const qx::CPoolTask& t : tasks)
        EXPECT_TRUE(t.Done());
    // The workers, and this thread for the tasks it took over while waiting.
    EXPECT_LE(int(threads.size()), qx::WorkerPoolSize() + 1);
}

TEST(WorkerPool, TasksWaitingForTheirOwnTasksAllFinish)
{
    // More waiting tasks than workers: the ones nobody took run on the thread that waits.
    const int outer = qx::WorkerPoolSize() + 3;
    std::atomic<int> leaves{0};
    std::vector<qx::CPoolTask> tasks;
    for (int i = 0; i < outer; ++i)
        tasks.push_back(qx::RunOnWorker([&] {
            std::vector<qx::CPoolTask> inner;
            for (int j = 0; j < 4; ++j)
                inner.push_back(qx::RunOnWorker([&] { ++leaves; }));
            for (const qx::CPoolTask& t : inner)
                t.Wait();
        }));
    for (const qx::CPoolTask& t : tasks)
        t.Wait();
    EXPECT_EQ(leaves.load(), outer * 4);
}
