// The in-place editors of the options tree: a drop-down list (with a typeface and a True/False
// variant), a date and a time picker, an IP address field of four parts, a single-line edit
// (multi-line inside a borderless pop-up), an up-down control beside an edit and the "..."
// button that picks a file, a folder, a colour or a font. The tree creates them from their class
// descriptors; a derived class changes sizes, texts and picking by overriding.
#pragma once

#include "app/SettingsTypes.h"
#include "markup/MarkupTypes.h"
#include "platform/Types.h"
#include "util/controls/TreeOptionsClass.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QTreeWidgetItem;

namespace qx::util {

class CTreeOptionsCtrl;
class CTreeOptionsBrowseButton;
class CMultiLineEditFrameWnd;

class CTreeOptionsCombo : public QComboBox {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsCombo();
    // Height of the window with its list, in pixels.
    virtual int GetDropDownHeight() const { return 100; }
    // Fills the list; called once after the tree created the window.
    virtual void OnCreate() {}

    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    CTreeOptionsBrowseButton* m_pButtonCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;
};

// The typefaces of the system, sorted.
class CTreeOptionsFontNameCombo : public CTreeOptionsCombo {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    void OnCreate() override;
};

// "True" and "False", in that order.
class CTreeOptionsBooleanCombo : public CTreeOptionsCombo {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    void OnCreate() override;
};

// A date with a drop-down calendar; the time variant shows the time of day with arrows.
class CTreeOptionsDateCtrl : public QDateTimeEdit {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsDateCtrl();
    // The value as the row shows it: the user's short date.
    virtual QString FormatValue(const SYSTEMTIME& time) const;
    virtual void OnCreate();
    void SetTime(const SYSTEMTIME& time);
    // The shown value; empty when the picker holds no valid time.
    std::optional<SYSTEMTIME> GetTime() const;

    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;
    SYSTEMTIME m_LastValidTime{};
};

class CTreeOptionsTimeCtrl : public CTreeOptionsDateCtrl {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    QString FormatValue(const SYSTEMTIME& time) const override;
    void OnCreate() override;
};

// Four parts of 0 to 255; the address keeps its first part in the high byte.
class CTreeOptionsIPAddressCtrl : public QWidget {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsIPAddressCtrl();
    virtual QString FormatValue(DWORD address) const;
    void SetAddress(DWORD address);
    // The address when all four parts are filled.
    std::optional<DWORD> GetAddress() const;
    QLineEdit* Part(int index) const { return m_parts[index]; }

    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;

private:
    QLineEdit* m_parts[4];
};

class CTreeOptionsEdit : public QLineEdit {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsEdit();
    // Window style bits; 0x0004 asks for a multi-line edit in a pop-up frame.
    virtual unsigned GetEditorStyle() const { return 0x50000080u; }
    bool IsMultiLine() const { return (GetEditorStyle() & 0x0004u) != 0; }
    virtual int GetEditorHeight(int textHeight) const { return textHeight > 20 ? textHeight : 20; }
    // The pickers: the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> PickFolder(const QString& initialFolder);
    virtual std::optional<QString> PickFile(const QString& initialFile);
    virtual QString GetPickFolderTitle() const { return QStringLiteral("Please specify a folder"); }
    virtual QString GetPickFileTitle() const { return QStringLiteral("Please specify a file"); }
    // Every file, also those without an extension.
    virtual QString GetPickFileFilter() const { return QStringLiteral("All Files (*)"); }
    // The one-line form of a multi-line text: up to its first line end, then "...".
    virtual QString FormatMultiLineText(const QString& text) const;

    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    CTreeOptionsBrowseButton* m_pButtonCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;
    CMultiLineEditFrameWnd* m_pFrameWnd = nullptr;
    // Set while a picker of this edit is open, so that its dialog taking the focus ends nothing.
    BOOL m_bDoNotDestroyUponLoseFocus = FALSE;
};

class CTreeOptionsSpinCtrl : public QWidget {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsSpinCtrl();
    virtual void GetSpinRange(int& lower, int& upper) const
    {
        lower = 0;
        upper = 100;
    }
    // The buddy edit's integer moves by one step within the range; Up and Down in the edit too.
    void SetBuddy(QLineEdit* edit);
    void Step(int direction);
    QLineEdit* GetBuddy() const { return m_pEdit; }

    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_pEdit = nullptr;
};

class CTreeOptionsBrowseButton : public QToolButton {
    Q_OBJECT
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    CTreeOptionsBrowseButton();
    virtual int GetButtonWidth() const;
    virtual QString GetButtonCaption() const { return QStringLiteral("..."); }
    // The pickers: the chosen value, or nothing when the user cancelled.
    virtual std::optional<COLORREF> PickColor(COLORREF initial);
    virtual std::optional<LOGFONTW> PickFont(const LOGFONTW& initial);
    // The value of a custom-browse row; nothing of its own.
    virtual void PickCustom() {}

    COLORREF m_Color = 0;
    LOGFONTW m_Font{};
    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    CTreeOptionsEdit* m_pEdit = nullptr;
    CTreeOptionsCombo* m_pCombo = nullptr;
    CMultiLineEditFrameWnd* m_pFrameWnd = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;
};

// The file dialog of a file row: "Ok" on its accept button.
class CTreeOptionsFileDialog : public QFileDialog {
    Q_OBJECT
public:
    CTreeOptionsFileDialog(QWidget* parent, const QString& title, const QString& file, const QString& filter);
};

// The borderless pop-up of a multi-line edit; shown without taking the activation.
class CMultiLineEditFrameWnd : public QWidget {
    Q_OBJECT
public:
    explicit CMultiLineEditFrameWnd(CTreeOptionsEdit* edit);
    ~CMultiLineEditFrameWnd() override;
    QPlainTextEdit* Editor() const { return m_pText; }
    // The row's own edit object: its class formats the one-line form.
    CTreeOptionsEdit* RowEdit() const { return m_pEdit; }
    // The text with "\r\n" line ends, as the row keeps it.
    QString GetText() const;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    CTreeOptionsEdit* m_pEdit;
    QPlainTextEdit* m_pText;
};

// Converts between the stored font record and Qt's font.
QFont FontFromLogFont(const LOGFONTW& font);
LOGFONTW LogFontFromFont(const QFont& font);

} // namespace qx::util
