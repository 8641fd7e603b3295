/*
 * Lists the elements of a view's markup in a dockable table with one row per element. FillList
 * reads the markup, leaves out the kinds hidden by the settings and passes the texts to AddRow,
 * which puts them into the columns switched on. The first cell of a row carries the element's
 * index in the markup; selecting, reading the selection and zooming rely on it, because row
 * numbers and indexes can differ. After a change of the column setting RebuildList has to be
 * called, since FillList leaves the columns as they are.
 */
#include "markup/ui/MarkupListBar.h"

#include "app/Settings.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/AnnotateElement.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/ui/CsvCells.h"
#include "util/SystemHelpers.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIODevice>
#include <QMenu>
#include <QTableWidget>

namespace {

// One kind of column: its bit in the MarkupListColumns setting, its heading, which the export
// writes too, and its first width in pixels.
struct COLUMNINFO {
    int bit;
    const char* title;
    int width;
};

// The columns in the one order they are ever inserted.
constexpr std::array<COLUMNINFO, CMarkupListBar::kColumnKinds> kColumns{{
    {CMarkupListBar::kColType, "Type", 80},
    {CMarkupListBar::kColCreated, "Created", 200},
    {CMarkupListBar::kColModified, "Modified", 200},
    {CMarkupListBar::kColLayer, "Layer", 140},
    {CMarkupListBar::kColText, "Text", 200},
    {CMarkupListBar::kColStatus, "Status", 100},
    {CMarkupListBar::kColPage, "Page", 100},
    {CMarkupListBar::kColName, "Element Name", 100},
}};

// Review status names by status value; anything else reads as the first.
constexpr std::array<const char*, 5> kStatusNames{"None", "Accepted", "Completed", "Rejected", "Question"};

// Notes can be long; the list shows their beginning.
constexpr int kNoteTextLength = 40;

// Gives the date, the time and the person in one text, in the form "date - time by who".
QString StampText(const SYSTEMTIME& time, const QString& who)
{
    return qx::util::LocaleDateText(time) + QStringLiteral(" - ") + qx::util::LocaleTimeText(time) +
           QStringLiteral(" by ") + who;
}

// ExportList writes no separators of its own, so whatever divides the cells has to come from
// CsvCell.
void WriteCell(QIODevice& file, const QString& text)
{
    file.write(qx::markupui::CsvCell(text));
}

} // namespace

CMarkupListBar::CMarkupListBar(QWidget* parent) : QDockWidget(QStringLiteral("Markup Elements"), parent)
{
    m_wndList = new QTableWidget(this);
    m_wndList->setObjectName(QString::number(kListId));
    m_wndList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wndList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wndList->setShowGrid(true);
    m_wndList->setSortingEnabled(false);
    m_wndList->setWordWrap(false);
    m_wndList->verticalHeader()->hide();
    m_wndList->verticalHeader()->setDefaultSectionSize(m_wndList->fontMetrics().height() + 4);
    // Dragging a header changes only the visual order; the column numbers used throughout this
    // code are logical ones and stay the same.
    m_wndList->horizontalHeader()->setSectionsMovable(true);
    m_wndList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_wndList->horizontalHeader()->setHighlightSections(false);
    m_wndList->setContextMenuPolicy(Qt::DefaultContextMenu);
    setWidget(m_wndList);
    // The clicked cell is ignored, as OnDoubleClick works from the selected row.
    connect(m_wndList, &QTableWidget::cellDoubleClicked, this, [this] { OnDoubleClick(); });
    InsertColumns();
}

CMarkupListBar::~CMarkupListBar() = default;

// Adds a column for each bit that is set, numbered without gaps: with only Type, Text and Page on,
// they become columns 0, 1 and 2. The table must have no columns at this point.
void CMarkupListBar::InsertColumns()
{
    const int bits = theSettings.MarkupListColumns;
    int count = 0;
    for (const COLUMNINFO& c : kColumns) {
        if (!(bits & c.bit))
            continue;
        m_wndList->insertColumn(count);
        auto* header = new QTableWidgetItem(QString::fromLatin1(c.title));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_wndList->setHorizontalHeaderItem(count, header);
        m_wndList->setColumnWidth(count, c.width);
        ++count;
    }
    m_nColumnCount = count;
}

