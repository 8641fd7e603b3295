/*
 * Runs a flat report list on a tree widget. SetColumnCount reserves the column records, AddColumn
 * fills them one by one, and the layout methods refuse to work until columns exist. A click on a
 * heading moves the arrow, stores the new sort column and direction, and hands the rows to
 * CSortClass. The arrow travels as header item data from SetSortArrow to the painting header.
 * Hidden columns are columns of width 0, with the old width kept in their record. The destructor
 * saves the layout that LoadColumnLayout can read back.
 */
#include "util/controls/SortListCtrl.h"

#include "platform/ByteReader.h"
#include "platform/DeviceContext.h"
#include "platform/ProfileStore.h"
#include "util/controls/SortClass.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Three 32-bit fields: a logical index at 0, the sort state at 4 and the visibility at 8.
// SaveColumnLayout and LoadColumnLayout must agree on these offsets.
constexpr int kLayoutBytes = 12;

// A header that paints a heading's arrow at its right, clear of the heading's text.
class ArrowHeader : public QHeaderView {
public:
    explicit ArrowHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        const QVariant arrow =
            model() ? model()->headerData(logicalIndex, orientation(), CSortListCtrl::kSortArrowRole)
                    : QVariant();
        // A heading without an arrow has an invalid variant here and keeps its normal painting.
        if (!arrow.canConvert<QPixmap>())
            return;
        const QPixmap pixmap = arrow.value<QPixmap>();
        if (pixmap.isNull())
            return;
        painter->save();
        // Keeps the arrow inside its own section when the column is narrower than the arrow. For a
        // section whose last pixel is 99, a 16-pixel arrow starts at 80.
        painter->setClipRect(rect);
        painter->drawPixmap(rect.right() - pixmap.width() - 3,
                            rect.top() + (rect.height() - pixmap.height()) / 2, pixmap);
        painter->restore();
    }
};

// Writes the low byte first whatever the machine's own order, so 258 becomes 02 01 00 00. Shifting
// the unsigned copy keeps negative values well defined: -1 becomes four FF bytes.
void PutInt32(char* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

QString LayoutValueName(int column)
{
    return QStringLiteral("Column%1").arg(column);
}

} // namespace

CSortListCtrl::CSortListCtrl(QWidget* parent)
    : QTreeWidget(parent), m_bmpDescending(SortArrowBitmap(false)), m_bmpAscending(SortArrowBitmap(true))
{
    // Must come before the header settings below, because it replaces the header they apply to.
    setHeader(new ArrowHeader(this));
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(true);
    head->setStretchLastSection(false);
    head->setSortIndicatorShown(false);
    // A column the user drags shut is hidden, as one hidden from the menu is.
    head->setMinimumSectionSize(0);
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(head, &QHeaderView::sectionClicked, this, &CSortListCtrl::OnHeaderItemClick);
    connect(head, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowColumnMenu(header()->mapToGlobal(pos)); });
}

// Saves here because the header and its section order still exist; the base class tears them down
// afterwards.
CSortListCtrl::~CSortListCtrl()
{
    SaveColumnLayout();
}

QPixmap CSortListCtrl::SortArrowBitmap(bool ascending)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(GetRValue(kArrowGround), GetGValue(kArrowGround), GetBValue(kArrowGround)));
    QPainter painter(&image);
    const QPen dark(QColor(4, 4, 4), 1);
    const QPen light(Qt::white, 1);
    if (ascending) {
        painter.setPen(dark);
        painter.drawLine(3, 12, 7, 3);
        painter.setPen(light);
        painter.drawLine(8, 3, 12, 12);
        painter.drawLine(3, 12, 12, 12);
    } else {
        painter.setPen(dark);
        painter.drawLine(3, 4, 12, 4);
        painter.drawLine(3, 4, 7, 12);
        painter.setPen(light);
        painter.drawLine(8, 12, 12, 4);
    }
    // Painting on the image has to end before the image is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

// Sets how many columns AddColumn will accept and resets the records to their defaults. A count of
// 0 or less leaves the present records alone.
BOOL CSortListCtrl::SetColumnCount(int count)
{
    if (count <= 0)
        return FALSE;
    m_columns.assign(static_cast<std::size_t>(count), COLUMNINFO());
    m_nColumns = 0;
    return TRUE;
}

// Checks against the columns added so far, not the reserved slots, so an unfilled record is not
// handed out. The pointer lasts until SetColumnCount replaces the records.
const COLUMNINFO* CSortListCtrl::GetColumnInfo(int column) const
{
    if (column < 0 || column >= m_nColumns)
        return nullptr;
    return &m_columns[static_cast<std::size_t>(column)];
}

