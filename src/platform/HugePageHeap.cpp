#include "platform/HugePageHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace qx {

namespace {

constexpr char kSettings[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";

} // namespace

std::optional<std::string> SettingsWithHugePageHeap(const char* settings)
{
    const std::string now = settings ? settings : "";
    // Any setting of the huge pages is the user's, and 0 turns them off.
    for (std::size_t at = 0; at <= now.size();) {
        const std::size_t end = std::min(now.find(':', at), now.size());
        const std::string pair = now.substr(at, end - at);
        if (pair.compare(0, sizeof kHugePages - 1, kHugePages) == 0 &&
            (pair.size() == sizeof kHugePages - 1 || pair[sizeof kHugePages - 1] == '='))
            return std::nullopt;
        at = end + 1;
    }
    // 1: the heap asks the system for huge pages where it grows, as the system gives them on request.
    const std::string ours = std::string(kHugePages) + "=1";
    return now.empty() ? ours : now + ':' + ours;
}

void RunOnHugePageHeap(char** argv)
{
    const char* before = std::getenv(kSettings);
    const std::optional<std::string> settings = SettingsWithHugePageHeap(before);
    if (!settings || !argv || !argv[0])
        return;
    // The program's own file by its name, so that the process keeps its name.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self) - 1)
        return;
    self[length] = '\0';
    const std::string kept = before ? before : "";
    if (setenv(kSettings, settings->c_str(), 1) != 0)
        return;
    execv(self, argv);
    // Not started again: the run goes on with the environment it was given.
    if (before)
        setenv(kSettings, kept.c_str(), 1);
    else
        unsetenv(kSettings);
}

} // namespace qx
