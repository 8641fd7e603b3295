// The "Markup Elements" pane: the elements of one view's markup as a report list, one row per
// element, with the columns and element filters the list options chose. Every markup change
// refills the whole list; rows are never updated one by one. A row's item data is the element's
// index in the container's element list, so a row number and an element index part as soon as a
// filter leaves an element out.
#pragma once

#include "docview/QuorvexView.h"
#include "platform/Types.h"

#include <QDockWidget>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>

class CAnnotate;
class QIODevice;
class QMenu;
class QTableWidget;

class CMarkupListBar : public QDockWidget {
    Q_OBJECT
public:
    // Column bits of "mlistcols", in the order the columns are inserted.
    enum Column : int {
        kColType = 0x01,
        kColCreated = 0x02,
        kColModified = 0x04,
        kColLayer = 0x08,
        kColText = 0x10,
        kColStatus = 0x20,
        kColPage = 0x40,
        kColName = 0x80,
    };
    static constexpr int kColumnKinds = 8;
    // Filter bits of "mlisthide".
    enum Filter : int {
        kHideErasers = 1,
        kHideFreehand = 2,
    };
    // Control identifier of the list.
    static constexpr int kListId = 100;
    // Context menu of a row.
    static constexpr int kContextMenuId = 239;

    explicit CMarkupListBar(QWidget* parent = nullptr);
    ~CMarkupListBar() override;

    // Inserts the columns "mlistcols" asks for, in table order.
    void InsertColumns();
    // Columns anew from the settings, then the rows. Returns TRUE.
    BOOL RebuildList(CQuorvexView* view, CAnnotate* markup);
    // Lists the markup's elements for the view. A null markup empties the list, but only when the
    // view is the one listed (a view losing activation after another took over leaves it alone).
    int FillList(CQuorvexView* view, CAnnotate* markup);
    // One row: the cell texts in column table order (only the visible ones are used).
    void AddRow(int row, const std::array<QString, kColumnKinds>& texts, int element);
    // Selects the rows of the element and scrolls to it; other rows lose their selection.
    void SelectElement(int element);
    // The element index of the first selected row; FALSE without one.
    BOOL GetSelectedElementIndex(int* out) const;
    // Writes the header and every row as quoted, semicolon-terminated cells, one line each.
    void ExportList(QIODevice& file) const;

    QTableWidget* GetListCtrl() const { return m_wndList; }
    CQuorvexView* GetListView() const { return m_pListView; }
    int GetColumnCount() const { return m_nColumnCount; }
    // The row menu as a right click shows it; its commands run through the main frame.
    QMenu* CreateContextMenu(QWidget* parent) const;
    // Adds the command rows of these ids (0: a separator) to a menu, in their present state. The
    // main frame that owns the list installs it; without it the row menu stays empty.
    using CommandFiller = std::function<void(QMenu* menu, std::initializer_list<int> ids)>;
    void SetCommandFiller(CommandFiller filler) { m_fillCommands = std::move(filler); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnDoubleClick();

    QTableWidget* m_wndList = nullptr;
    QPointer<CQuorvexView> m_pListView;
    int m_nColumnCount = 0;
    CommandFiller m_fillCommands;
};
