// Why a reader refused a file or a page. A refused page stays blank; the cause is kept for the
// conversion log, the stderr of an unattended run and the tests, so that "rows end early" can be
// told from "width over the bound".
#pragma once

#include <QString>

namespace qx::model {

enum class ReadFailure {
    None,
    // The file ends before what its header announces.
    Truncated,
    // A variant, depth, compression or header this reader does not read.
    Unsupported,
    // A size or count beyond what the reader accepts from any file.
    OverBound,
    // Memory for what the file describes could not be had.
    OutOfMemory,
    // The document's memory budget would be passed.
    Budget,
};

struct READFAILURE {
    ReadFailure cause = ReadFailure::None;
    // A short text naming what failed ("pixel rows end early").
    QString text;

    bool Failed() const { return cause != ReadFailure::None; }
    friend bool operator==(const READFAILURE&, const READFAILURE&) = default;
};

// "truncated", "unsupported", "over a bound", "out of memory", "over the memory budget"; empty
// for None.
const char* ReadFailureName(ReadFailure cause);
// "<cause>: <text>", or the cause alone without a text; empty when nothing failed.
QString DescribeReadFailure(const READFAILURE& failure);

} // namespace qx::model
