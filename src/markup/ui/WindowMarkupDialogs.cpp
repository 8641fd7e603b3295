/*
 * Creates the shared dialog router on first use and keeps it.
 */
#include "markup/ui/WindowMarkupDialogs.h"

namespace qx::markupui {

CWindowMarkupDialogs& WindowMarkupDialogs()
{
    static CWindowMarkupDialogs dialogs;
    return dialogs;
}

} // namespace qx::markupui