BOOL CSortListCtrl::AddColumn(const COLUMNINFO* info, const RECT* listRect)
{
    if (!info || !listRect || info->widthDenominator == 0 || m_nColumns >= static_cast<int>(m_columns.size()))
        return FALSE;
    // Multiplies before dividing, in 64 bits, so neither rounding nor overflow spoils the share: a
    // width of 400 with 1 over 4 gives 100. A negative share ends up as 0.
    const long long share = static_cast<long long>(listRect->right - listRect->left) * info->widthNumerator /
                            info->widthDenominator;
    const int width = static_cast<int>(std::clamp<long long>(share, 0, 1 << 20));
    const int column = header()->count();
    setColumnCount(column + 1);
    headerItem()->setText(column, info->heading);
    headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(column, width);

    COLUMNINFO& record = m_columns[static_cast<std::size_t>(m_nColumns)];
    record = *info;
    // Read back before a hidden column is shut below, so that ToggleColumn has a width to restore.
    record.currentWidth = columnWidth(column);
    ++m_nColumns;
    if (!info->visible)
        setColumnWidth(column, 0);
    return TRUE;
}

// Goes by the actual width, not by the visible flag, and leaves that flag alone; the callers bring
// it into line themselves.
void CSortListCtrl::ToggleColumn(int column)
{
    if (column < 0 || column >= m_nColumns)
        return;
    COLUMNINFO& record = m_columns[static_cast<std::size_t>(column)];
    const int width = columnWidth(column);
    if (width > 0) {
        record.currentWidth = width;
        setColumnWidth(column, 0);
    } else {
        setColumnWidth(column, record.currentWidth);
    }
}

// Does not touch m_nSortColumn, so callers pass the old column and store the new one afterwards.
// An old column of -1 means there is no arrow to take away. The direction also goes into the
// record, where Resort finds it.
void CSortListCtrl::SetSortArrow(BOOL ascending, int oldColumn, int newColumn)
{
    QTreeWidgetItem* head = headerItem();
    if (oldColumn != -1 && oldColumn != newColumn && oldColumn >= 0 && oldColumn < columnCount())
        head->setData(oldColumn, kSortArrowRole, QVariant());
    if (newColumn < 0 || newColumn >= columnCount())
        return;
    head->setData(newColumn, kSortArrowRole, ascending ? m_bmpAscending : m_bmpDescending);
    if (newColumn < m_nColumns)
        m_columns[static_cast<std::size_t>(newColumn)].ascending = ascending ? 1 : 0;
}

BOOL CSortListCtrl::OnListContextMenu(int, int)
{
    return FALSE;
}

void CSortListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!OnListContextMenu(event->globalPos().x(), event->globalPos().y()))
        QTreeWidget::contextMenuEvent(event);
}

void CSortListCtrl::GetSortState(int& column, int& ascending) const
{
    column = m_nSortColumn;
    ascending = m_bAscending;
}

void CSortListCtrl::OnHeaderItemClick(int column)
{
    // Another column starts ascending and the same column flips. With column 2 sorted ascending, a
    // click on 2 gives descending and a click on 5 gives ascending.
    const int ascending = column != m_nSortColumn ? 1 : (m_bAscending ? 0 : 1);
    SetSortArrow(ascending, m_nSortColumn, column);
    m_nSortColumn = column;
    m_bAscending = ascending;
    const COLUMNINFO* info = GetColumnInfo(column);
    CSortClass(this, column).Sort(ascending, info ? info->sortType : 0);
}

// Repeats the last sort after rows have changed, without moving the arrow or flipping the
// direction.
void CSortListCtrl::Resort()
{
    const COLUMNINFO* info = GetColumnInfo(m_nSortColumn);
    if (m_nSortColumn == -1 || !info)
        return;
    CSortClass(this, m_nSortColumn).Sort(info->ascending == 1, info->sortType);
}

// A range reaching past the last row is refused whole, while a negative start is taken as 0.
// Selecting counts each row in the range, deselecting just those that were selected: for rows 2 to
// 4 with row 3 selected, the results are 3 and 1.
int CSortListCtrl::SelectRange(BOOL select, int first, int last)
{
    const int count = topLevelItemCount();
    if (first >= count || last >= count)
        return 0;
    int changed = 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!select && !item->isSelected())
            continue;
        item->setSelected(select != FALSE);
        ++changed;
    }
    return changed;
}

