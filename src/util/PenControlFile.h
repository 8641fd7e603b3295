// Pen control files: which of the 256 pens are visible, as saved from the pen visibility dialog.
//   Quorvex Pen Control v.2.0
//   Pens: <count>
//   Pen<TAB>Visible
//   <pen><TAB><flag>      (count lines)
#pragma once

#include "platform/Types.h"

#include <QString>
#include <span>

namespace qx::util {

// Applies the file's entries to flags (indexed by pen number; callers preset 1 = visible).
// TRUE without change when the file can't be opened; FALSE when its first line is not the
// heading or its second line gives no count.
BOOL ReadPenControlFile(const QString& path, std::span<int, 256> flags);

} // namespace qx::util
