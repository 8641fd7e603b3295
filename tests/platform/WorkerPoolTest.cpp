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

TEST(WorkerPool, ATaskNobodyTookRunsWhereItIsAskedFor)
{
    // Every worker held busy, so that the task below stays queued.
    const int workers = qx::WorkerPoolSize();
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    std::vector<qx::CPoolTask> busy;
    for (int i = 0; i < workers; ++i)
        busy.push_back(qx::RunOnWorker([&] {
            ++started;
            while (!release.load())
                std::this_thread::yield();
        }));
    while (started.load() < workers)
        std::this_thread::yield();

    std::thread::id ranOn;
    const qx::CPoolTask task = qx::RunOnWorker([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_FALSE(task.Done());
    EXPECT_TRUE(task.RunHere());
    EXPECT_TRUE(task.Done());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // It ran once: neither this thread nor a worker runs it again.
    EXPECT_FALSE(task.RunHere());

    // A task a worker is running is not run here.
    release = true;
    for (const qx::CPoolTask& t : busy)
        t.Wait();
    std::atomic<bool> going{false}, stop{false};
    const qx::CPoolTask held = qx::RunOnWorker([&] {
        going = true;
        while (!stop.load())
            std::this_thread::yield();
    });
    while (!going.load())
        std::this_thread::yield();
    EXPECT_FALSE(held.RunHere());
    stop = true;
    held.Wait();
    EXPECT_FALSE(qx::CPoolTask().RunHere());
}
