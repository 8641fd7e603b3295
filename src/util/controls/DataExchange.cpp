/*
 * Carries values between variables and dialog controls in the direction set by m_bSaveAndValidate.
 * ExchangeBindings walks a table and hands each row to ExchangeOne, which finds the control by id
 * and loads it, or checks and reads it. Tree rows go on to the DDX_Tree functions, which can also
 * be called on their own. A control that is not found is skipped without an error and its variable
 * keeps its value. Only the integer and number edits can refuse input; that ends the walk.
 */
#include "util/controls/DataExchange.h"

#include "platform/Format.h"
#include "platform/Prompt.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <cctype>
#include <climits>
#include <cmath>
#include <limits>

namespace qx::util {

// Controls are found by object name, which must be the id in decimal, such as "1000", at any depth
// below the dialog. A failed lookup also clears the remembered control. The typed overload returns
// null for a widget of another class, though that widget stays remembered.
QWidget* CDataExchange::PrepareCtrl(int id)
{
    m_pLastControl = m_pDlgWnd ? m_pDlgWnd->findChild<QWidget*>(QString::number(id)) : nullptr;
    return m_pLastControl;
}

void CDataExchange::Fail()
{
    m_bFailed = true;
    if (m_pLastControl)
        m_pLastControl->setFocus();
}

// ---- checks ----------------------------------------------------------------------------------

namespace {

// Returns false in every case, so a check can report and fail in one statement. Focus and
// selection come after the message, leaving the rejected text ready to be typed over.
bool Refuse(QLineEdit* edit, const QString& message)
{
    qx::ShowMessage(message, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// The text as a number in the C locale; no number for anything else, infinities included.
bool ReadNumberText(const QString& text, double& value)
{
    // Blank text is turned away here, so it counts as no number rather than depending on what the
    // parser makes of it.
    if (text.trimmed().isEmpty())
        return false;
    bool ok = false;
    value = qx::CParseDouble(text.toUtf8().constData(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

bool CheckIntegerRange(QLineEdit* edit, int low, int high)
{
    bool ok = false;
    // The conversion also fails for digits beyond the int range, so 99999999999 gets the "integer"
    // message, not the range one. Both limits are allowed values.
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok)
        return Refuse(edit, QStringLiteral("Enter an integer."));
    if (value < low || value > high)
        return Refuse(edit, QStringLiteral("Enter an integer between %1 and %2.").arg(low).arg(high));
    return true;
}

bool CheckNumberRange(QLineEdit* edit, double low, double high)
{
    double value = 0.0;
    if (!ReadNumberText(edit->text(), value))
        return Refuse(edit, QStringLiteral("Enter a number."));
    if (value < low || value > high)
        return Refuse(edit, QStringLiteral("Enter a number between %1 and %2.").arg(low).arg(high));
    return true;
}

// Never fails: " -12mm" gives -12 and "abc" gives 0. Input that has to be refused goes through
// CheckIntegerRange instead.
int ReadDecimalSaturated(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // The limit is INT_MAX + 1 so that the digits of -2147483648 pass whole. For
        // "-99999999999" the loop stops at 9999999999, which is negated and then clamped to
        // -2147483648.
        value = value * 10 + (text[i].unicode() - u'0');
        // Past the 32-bit range the answer is fixed; stop before the sum can overflow.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Gives no sign of failure, so a caller cannot tell a typed 0 from unreadable text.
double ReadRealNumber(const QString& text)
{
    const double value = qx::CParseDouble(text.toUtf8().constData());
    return std::isfinite(value) ? value : 0.0;
}

// ---- options tree ----------------------------------------------------------------------------

namespace {

// Null when the id is unknown or belongs to another kind of widget; the callers then return with
// the value untouched.
CTreeOptionsCtrl* TreeOf(CDataExchange* pDX, int nIDC)
{
    return pDX->PrepareCtrl<CTreeOptionsCtrl>(nIDC);
}

// Shared body for the rows that hold plain text. The getter and setter are member pointers and
// must belong to the same kind of row.
template <class Get, class Set>
void TreeText(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value, Get get, Set set)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        value = (tree->*get)(item);
    else
        (tree->*set)(item, value);
}

} // namespace

void DDX_TreeCheck(CDataExchange* pDX, int nIDC, HTREEITEM item, BOOL& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        tree->GetCheckBox(item, value);
    else
        tree->SetCheckBox(item, value);
}

void DDX_TreeRadio(CDataExchange* pDX, int nIDC, HTREEITEM item, int& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate) {
        int index = -1;
        HTREEITEM checked = nullptr;
        tree->GetRadioButton(item, index, checked);
        // Only a checked child makes the index meaningful; without this test, the starting -1
        // could overwrite the value.
        if (checked)
            value = index;
    } else {
        tree->SetRadioButton(item, value);
    }
}

void DDX_TreeEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value)
{
    TreeText(pDX, nIDC, item, value, &CTreeOptionsCtrl::GetEditText, &CTreeOptionsCtrl::SetEditText);
}

void DDX_TreeEditInt(CDataExchange* pDX, int nIDC, HTREEITEM item, int& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    // Saving accepts whatever was typed: "12abc" is stored as 12 and an empty row as 0, with no
    // message and no range check.
    if (pDX->m_bSaveAndValidate)
        value = ReadDecimalSaturated(tree->GetEditText(item));
    else
        tree->SetEditText(item, qx::CFormatQ("%d", value));
}

void DDX_TreeCombo(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value)
{
    TreeText(pDX, nIDC, item, value, &CTreeOptionsCtrl::GetComboText, &CTreeOptionsCtrl::SetComboText);
}

void DDX_TreeFileEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value)
{
    TreeText(pDX, nIDC, item, value, &CTreeOptionsCtrl::GetFileEditText, &CTreeOptionsCtrl::SetFileEditText);
}

void DDX_TreeFolderEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value)
{
    TreeText(pDX, nIDC, item, value, &CTreeOptionsCtrl::GetFolderEditText,
             &CTreeOptionsCtrl::SetFolderEditText);
}

void DDX_TreeColor(CDataExchange* pDX, int nIDC, HTREEITEM item, COLORREF& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        value = tree->GetItemColor(item);
    else
        tree->SetItemColor(item, value);
}

void DDX_TreeFontData(CDataExchange* pDX, int nIDC, HTREEITEM item, LOGFONTW& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        value = tree->GetItemFont(item);
    else
        tree->SetItemFont(item, value);
}

void DDX_TreeDateTime(CDataExchange* pDX, int nIDC, HTREEITEM item, SYSTEMTIME& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        value = tree->GetItemDateTime(item);
    else
        tree->SetItemDateTime(item, value);
}

void DDX_TreeIPAddress(CDataExchange* pDX, int nIDC, HTREEITEM item, DWORD& value)
{
    CTreeOptionsCtrl* tree = TreeOf(pDX, nIDC);
    if (!tree)
        return;
    if (pDX->m_bSaveAndValidate)
        value = tree->GetItemIPAddress(item);
    else
        tree->SetItemIPAddress(item, value);
}

// The text starts from the current value even when saving. If the tree is not found, DDX_TreeCombo
// leaves the text alone and the value keeps its meaning. Any nonzero value loads as "True"; on
// saving, any other spelling, such as "true", becomes FALSE.
void DDX_TreeBoolean(CDataExchange* pDX, int nIDC, HTREEITEM item, BOOL& value)
{
    const QString kTrue = QStringLiteral("True");
    QString text = value ? kTrue : QStringLiteral("False");
    DDX_TreeCombo(pDX, nIDC, item, text);
    if (pDX->m_bSaveAndValidate)
        value = text == kTrue ? TRUE : FALSE;
}

// ---- binder ----------------------------------------------------------------------------------

namespace {

// Names the dynamic property in which a number edit remembers the text it was loaded with, for
// comparison on saving.
constexpr char kShownProperty[] = "qxShownText";

// Returns false only when a check refuses the input; a row whose control or tree item is absent
// counts as done. The pointer type in row.value must match the kind, because std::get throws
// std::bad_variant_access on a mismatch.
bool ExchangeOne(CDataExchange& dx, const OPTIONBINDING& row)
{
    const bool save = dx.m_bSaveAndValidate != 0;
    // The default limits, 1 and 0, are in reverse order and so mean "no range".
    const bool ranged = row.low <= row.high;
    switch (row.kind) {
    case OPTIONBINDING::kCheck: {
        auto* box = dx.PrepareCtrl<QAbstractButton>(row.id);
        int& value = *std::get<int*>(row.value);
        if (!box)
            return true;
        if (save)
            value = box->isChecked() ? 1 : 0;
        else
            box->setChecked(value != 0);
        return true;
    }
    case OPTIONBINDING::kRadio: {
        int& value = *std::get<int*>(row.value);
        // The stored number is the position in the group, not a control id: with ids 10, 11, 12
        // and the second button checked, the value becomes 1. A missing button still uses up its
        // position, and with none checked the old value stays.
        for (std::size_t i = 0; i < row.group.size(); ++i) {
            auto* button = dx.PrepareCtrl<QAbstractButton>(row.group[i]);
            if (!button)
                continue;
            if (!save)
                button->setChecked(static_cast<int>(i) == value);
            else if (button->isChecked())
                value = static_cast<int>(i);
        }
        return true;
    }
    case OPTIONBINDING::kInteger: {
        auto* edit = dx.PrepareCtrl<QLineEdit>(row.id);
        int& value = *std::get<int*>(row.value);
        if (!edit)
            return true;
        if (!save) {
            edit->setText(qx::CFormatQ("%d", value));
            return true;
        }
        // The table holds limits as doubles, and the cast drops any fraction, so integer rows need
        // whole limits within the int range.
        const int low = ranged ? static_cast<int>(row.low) : INT_MIN;
        const int high = ranged ? static_cast<int>(row.high) : INT_MAX;
        if (!CheckIntegerRange(edit, low, high))
            return false;
        // Cannot fail here, since the check has just converted the same trimmed text.
        value = edit->text().trimmed().toInt();
        return true;
    }
    case OPTIONBINDING::kNumber: {
        auto* edit = dx.PrepareCtrl<QLineEdit>(row.id);
        double& value = *std::get<double*>(row.value);
        if (!edit)
            return true;
        if (!save) {
            edit->setText(qx::CFormatQ("%.15g", value));
            // Fifteen digits do not bring back every double: 1/3 is shown as 0.333333333333333,
            // which parses to a slightly different number. The text is read back from the edit, so
            // the comparison on saving uses what the edit really holds.
            edit->setProperty(kShownProperty, edit->text());
            return true;
        }
        // Without a range the limits are the largest finite doubles, so any finite number passes.
        const double low = ranged ? row.low : -std::numeric_limits<double>::max();
        const double high = ranged ? row.high : std::numeric_limits<double>::max();
        // Runs before the comparison with the shown text, so a loaded value outside its range is
        // refused even if the user never touched it.
        if (!CheckNumberRange(edit, low, high))
            return false;
        // A number left as it was shown keeps its value, rather than what its text rounds to.
        if (edit->text() != edit->property(kShownProperty).toString())
            value = qx::CParseDouble(edit->text().toUtf8().constData());
        return true;
    }
    case OPTIONBINDING::kText: {
        auto* edit = dx.PrepareCtrl<QLineEdit>(row.id);
        QString& value = *std::get<QString*>(row.value);
        if (!edit)
            return true;
        if (save)
            value = edit->text();
        else
            edit->setText(value);
        return true;
    }
    case OPTIONBINDING::kTreeCheck: {
        // A null item means there is no tree row to exchange, so the value is left alone; the
        // other tree kinds do the same.
        if (!row.item)
            return true;
        int& value = *std::get<int*>(row.value);
        // The tree works with BOOL and the table with int, so a local carries the value across. It
        // is written back in both directions: a stored 5 becomes 1 even on loading.
        BOOL checked = value != 0;
        DDX_TreeCheck(&dx, row.id, row.item, checked);
        value = checked ? 1 : 0;
        return true;
    }
    case OPTIONBINDING::kTreeInt:
        if (row.item)
            DDX_TreeEditInt(&dx, row.id, row.item, *std::get<int*>(row.value));
        return true;
    case OPTIONBINDING::kTreeColor:
        if (row.item)
            DDX_TreeColor(&dx, row.id, row.item, *std::get<COLORREF*>(row.value));
        return true;
    case OPTIONBINDING::kTreeText:
        if (row.item)
            DDX_TreeEdit(&dx, row.id, row.item, *std::get<QString*>(row.value));
        return true;
    case OPTIONBINDING::kTreeFolder:
        if (row.item)
            DDX_TreeFolderEdit(&dx, row.id, row.item, *std::get<QString*>(row.value));
        return true;
    }
    // Reached only by a kind outside the enumeration, which is passed over like an absent control.
    return true;
}

} // namespace

// Rows are stored as they pass, not all at the end: if the third row is refused, the first two
// variables already hold their new values and the later ones keep their old ones.
bool ExchangeBindings(CDataExchange& dx, std::span<const OPTIONBINDING> rows)
{
    for (const OPTIONBINDING& row : rows)
        if (!ExchangeOne(dx, row)) {
            // The flag is set directly rather than through Fail, because Refuse has already put
            // the focus on the edit.
            dx.m_bFailed = true;
            return false;
        }
    return true;
}

} // namespace qx::util
