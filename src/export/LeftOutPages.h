// Pages that an output of a one-page format cannot hold: the later pages of a multi-page drawing
// written to a single file, or of a merge into one. They are left out, but never silently: each
// is named on the run's note line (stderr of an unattended run) and in the conversion log
// beside the output.
#pragma once

#include <QString>
#include <cstdio>
#include <vector>

namespace qx::exporter {

// "page 3", "pages 2-5", "pages 2-3, 7"; pages are 1-based and given in ascending order.
QString DescribePages(const std::vector<int>& pages);

// Where a note of pages left out goes besides the note line.
struct LEFTOUTLOG {
    // The conversion command's own open log; when null and `beside` is set, the note is added
    // to "<output>.log".
    std::FILE* shared = nullptr;
    bool beside = false;
};

// Names `pages` (1-based) of `input` (empty: the drawing the output was made from) as left out
// of `output`. Nothing happens for an empty list.
void NoteLeftOutPages(const QString& output, const QString& input, const std::vector<int>& pages,
                      const LEFTOUTLOG& log);

} // namespace qx::exporter
