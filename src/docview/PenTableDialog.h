// The "Pen Table" dialog: per-pen width, style and colour overrides, listed pen by pen, applied to
// the selected rows, loaded from and saved to pen table files; and its pen list, whose colour
// column shows a swatch of each pen's colour.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class CBCGPMyEdit;
namespace qx::util {
class CColorButton;
}

class CPenTableListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CPenTableListCtrl(QWidget* parent = nullptr);
};

// Paints the colour column: a swatch in the middle of the cell with a frame that stays visible
// on selected rows.
class CPenColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class CPenTable : public QDialog {
    Q_OBJECT
public:
    explicit CPenTable(QWidget* parent = nullptr);
    ~CPenTable() override;

    void SetUsePenTable(int value) { m_bUsePenTable = value; }
    int GetUsePenTable() const { return m_bUsePenTable; }
    void SetScalePenTable(int value) { m_bScalePenTable = value; }
    int GetScalePenTable() const { return m_bScalePenTable; }
    void SetShowUsedPens(int value) { m_bShowUsedPens = value; }
    int GetShowUsedPens() const { return m_bShowUsedPens; }
    void SetAutoLoadPenTable(int value) { m_bAutoLoad = value; }
    int GetAutoLoadPenTable() const { return m_bAutoLoad; }
    void SetAutoLoadPenTableName(const QString& name) { m_szAutoLoadName = name; }
    QString GetAutoLoadPenTableName() const { return m_szAutoLoadName; }
    // 1: opened for a document's pens; 0: settings only.
    void SetMode(int mode) { m_nMode = mode; }
    void SetCurrentPen(int pen) { m_nCurrentPen = pen; }
    void SetPen(int index, int number, int style, double width, COLORREF color);
    BOOL GetPen(int index, int& number, int& style, double& width, COLORREF& color) const;

    // Sets up the controls from the members; DoModal calls it before the modal run.
    void OnInitDialog();
    int DoModal();

    void FillPenList();
    void OnPenActivate();
    void OnApply();
    void OnLoad();
    void OnSave();

protected:
    void accept() override;

private:
    // Controls to members (save) or members to controls; false when a typed width is no number.
    bool UpdateData(bool save);
    void ShowPen(int pen);
    double DisplayFactor() const;

    QString m_szAutoLoadName;
    QComboBox* m_pStyle = nullptr;
    CPenTableListCtrl* m_pList = nullptr;
    double m_dWidth = 0.0;
    COLORREF m_color = 0xFF000000u;
    int m_bUsePenTable = 0;
    int m_bScalePenTable = 0;
    int m_bShowUsedPens = 0;
    qx::util::CColorButton* m_pColor = nullptr;
    CBCGPMyEdit* m_pAutoLoadEdit = nullptr;
    int m_bAutoLoad = 0;
    std::array<PENTABLEENTRY, kPenTableEntries> m_PenTable{};
    std::array<int, kPenTableEntries> m_RowPens{};
    int m_nMode = 1;
    int m_nCurrentPen = -1;

    QLineEdit* m_pWidth = nullptr;
    QLabel* m_pWidthLabel = nullptr;
    QCheckBox* m_pUse = nullptr;
    QCheckBox* m_pScale = nullptr;
    QCheckBox* m_pShowUsed = nullptr;
    QCheckBox* m_pAutoLoadCheck = nullptr;
};

namespace qx::docview {

// The pen table dialog without a document: only the pen table settings are edited.
void EditPenTableSettings(QWidget* parent);

} // namespace qx::docview
