// The C library's heap in huge pages for a run that draws large pages. A rasteriser draws its
// page of tens of megabytes in any order: a line down the page touches a new row, tens of
// kilobytes from the last, at every pixel, and in pages of 4 KB every row is a miss of the
// processor's address cache. The heap gives its memory in 2 MB pages only when asked for it as
// the process starts, through its settings in the environment.
#pragma once

#include <optional>
#include <string>

namespace qx {

// The C library's settings ("GLIBC_TUNABLES": name=value pairs joined by ':') with the heap's
// huge pages asked for; nothing when the settings already say whether it takes them (the user's
// word stands).
std::optional<std::string> SettingsWithHugePageHeap(const char* settings);

// Starts this program again, with the same arguments, on a heap in huge pages, unless it runs
// on one or the settings already decide it. Returns only when it does not start again (nothing
// to change, or the start failed): the run goes on as it is. Call it first thing, before any
// thread, file or output.
void RunOnHugePageHeap(char** argv);

} // namespace qx
