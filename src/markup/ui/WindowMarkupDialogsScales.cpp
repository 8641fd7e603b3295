/*
 * Runs the drawing scale and text extraction dialogs over the active window, handing values in
 * before exec and taking the scale back only after OK.
 */
#include "markup/ui/SetDrawingScale.h"
#include "markup/ui/TextExtract.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QApplication>

namespace qx::markupui {

bool CWindowMarkupDialogs::AskDrawingScale(int* first, int* second, bool* asDefault)
{
    // Both numbers are required because they are also the starting values; asDefault may be null.
    if (!first || !second)
        return false;
    CSetDrawingScale dialog(QApplication::activeWindow());
    dialog.m_nFirst = *first;
    dialog.m_nSecond = *second;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *first = dialog.m_nFirst;
    *second = dialog.m_nSecond;
    if (asDefault)
        *asDefault = dialog.m_bUseAsDefault;
    return true;
}

void CWindowMarkupDialogs::ExtractText(CQuorvexDoc* document)
{
    CTextExtract dialog(QApplication::activeWindow());
    dialog.m_pDocument = document;
    dialog.exec();
}

} // namespace qx::markupui
