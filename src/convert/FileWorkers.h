// The files of a pattern or list conversion converted side by side, in as many child processes
// as the process may use cores, each handed a few files at a time, with a result that cannot be
// told from converting them one after another in this process: what each file's conversion says
// comes out in the order of the files, and the run ends with the worst status of them all.
#pragma once

#include "convert/RunStatus.h"

#include <QString>

#include <functional>
#include <vector>

namespace qx::convert {

// Runs convert(i, status) for every i from 0 to outputs.size() - 1. outputs[i] is the file the
// i-th conversion writes: conversions whose outputs could be the same file (or one's page files
// the other's) never run at once, and run in their order, so the last one's file stays as it
// would. Each conversion runs in a child process of this one, which must then have no other
// thread running; with one core allowed, or a single file, they run here one after another. A
// child names the outputs of the files it was handed together, once they are all on the disk,
// and only then are their messages passed on.
void ConvertFilesInWorkers(const std::vector<QString>& outputs, RunStatus& status,
                           const std::function<void(size_t, RunStatus&)>& convert);

// The name part two outputs must not share to be written at once: the path without its
// extension and without the page number a one-file-per-page conversion adds ("_001").
QString OutputStem(const QString& output);

} // namespace qx::convert