BOOL CMarkupListBar::RebuildList(CQuorvexView* view, CAnnotate* markup)
{
    // Rows and columns are both removed first, because InsertColumns starts counting at 0 again.
    m_wndList->setRowCount(0);
    m_wndList->setColumnCount(0);
    InsertColumns();
    FillList(view, markup);
    return TRUE;
}

int CMarkupListBar::FillList(CQuorvexView* view, CAnnotate* markup)
{
    // A call without markup empties the list only if it comes from the view being shown. From
    // another view it changes nothing and returns 0.
    if (!markup && view != m_pListView)
        return 0;
    m_pListView = view;
    m_wndList->setRowCount(0);
    if (!markup)
        return 1;

    using namespace qx::markup;
    const int hide = theSettings.MarkupListExclude;
    int count = 0;
    markup->GetElementCount(&count);
    int row = 0;
    for (int index = 0; index < count; ++index) {
        // These start values stand for whatever the call below does not fill in, as its result is
        // not checked.
        int type = -1;
        int layer = 0;
        int page = 0;
        SYSTEMTIME created{};
        SYSTEMTIME modified{};
        QString author;
        QString modifier;
        QString text;
        markup->GetElementListInfo(index, nullptr, &type, &created, &author, &modified, &modifier, &layer,
                                   &page, &text);
        // Skipped elements do not advance row. If element 0 is a hidden eraser, element 1 lands in
        // row 0, which is why AddRow is also given the index.
        if ((hide & kHideErasers) && (type == kEraser || type == kRectangleEraser || type == kPolygonEraser))
            continue;
        if ((hide & kHideFreehand) && type == kFreeHand)
            continue;
        // The export reads its texts from the table, so it contains the shortened note as well.
        if (type == kNote && text.size() > kNoteTextLength)
            text.truncate(kNoteTextLength);
        if (type == kSymbol) {
            // For symbols, the library and the symbol name are added to the text as
            // "library:symbol".
            CAnnotateElement* element = nullptr;
            if (SUCCEEDED(markup->GetElementAt(index, &element)))
                if (const auto* symbol = dynamic_cast<const CAnnotateElementSymbol*>(element))
                    text += symbol->GetLibrary() + QLatin1Char(':') + symbol->GetSymbolName();
        }

        // The cells follow the order of kColumns and are filled for hidden columns too; AddRow
        // picks the ones to show.
        std::array<QString, kColumnKinds> cells;
        markup->GetElementTypeName(index, &cells[0]);
        cells[1] = StampText(created, author);
        // The cell stays empty when no modifier is recorded.
        if (!modifier.isEmpty())
            cells[2] = StampText(modified, modifier);
        markup->GetLayerName(layer, &cells[3]);
        cells[4] = text;
        int status = 0;
        markup->GetElementStatus(index, &status);
        cells[5] = QString::fromLatin1(
            kStatusNames[status >= 0 && status < static_cast<int>(kStatusNames.size()) ? status : 0]);
        // Pages count from 0 in the markup and from 1 for the user.
        cells[6] = QString::number(page + 1);
        markup->GetElementName(index, &cells[7]);
        AddRow(row, cells, index);
        ++row;
    }
    return 1;
}

void CMarkupListBar::AddRow(int row, const std::array<QString, kColumnKinds>& texts, int element)
{
    const int bits = theSettings.MarkupListColumns;
    // The type cell makes the row; without it there is nothing the other cells could belong to.
    if (!(bits & kColType))
        return;
    // A row number past the end appends, and a negative one inserts at the top.
    row = std::clamp(row, 0, m_wndList->rowCount());
    m_wndList->insertRow(row);
    auto* first = new QTableWidgetItem(texts[0]);
    // The element's index travels with the row, and the other methods read it back from this role.
    first->setData(Qt::UserRole, element);
    m_wndList->setItem(row, 0, first);
    // sub counts the visible columns while i runs over all kinds. With Type, Text and Page on,
    // texts[4] goes to column 1 and texts[6] to column 2.
    int sub = 1;
    for (std::size_t i = 1; i < kColumns.size(); ++i) {
        if (!(bits & kColumns[i].bit))
            continue;
        // The setting is read afresh and may have gained bits since the columns were made; texts
        // without a column are left out.
        if (sub < m_wndList->columnCount())
            m_wndList->setItem(row, sub, new QTableWidgetItem(texts[i]));
        ++sub;
    }
}

