// How far compressed input (a gzip plot, an archive's entries together) may expand: a multiple
// of its own size, at least a floor, and never past the document's budget. Real drawings
// compress far less; what expands further is a bomb, and reading it would take minutes and
// gigabytes for nothing a page can show.
#pragma once

#include <QString>

#include <cstdint>

namespace qx::model {

constexpr std::int64_t kExpansionRatio = 32;
constexpr std::int64_t kMinExpandedBytes = std::int64_t{16} << 20;

// The expanded bytes a compressed input of `inputBytes` may give, within `limit` (the document's
// budget; 0 = none).
std::int64_t ExpandedBytesAllowed(std::int64_t inputBytes, std::int64_t limit);
// Says that a compressed file (or the archive entry `name`) was read only up to `allowed`
// expanded bytes.
void ReportExpansionRefusal(const QString& name, std::int64_t allowed);

} // namespace qx::model
