// Work done in a child process, for making a benchmark's large inputs: memory a process once held
// stays in the peak that every program it starts reports (they start as copies of it), so an
// input made in the benchmark's own process would show in the memory of each run measured after.
#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace qx::bench {

// Whether the work, run in a child process, succeeded.
inline bool RunInChild(const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qx::bench
