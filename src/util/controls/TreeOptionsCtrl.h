// A tree of option rows: groups with an image, check boxes, radio buttons and value rows whose
// value follows the label after ": " and is edited in place by a small editor laid over the
// right part of the row. Option pages fill it, move values in and out with the DDX_Tree
// functions and read check boxes and radio buttons directly. The tree tells nobody when a value
// changes; its owner reads the values when it needs them.
#pragma once

#include "app/SettingsTypes.h"
#include "markup/MarkupTypes.h"
#include "platform/Types.h"
#include "util/controls/TreeOptionsClass.h"

#include <QIcon>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace qx::util {

class CTreeOptionsCombo;
class CTreeOptionsEdit;
class CTreeOptionsDateCtrl;
class CTreeOptionsIPAddressCtrl;
class CTreeOptionsSpinCtrl;
class CTreeOptionsBrowseButton;
class CMultiLineEditFrameWnd;

using HTREEITEM = QTreeWidgetItem*;

// The record every managed row carries.
struct TREEOPTIONITEM {
    enum Kind : int {
        kNone = 0,
        kGroup = 1,
        kSpinEdit = 2,
        kFileEdit = 3,
        kFolderEdit = 4,
        kColor = 5,
        kFont = 6,
        kCheckBox = 7,
        kRadioButton = 8,
        kComboBox = 9,
        kEditBox = 10,
        kDateTime = 11,
        kIPAddress = 12,
        kCustomBrowse = 13,
    };
    const CTreeOptionsClass* m_pRuntimeClass1 = nullptr; // editor
    const CTreeOptionsClass* m_pRuntimeClass2 = nullptr; // buddy: up-down control or "..." button
    int m_Type = kNone;
    quintptr m_dwItemData = 0;
    COLORREF m_Color = 255;
    LOGFONTW m_Font{};
    SYSTEMTIME m_DateTime{};
    DWORD m_dwIPAddress = 0;
    BOOL m_bDrawColorForIcon = TRUE;
    BOOL m_bEnabled = TRUE;
    BOOL m_bChecked = FALSE;
    BOOL m_bSemiChecked = FALSE;
    QString m_sMultiLineText;
};

class CTreeOptionsCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeOptionsCtrl(QWidget* parent = nullptr);
    ~CTreeOptionsCtrl() override;

    // The row images, by index; without them no box, button or colour is drawn.
    void SetImageList(std::vector<QIcon> images);
    const std::vector<QIcon>& GetImageList() const { return m_images; }
    QIcon Image(int index) const;
    // Themed boxes from the application's style, or flat boxes.
    void SetUseThemes(BOOL useThemes);
    BOOL GetUseThemes() const { return m_bThemed; }
    void SetToggleOnImageOnly(BOOL only) { m_bToggleOverIconOnly = only; }
    void SetAutoSelect(BOOL focusEditorOnClick) { m_bAutoSelect = focusEditorOnClick; }

    // ---- rows (parent null: the root; after null: last) ---------------------------------
    HTREEITEM InsertGroup(const QString& text, int image, HTREEITEM parent = nullptr,
                          HTREEITEM after = nullptr, quintptr data = 0);
    HTREEITEM InsertCheckBox(const QString& text, HTREEITEM parent, BOOL checked = TRUE,
                             HTREEITEM after = nullptr, quintptr data = 0);
    HTREEITEM InsertRadioButton(const QString& text, HTREEITEM parent, BOOL checked = TRUE,
                                HTREEITEM after = nullptr, quintptr data = 0);
    // A plain row, as a page inserts it before attaching an editor.
    HTREEITEM InsertItem(const QString& text, int image, HTREEITEM parent = nullptr,
                         HTREEITEM after = nullptr);

    BOOL AddComboBox(HTREEITEM item, const CTreeOptionsClass* comboClass, quintptr data = 0);
    BOOL AddEditBox(HTREEITEM item, const CTreeOptionsClass* editClass, quintptr data = 0);
    BOOL AddSpinEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                        const CTreeOptionsClass* spinClass, quintptr data = 0);
    BOOL AddFileEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                        const CTreeOptionsClass* buttonClass, quintptr data = 0);
    BOOL AddFolderEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                          const CTreeOptionsClass* buttonClass, quintptr data = 0);
    BOOL AddColorSelector(HTREEITEM item, const CTreeOptionsClass* buttonClass, quintptr data = 0,
                          BOOL drawColorForIcon = TRUE);
    BOOL AddFontSelector(HTREEITEM item, const CTreeOptionsClass* buttonClass, quintptr data = 0);
    BOOL AddDateTimeItem(HTREEITEM item, const CTreeOptionsClass* dateClass, quintptr data = 0);
    BOOL AddIPAddressItem(HTREEITEM item, const CTreeOptionsClass* ipClass, quintptr data = 0);
    BOOL AddCustomBrowseItem(HTREEITEM item, const CTreeOptionsClass* editorClass,
                             const CTreeOptionsClass* buttonClass, quintptr data = 0);

    // ---- values -------------------------------------------------------------------------
    QString GetEditText(HTREEITEM item) const;
    void SetEditText(HTREEITEM item, const QString& text);
    QString GetComboText(HTREEITEM item) const { return GetEditText(item); }
    void SetComboText(HTREEITEM item, const QString& text) { SetEditText(item, text); }
    QString GetFileEditText(HTREEITEM item) const { return GetEditText(item); }
    void SetFileEditText(HTREEITEM item, const QString& text) { SetEditText(item, text); }
    QString GetFolderEditText(HTREEITEM item) const { return GetEditText(item); }
    void SetFolderEditText(HTREEITEM item, const QString& text) { SetEditText(item, text); }
    QString GetMultiLineEditText(HTREEITEM item) const;
    void SetMultiLineEditText(HTREEITEM item, const QString& text);
    COLORREF GetItemColor(HTREEITEM item) const;
    void SetItemColor(HTREEITEM item, COLORREF color);
    LOGFONTW GetItemFont(HTREEITEM item) const;
    void SetItemFont(HTREEITEM item, const LOGFONTW& font);
    SYSTEMTIME GetItemDateTime(HTREEITEM item) const;
    void SetItemDateTime(HTREEITEM item, const SYSTEMTIME& time);
    DWORD GetItemIPAddress(HTREEITEM item) const;
    void SetItemIPAddress(HTREEITEM item, DWORD address);
    quintptr GetItemUserData(HTREEITEM item) const;
    BOOL SetItemUserData(HTREEITEM item, quintptr data);
    quintptr GetCustomBrowseData(HTREEITEM item) const { return GetItemUserData(item); }
    BOOL SetCustomBrowseData(HTREEITEM item, quintptr data) { return SetItemUserData(item, data); }

    BOOL IsGroupItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kGroup); }
    BOOL IsFileEditItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kFileEdit); }
    BOOL IsFolderEditItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kFolderEdit); }
    BOOL IsColorItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kColor); }
    BOOL IsFontItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kFont); }
    BOOL IsCheckBoxItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kCheckBox); }
    BOOL IsRadioButtonItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kRadioButton); }
    BOOL IsEditBoxItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kEditBox); }
    BOOL IsDateTimeItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kDateTime); }
    BOOL IsIPAddressItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kIPAddress); }
    BOOL IsCustomBrowseItem(HTREEITEM item) const { return IsKind(item, TREEOPTIONITEM::kCustomBrowse); }

    // The record of a managed row; null for a row without one.
    TREEOPTIONITEM* GetRecord(HTREEITEM item) const;

    // ---- check boxes and radio buttons ---------------------------------------------------
    virtual BOOL DeleteAllItems();
    virtual BOOL SetCheckBox(HTREEITEM item, BOOL checked);
    virtual BOOL GetCheckBox(HTREEITEM item, BOOL& checked) const;
    virtual BOOL SetRadioButton(HTREEITEM item);
    virtual BOOL SetRadioButton(HTREEITEM parent, int index);
    virtual BOOL GetRadioButton(HTREEITEM item, BOOL& checked) const;
    // The checked radio child of the parent and its index; -1 and null when none is checked.
    virtual BOOL GetRadioButton(HTREEITEM parent, int& index, HTREEITEM& item) const;
    virtual BOOL SetGroupEnable(HTREEITEM parent, BOOL enabled);
    virtual BOOL SetCheckBoxEnable(HTREEITEM item, BOOL enabled);
    virtual BOOL SetRadioButtonEnable(HTREEITEM item, BOOL enabled);
    virtual BOOL GetRadioButtonEnable(HTREEITEM item, BOOL& enabled) const;
    virtual BOOL GetCheckBoxEnable(HTREEITEM item, BOOL& enabled) const;
    virtual HTREEITEM CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after = nullptr);
    virtual HTREEITEM CopyBranch(HTREEITEM item, HTREEITEM newParent, HTREEITEM after = nullptr);
    virtual BOOL SetCheckBoxSemiState(HTREEITEM item, BOOL semi);
    virtual BOOL GetCheckBoxSemiState(HTREEITEM item, BOOL& semi) const;
    virtual BOOL GetRadioSemiState(HTREEITEM item, BOOL& semi) const;
    // The item, its following siblings and all their rows.
    virtual void DeleteBranch(HTREEITEM item);

    // ---- in-place editing ---------------------------------------------------------------
    // Writes the open editor's value into its row, then closes it.
    virtual void UpdateAndDestroyEditor();
    // Closes every editor window without writing back.
    virtual void DestroyEditor();
    virtual void StripItemValue(HTREEITEM item);
    virtual void CreateEditor(HTREEITEM item);
    virtual void UpdateItemFromEditor(HTREEITEM item);
    virtual void HandleCheckBox(HTREEITEM item, BOOL checked);

    HTREEITEM GetEditingItem() const { return m_hControlItem; }
    CTreeOptionsCombo* GetComboEditor() const { return m_pCombo; }
    CTreeOptionsEdit* GetEditEditor() const { return m_pEdit; }
    CMultiLineEditFrameWnd* GetMultiLineFrame() const { return m_pFrameWnd; }
    CTreeOptionsSpinCtrl* GetSpinCtrl() const { return m_pSpin; }
    CTreeOptionsBrowseButton* GetBrowseButton() const { return m_pButton; }
    CTreeOptionsDateCtrl* GetDateEditor() const { return m_pDateTime; }
    CTreeOptionsIPAddressCtrl* GetIPEditor() const { return m_pIPAddress; }

    // The part of a row where its image lies, in viewport coordinates; empty without one.
    QRect GetIconRect(HTREEITEM item) const;
    // The 16 x 16 box centred in a rectangle.
    static QRect GetCheckBoxRect(const QRect& rect);
    const QString& GetSeparator() const { return m_sSeparator; }

    // The button of the open edit was clicked: picks as the row's kind asks.
    void OnBrowse();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual void PositionSpinControl(const CTreeOptionsClass* spinClass, const QRect& full, const QRect& text,
                                     const QRect& editor);
    virtual void PositionEditor(const CTreeOptionsClass* buttonClass, const QRect& full, const QRect& text);

