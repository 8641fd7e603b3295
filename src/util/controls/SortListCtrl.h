// The report list of the dialogs: columns whose widths are shares of the list's width, sorting by
// a click on a heading with an arrow at the right of the sorted heading, a menu on the header that
// hides and shows columns, and, when the owner asks for it, the column order, sort state and
// visibility kept in the profile from one run to the next.
#pragma once

#include "platform/Types.h"

#include <QPixmap>
#include <QString>
#include <QTreeWidget>

#include <vector>

namespace qx {
class CDeviceContext;
}

// One column as an owner describes it to AddColumn; the record may be reused for the next column.
struct COLUMNINFO {
    QString heading;
    int widthNumerator = 0;
    int widthDenominator = 1;
    // How the column's texts compare: 1 integers (difference), 2 text without case, 3 dates and
    // times, 4 integers, 5 real numbers; anything else keeps the order.
    int sortType = 0;
    int ascending = 0;
    int visible = 1;
    int subItem = -1;
    // The last known width, kept while the column is hidden.
    int currentWidth = 0;
};

// One row while a sort runs: the row itself and its text in the sorted column.
struct CSortItem {
    QTreeWidgetItem* item = nullptr;
    QString text;
};

class CSortListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    // Command ids of the column menu: the first column's, then one more per column.
    static constexpr int kColumnMenuFirst = 33500;
    // The header item's data under this role is the arrow its heading shows, if any.
    static constexpr int kSortArrowRole = Qt::UserRole + 0x5A;

    explicit CSortListCtrl(QWidget* parent = nullptr);
    ~CSortListCtrl() override;

    BOOL SetColumnCount(int count);
    // Appends a column as wide as the share of the rectangle's width the record asks for.
    BOOL AddColumn(const COLUMNINFO* info, const RECT* listRect);
    // Hides a shown column, remembering its width, or gives a hidden one its remembered width back.
    void ToggleColumn(int column);
    virtual void SetSortArrow(BOOL ascending, int oldColumn, int newColumn);
    // A right click on the rows; TRUE when handled, FALSE leaves it to the default handling.
    virtual BOOL OnListContextMenu(int x, int y);
    void GetSortState(int& column, int& ascending) const;
    void Resort();
    // Selects or deselects the rows first to last; how many rows changed.
    int SelectRange(BOOL select, int first, int last);
    BOOL SaveColumnLayout();
    BOOL LoadColumnLayout();
    static void FillSolidRectangle(qx::CDeviceContext& dc, const RECT& rect, COLORREF color);

    int GetColumnCount() const { return m_nColumns; }
    const COLUMNINFO* GetColumnInfo(int column) const;

    // The header's menu of columns, at a screen position.
    void ShowColumnMenu(const QPoint& globalPos);
    void OnHeaderItemClick(int column);

    // The arrows beside the sorted heading: 16 x 16, pointing up for ascending.
    static QPixmap SortArrowBitmap(bool ascending);
    static constexpr COLORREF kArrowGround = RGB(231, 231, 214);

    // Switched on by an owner that wants its layout kept, under this profile section.
    BOOL m_bSaveColumnLayout = FALSE;
    QString m_strSection;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CSortClass;

    QPixmap m_bmpDescending;
    QPixmap m_bmpAscending;
    std::vector<COLUMNINFO> m_columns;
    int m_nColumns = 0;
    int m_nSortColumn = 0;
    int m_bAscending = 1;
};
