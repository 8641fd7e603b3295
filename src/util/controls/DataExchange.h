// Moving values between a dialog's members and its controls. A page lists its values once in a
// binder table (control id, kind, member, range) and calls ExchangeBindings both ways: loading
// fills the controls, saving checks and reads them and stops at the first value that does not
// pass, after telling the user and putting the focus on that control. The DDX_Tree functions
// move single values in and out of the rows of an options tree found by its control id.
#pragma once

#include "app/SettingsTypes.h"
#include "markup/MarkupTypes.h"
#include "platform/Types.h"
#include "util/controls/TreeOptionsCtrl.h"

#include <QString>

#include <span>
#include <variant>

class QLineEdit;
class QWidget;

namespace qx::util {

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }

    // The control with that id, remembered as the one a failed check puts the focus on.
    QWidget* PrepareCtrl(int id);
    template <class T> T* PrepareCtrl(int id) { return qobject_cast<T*>(PrepareCtrl(id)); }
    // A check failed: the exchange stops and the last prepared control gets the focus.
    void Fail();

    BOOL m_bSaveAndValidate;
    QWidget* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
    bool m_bFailed = false;
};

// Keeps an integer edit between `low` and `high`; false after telling the user when it is not.
bool CheckIntegerRange(QLineEdit* edit, int low, int high);
// The same for a number; infinities are no numbers.
bool CheckNumberRange(QLineEdit* edit, double low, double high);

// Text as a base-10 long: blanks skipped, an optional sign, digits up to the first other
// character; 0 without digits; held to the 32-bit range.
int ReadDecimalSaturated(const QString& text);
// Text as a real number with '.' as its decimal point, from its start up to the first character
// that does not belong to the number; 0 without a number, and for what overflows a double.
double ReadRealNumber(const QString& text);

void DDX_TreeCheck(CDataExchange* pDX, int nIDC, HTREEITEM item, BOOL& value);
// The index of the checked radio child of `item`; saving with none checked leaves the value.
void DDX_TreeRadio(CDataExchange* pDX, int nIDC, HTREEITEM item, int& value);
void DDX_TreeEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value);
void DDX_TreeEditInt(CDataExchange* pDX, int nIDC, HTREEITEM item, int& value);
void DDX_TreeCombo(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value);
void DDX_TreeFileEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value);
void DDX_TreeFolderEdit(CDataExchange* pDX, int nIDC, HTREEITEM item, QString& value);
void DDX_TreeColor(CDataExchange* pDX, int nIDC, HTREEITEM item, COLORREF& value);
void DDX_TreeFontData(CDataExchange* pDX, int nIDC, HTREEITEM item, LOGFONTW& value);
void DDX_TreeDateTime(CDataExchange* pDX, int nIDC, HTREEITEM item, SYSTEMTIME& value);
void DDX_TreeIPAddress(CDataExchange* pDX, int nIDC, HTREEITEM item, DWORD& value);
// "True" or "False" in a list row; saving compares with "True" exactly.
void DDX_TreeBoolean(CDataExchange* pDX, int nIDC, HTREEITEM item, BOOL& value);

// One row of a page's binder table.
struct OPTIONBINDING {
    enum Kind {
        kCheck,     // check box: int 0/1
        kRadio,     // radio buttons `group`: int index, -1 none
        kInteger,   // edit: int, range when low <= high
        kNumber,    // edit: double ("%.15g"), range when low <= high
        kText,      // edit: QString
        kTreeCheck, // tree check box row `item`: int 0/1
        kTreeInt,   // tree edit row: int
        kTreeColor, // tree colour row: COLORREF
        kTreeText,  // tree edit row: QString
        kTreeFolder // tree folder row: QString
    };
    int id;
    Kind kind;
    std::variant<int*, double*, QString*, COLORREF*> value;
    double low = 1.0;
    double high = 0.0;
    HTREEITEM item = nullptr;
    std::span<const int> group = {};
};

// Runs the table in order; false when a saved value did not pass its check.
bool ExchangeBindings(CDataExchange& dx, std::span<const OPTIONBINDING> rows);

} // namespace qx::util
