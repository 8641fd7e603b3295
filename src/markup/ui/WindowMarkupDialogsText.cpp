/*
 * Carries values between the view's requests and the text, note and line width dialogs. Each
 * method copies the caller's values in, runs the dialog and copies the results out only after OK,
 * so cancelling changes nothing for the caller.
 */
#include "markup/ui/CustomLineWidth.h"
#include "markup/ui/MarkupText.h"
#include "markup/ui/TextNote.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QApplication>
#include <cmath>

namespace qx::markupui {

namespace {

// The dialogs sit over the window the user is working in.
QWidget* DialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

bool CWindowMarkupDialogs::AskText(MARKUPTEXTINPUT& input)
{
    CMarkupText dialog(DialogParent());
    dialog.SetFont(input.font);
    dialog.SetTextHeight(static_cast<int>(input.height));
    // Rounds to whole degrees, so 44.6 becomes 45, where the height above is cut by its cast.
    dialog.SetRotation(static_cast<int>(std::lround(input.rotation)));
    // The dialog asks for transparency while the input stores opacity, so the value is inverted
    // here and again on the way back.
    dialog.SetTransparent(input.opaque ? 0 : 1);
    if (!input.rotationEnabled)
        dialog.DisableRotation();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetFont(input.font);
    dialog.GetText(input.text);
    int height = 0;
    dialog.GetTextHeight(&height);
    input.height = height;
    // With rotation disabled the caller keeps its exact angle, not the rounded one.
    if (input.rotationEnabled) {
        int rotation = 0;
        dialog.GetRotation(&rotation);
        input.rotation = rotation;
    }
    int transparent = 1;
    dialog.GetTransparent(&transparent);
    input.opaque = transparent == 0;
    return true;
}

bool CWindowMarkupDialogs::AskNote(QString* text, bool readOnly)
{
    CTextNote dialog(DialogParent());
    dialog.m_strText = *text;
    dialog.m_bReadOnly = readOnly;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *text = dialog.m_strText;
    return true;
}

bool CWindowMarkupDialogs::AskLineWidth(int* width)
{
    CCustomLineWidth dialog(DialogParent());
    dialog.m_nWidth = *width;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *width = dialog.m_nWidth;
    return true;
}

} // namespace qx::markupui
