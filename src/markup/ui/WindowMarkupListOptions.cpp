/*
 * Lets the user choose the markup list's columns and filter, writing both back only after OK.
 */
#include "markup/ui/MarkupListOptions.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QApplication>

namespace qx::markupui {

bool CWindowMarkupDialogs::EditListOptions(int* columns, int* hide)
{
    // Both values are needed as the dialog's starting state, so a null counts as cancelled.
    if (!columns || !hide)
        return false;
    CMarkupListOptions dialog(QApplication::activeWindow());
    dialog.m_nColumns = *columns;
    dialog.m_nHide = *hide;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *columns = dialog.m_nColumns;
    *hide = dialog.m_nHide;
    return true;
}

} // namespace qx::markupui
