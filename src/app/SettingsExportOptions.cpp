#include "app/Settings.h"

#include <atomic>

namespace {
std::atomic<CSettings::ExportOptionsEditor> g_editor{nullptr};
std::atomic<CSettings::PageSetupEditor> g_pageSetupEditor{nullptr};
} // namespace

BOOL CSettings::EditExportOptions(int firstPage)
{
    const ExportOptionsEditor editor = g_editor.load();
    return editor ? editor(*this, firstPage) : FALSE;
}

void CSettings::SetExportOptionsEditor(ExportOptionsEditor editor)
{
    g_editor = editor;
}

BOOL CSettings::EditPageSetup()
{
    const PageSetupEditor editor = g_pageSetupEditor.load();
    return editor ? editor(*this) : FALSE;
}

void CSettings::SetPageSetupEditor(PageSetupEditor editor)
{
    g_pageSetupEditor = editor;
}
