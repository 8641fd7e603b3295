/*
 * Falls back to a static base object whose questions answer false, so callers need no null check.
 */
#include "docview/MarkupDialogs.h"

namespace qx::docview {

namespace {

CMarkupDialogs g_cancelAll;
CMarkupDialogs* g_dialogs = nullptr;

} // namespace

CMarkupDialogs& MarkupDialogs()
{
    return g_dialogs ? *g_dialogs : g_cancelAll;
}

void SetMarkupDialogs(CMarkupDialogs* dialogs)
{
    g_dialogs = dialogs;
}

} // namespace qx::docview
