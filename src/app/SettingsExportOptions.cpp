#include "app/Settings.h"

#include <atomic>

namespace {
std::atomic<CSettings::ExportOptionsEditor> g_editor{nullptr};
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