void CSortListCtrl::ShowColumnMenu(const QPoint& globalPos)
{
    if (m_nColumns == 0)
        return;
    QMenu menu(this);
    for (int i = 0; i < m_nColumns; ++i) {
        COLUMNINFO& record = m_columns[static_cast<std::size_t>(i)];
        // A column dragged shut counts as hidden, one dragged open as shown.
        const int width = columnWidth(i);
        if (record.visible && width == 0)
            record.visible = 0;
        else if (!record.visible && width > 0)
            record.visible = 1;
        QAction* action = menu.addAction(record.heading);
        // The name carries the command id back from the chosen entry: column 2 becomes 33502, and
        // subtracting the first id gives 2 again.
        action->setObjectName(QString::number(kColumnMenuFirst + i));
        action->setCheckable(true);
        action->setChecked(record.visible != 0);
    }
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    const int column = chosen->objectName().toInt() - kColumnMenuFirst;
    if (column < 0 || column >= m_nColumns)
        return;
    // The width flips first and the flag follows; the loop above has already made the two agree.
    ToggleColumn(column);
    COLUMNINFO& record = m_columns[static_cast<std::size_t>(column)];
    record.visible = record.visible ? 0 : 1;
}

BOOL CSortListCtrl::SaveColumnLayout()
{
    if (!m_bSaveColumnLayout || m_strSection.isEmpty() || m_nColumns == 0)
        return FALSE;
    const QHeaderView* head = header();
    if (head->count() < m_nColumns)
        return FALSE;
    for (int i = 0; i < m_nColumns; ++i) {
        const COLUMNINFO& record = m_columns[static_cast<std::size_t>(i)];
        // 0 stands for a column that is not sorted, 1 for ascending and 2 for descending.
        const int state = i != m_nSortColumn ? 0 : m_bAscending ? 1 : 2;
        char bytes[kLayoutBytes];
        // Here i is a position on screen, whereas the two fields after it describe column i
        // itself.
        PutInt32(bytes, head->logicalIndex(i));
        PutInt32(bytes + 4, state);
        PutInt32(bytes + 8, record.visible);
        qx::Profile().WriteProfileBinary(m_strSection, LayoutValueName(i), bytes, sizeof bytes);
    }
    return TRUE;
}

BOOL CSortListCtrl::LoadColumnLayout()
{
    if (!m_bSaveColumnLayout || m_strSection.isEmpty() || m_nColumns == 0 || header()->count() < m_nColumns)
        return FALSE;
    std::vector<int> order(static_cast<std::size_t>(m_nColumns));
    std::vector<bool> taken(order.size(), false);
    for (int i = 0; i < m_nColumns; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int i = 0; i < m_nColumns; ++i) {
        QByteArray value;
        const bool read = qx::Profile().GetProfileBinary(m_strSection, LayoutValueName(i), value) &&
                          value.size() >= kLayoutBytes;
        const qx::ByteReader fields(std::span(reinterpret_cast<const std::uint8_t*>(value.constData()),
                                              static_cast<std::size_t>(value.size())));
        // The fields are read only when all 12 bytes arrived; -1 sends the value to the failure
        // branch.
        const int entry = read ? fields.S32(0) : -1;
        // Only a permutation of the columns is an order the header can take.
        if (!read || entry < 0 || entry >= m_nColumns || taken[static_cast<std::size_t>(entry)]) {
            // Also the path when nothing was saved yet: the current sort column gets its arrow and
            // the order stays as it is. Visibility and sort state taken from earlier values remain
            // in force.
            SetSortArrow(m_bAscending, -1, m_nSortColumn);
            return FALSE;
        }
        taken[static_cast<std::size_t>(entry)] = true;
        COLUMNINFO& record = m_columns[static_cast<std::size_t>(i)];
        const int state = fields.S32(4);
        const int visible = fields.S32(8);
        if ((visible != 0) != (record.visible != 0)) {
            ToggleColumn(i);
            record.visible = visible != 0 ? 1 : 0;
        }
        if (state == 1 || state == 2) {
            // Needs the previous sort column to clear its arrow, so it runs before m_nSortColumn
            // changes.
            SetSortArrow(state == 1, m_nSortColumn, i);
            m_nSortColumn = i;
            m_bAscending = state == 1 ? 1 : 0;
        }
        order[static_cast<std::size_t>(i)] = entry;
    }
    QHeaderView* head = header();
    // Works from the left, so positions already filled are not disturbed. For the order 2, 0, 1,
    // moving column 2 to the front already puts 0 and 1 in place.
    for (int position = 0; position < m_nColumns; ++position)
        head->moveSection(head->visualIndex(order[static_cast<std::size_t>(position)]), position);
    return TRUE;
}

void CSortListCtrl::FillSolidRectangle(qx::CDeviceContext& dc, const RECT& rect, COLORREF color)
{
    // The caller's background colour is put back after the fill.
    const COLORREF old = dc.SetBkColor(color);
    dc.Painter().fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                          QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    dc.SetBkColor(old);
}
