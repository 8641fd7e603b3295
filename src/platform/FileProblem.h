// Why a file could not be written or opened, in words the user can act on: "the disk is full"
// tells them what to do, "cannot write" does not. Writers note the system's error number of the
// first thing that failed; the caller that reports the failure takes it, with the file's name.
#pragma once

#include <QString>

namespace qx {

// Notes err (an errno value) as the cause of the failed write on this thread; 0 is ignored, and
// the first cause noted stands until it is taken.
void NoteWriteError(int err);
// The noted cause, cleared; 0 when none was noted.
int TakeWriteError();

// Why the output path could not be written: the noted cause (taken), else what the path itself
// shows (a missing folder, a folder that refuses new files); empty when nothing can be said.
QString DescribeWriteProblem(const QString& path);
// Why the input path could not be opened, when the file system tells: it is missing, is a
// folder or no regular file, or may not be read; empty when the file is there and readable
// (then it is its content that failed, and the reader says so).
QString DescribeOpenProblem(const QString& path);

// The words for an errno value met while writing.
QString WriteErrorText(int err);

} // namespace qx
