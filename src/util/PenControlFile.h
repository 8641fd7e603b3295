// Pen control files: which of the 256 pens are visible, as saved from the pen visibility dialog.
//   Quorvex Pen Control v.2.0
//   Pens: <count>
//   Pen<TAB>Visible
//   <pen><TAB><flag>      (count lines)
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <span>

namespace qx::util {

// The blank- and tab-separated fields of one line.
QList<QByteArray> PenControlFields(const QByteArray& line);
// A field as a signed decimal (digits up to the first other character, saturating at the int
// range); false when it starts with no digit.
bool ReadPenControlInt(const QByteArray& field, int& value);

// Applies the file's entries to flags (indexed by pen number; callers preset 1 = visible).
// TRUE without change when the file can't be opened; FALSE when its first line is not the
// heading or its second line gives no count.
BOOL ReadPenControlFile(const QString& path, std::span<int, 256> flags);

} // namespace qx::util
