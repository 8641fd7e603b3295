// The program's string table: for each command number a description and a short tooltip, which
// ribbon elements, toolbar buttons and menu entries without texts of their own show.
#pragma once

#include <QString>

namespace qx::frame {

struct CommandString {
    QString description;
    QString tooltip;
};

// The entry of a command: before the line break its description, after it its tooltip; an entry
// without a line break is all tooltip. Both empty when the table has no entry.
CommandString GetCommandString(unsigned id);

} // namespace qx::frame
