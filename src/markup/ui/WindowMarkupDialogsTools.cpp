/*
 * Runs the symbol, search and measuring dialogs. Each method gives its dialog what it works on
 * before exec, which blocks until the dialog closes; only FindMarkup hands results back to its
 * caller.
 */
#include "docview/QuorvexView.h"
#include "markup/ui/FindMarkup.h"
#include "markup/ui/InsertSymbol.h"
#include "markup/ui/MeasureReport.h"
#include "markup/ui/SymbolLibraryManager.h"
#include "markup/ui/WindowMarkupDialogs.h"

namespace qx::markupui {

void CWindowMarkupDialogs::InsertSymbol(CQuorvexView* view)
{
    CInsertSymbol dialog(view);
    dialog.SetView(view);
    dialog.exec();
}

void CWindowMarkupDialogs::ManageSymbolLibraries(const QString& folder)
{
    CSymbolLibraryManager dialog;
    dialog.SetFolder(folder);
    dialog.exec();
}

bool CWindowMarkupDialogs::FindMarkup(CAnnotate* markup, QString* name, QString* text, int* matchCase,
                                      int* searchNotes)
{
    CFindMarkup dialog;
    dialog.SetAnnotate(markup);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Each result is optional: a null pointer skips it. After a cancel none of them is written.
    if (name)
        *name = dialog.m_strSelectedName;
    if (text)
        *text = dialog.m_strFindText;
    if (matchCase)
        *matchCase = dialog.m_bMatchCase;
    if (searchNotes)
        *searchNotes = dialog.m_bSearchNotes;
    return true;
}

// The points stay the caller's. They need to live only until this call returns, because the dialog
// exists no longer than that.
void CWindowMarkupDialogs::MeasureReport(const POINT* points, int count, CQuorvexView* view, int first,
                                         int second, int kind)
{
    CMeasureReport dialog(view);
    dialog.SetAreaMode(kind);
    dialog.SetView(view);
    dialog.SetDrawingScale(first, second);
    dialog.SetPoints(points, count);
    dialog.exec();
}

} // namespace qx::markupui