private:
    BOOL IsKind(HTREEITEM item, int kind) const;
    // A flag of a row of one kind; FALSE and nothing changed for a row of another kind.
    BOOL SetKindFlag(HTREEITEM item, int kind, BOOL TREEOPTIONITEM::*flag, BOOL value);
    BOOL GetKindFlag(HTREEITEM item, int kind, BOOL TREEOPTIONITEM::*flag, BOOL& value) const;
    HTREEITEM Insert(const QString& text, int image, HTREEITEM parent, HTREEITEM after);
    BOOL Attach(HTREEITEM item, const CTreeOptionsClass* editor, const CTreeOptionsClass* buddy, int kind,
                quintptr data);
    void SetRecord(HTREEITEM item, const TREEOPTIONITEM& record);
    void RepaintItem(HTREEITEM item);
    void OnSelectionChanged(QTreeWidgetItem* current);
    void OnClick(QTreeWidgetItem* item);
    void OnFocusChanged(QWidget* old, QWidget* now);
    // Whether a window is one of the open edit's windows (or inside one).
    bool BelongsToEdit(const QWidget* widget) const;
    void FocusEditor();
    // Writes back and reopens the row after a picked colour or font.
    void ReopenEditor();
    void WatchEditor(QWidget* editor);
    // True when the point of a click on a row counts for its box.
    bool CountsForToggle(HTREEITEM item, const QPoint& pos) const;
    void ToggleByUser(HTREEITEM item);

    CTreeOptionsCombo* m_pCombo = nullptr;
    CTreeOptionsEdit* m_pEdit = nullptr;
    CMultiLineEditFrameWnd* m_pFrameWnd = nullptr;
    CTreeOptionsSpinCtrl* m_pSpin = nullptr;
    CTreeOptionsBrowseButton* m_pButton = nullptr;
    CTreeOptionsDateCtrl* m_pDateTime = nullptr;
    CTreeOptionsIPAddressCtrl* m_pIPAddress = nullptr;
    HTREEITEM m_hControlItem = nullptr;
    BOOL m_bToggleOverIconOnly = FALSE;
    BOOL m_bAutoSelect = FALSE;
    QString m_sSeparator;
    BOOL m_bDeletingAll = FALSE;
    BOOL m_bThemed = TRUE;
    // Set while an editor is being placed: scrolling its row into view ends nothing.
    bool m_bPlacing = false;
    std::vector<QIcon> m_images;
};

} // namespace qx::util