// Selects the row of an element and scrolls to it. Every row is set one way or the other, so the
// old selection disappears, and an element that is not listed leaves nothing selected.
void CMarkupListBar::SelectElement(int element)
{
    QItemSelectionModel* selection = m_wndList->selectionModel();
    int match = -1;
    for (int row = 0; row < m_wndList->rowCount(); ++row) {
        const QTableWidgetItem* item = m_wndList->item(row, 0);
        const bool hit = item && item->data(Qt::UserRole).toInt() == element;
        const QModelIndex index = m_wndList->model()->index(row, 0);
        selection->select(index, (hit ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
        if (hit && match < 0)
            match = row;
    }
    if (match >= 0)
        m_wndList->scrollToItem(m_wndList->item(match, 0), QAbstractItemView::EnsureVisible);
}

// Gives the element index of the selected row. Returns FALSE and leaves out untouched when there
// is no selection or the row has no index; out may be null if only the answer matters.
BOOL CMarkupListBar::GetSelectedElementIndex(int* out) const
{
    const QModelIndexList rows = m_wndList->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return FALSE;
    int first = rows.front().row();
    // selectedRows promises no order, so the topmost row is searched for.
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    const QTableWidgetItem* item = m_wndList->item(first, 0);
    bool ok = false;
    const int element = item ? item->data(Qt::UserRole).toInt(&ok) : 0;
    if (!ok)
        return FALSE;
    if (out)
        *out = element;
    return TRUE;
}

void CMarkupListBar::ExportList(QIODevice& file) const
{
    // Columns go out in the order they were made, wherever the user dragged their headers; line
    // ends are CR LF, as in every text file of the program.
    for (int column = 0; column < m_nColumnCount; ++column) {
        const QTableWidgetItem* header = m_wndList->horizontalHeaderItem(column);
        WriteCell(file, header ? header->text() : QString());
    }
    file.write("\r\n");
    for (int row = 0; row < m_wndList->rowCount(); ++row) {
        for (int column = 0; column < m_nColumnCount; ++column) {
            const QTableWidgetItem* item = m_wndList->item(row, column);
            // A missing cell is written as empty text, so the cells after it stay under their
            // headings.
            WriteCell(file, item ? item->text() : QString());
        }
        file.write("\r\n");
    }
}

// Builds the menu but does not show it; the menu belongs to parent. Without a fill function it
// stays empty. The calls run in the order the entries appear, with the status submenu in the
// middle.
QMenu* CMarkupListBar::CreateContextMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(kContextMenuId));
    if (!m_fillCommands)
        return menu;
    // The commands belong to the active view; the frame routes them there and gives their states.
    m_fillCommands(menu, {ID_GOTO_ELEMENT, ID_LIST_PROPERTIES, ID_LIST_CHANGE_LAYER});
    QMenu* status = menu->addMenu(QStringLiteral("Set Status"));
    m_fillCommands(status, {ID_STATUS_FIRST, ID_STATUS_FIRST + 1, ID_STATUS_FIRST + 2, ID_STATUS_LAST});
    m_fillCommands(menu, {0, ID_LIST_DELETE, ID_LIST_EXPORT, 0, ID_LIST_OPTIONS});
    return menu;
}

void CMarkupListBar::contextMenuEvent(QContextMenuEvent* event)
{
    // Clicks outside the table, such as on the title bar, keep the dock widget's own handling.
    if (!m_wndList->geometry().contains(event->pos())) {
        QDockWidget::contextMenuEvent(event);
        return;
    }
    QMenu* menu = CreateContextMenu(this);
    // popup returns at once, so the menu has to delete itself on closing; otherwise each right
    // click would leave one behind until the bar is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CMarkupListBar::OnDoubleClick()
{
    int element = -1;
    // Without a view or a selected row a double click does nothing.
    if (m_pListView && GetSelectedElementIndex(&element))
        m_pListView->ZoomToElement(element);
}
