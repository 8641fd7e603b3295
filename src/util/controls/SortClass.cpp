#include "util/controls/SortClass.h"

#include "util/controls/DataExchange.h"

#include <QDateTime>
#include <QItemSelection>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// What a text stands for under a sort type, worked out once per row.
struct SortKey {
    long long integer = 0;
    double real = 0.0;
    bool valid = true;
};

// The list's own date and time texts are the locale's short forms; texts from elsewhere may be
// ISO 8601. The locale's formats are looked up once per sort.
class DateParser {
public:
    DateParser() : m_locale(QLocale::system())
    {
        const QString date = m_locale.dateFormat(QLocale::ShortFormat);
        const QString time = m_locale.timeFormat(QLocale::ShortFormat);
        m_dateTimeFormats = {date + QStringLiteral("  ") + time, date + u' ' + time,
                             m_locale.dateTimeFormat(QLocale::ShortFormat)};
        m_dateFormat = date;
    }

    bool Parse(const QString& text, QDateTime& when) const
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return false;
        // An ISO text is told apart cheaply, and no short form starts with a four-digit year and
        // a dash the way it does.
        if (trimmed.size() >= 10 && trimmed[4] == u'-') {
            when = QDateTime::fromString(trimmed, Qt::ISODate);
            if (when.isValid())
                return true;
            if (const QDate day = QDate::fromString(trimmed, Qt::ISODate); day.isValid()) {
                when = day.startOfDay();
                return true;
            }
        }
        for (const QString& format : m_dateTimeFormats) {
            when = m_locale.toDateTime(trimmed, format);
            if (when.isValid())
                return true;
        }
        if (const QDate day = m_locale.toDate(trimmed, m_dateFormat); day.isValid()) {
            when = day.startOfDay();
            return true;
        }
        return false;
    }

private:
    QLocale m_locale;
    QStringList m_dateTimeFormats;
    QString m_dateFormat;
};

SortKey MakeKey(const QString& text, int sortType, const DateParser& dates)
{
    SortKey key;
    switch (sortType) {
    case 1:
    case 4:
        key.integer = qx::util::ReadDecimalSaturated(text);
        break;
    case 3: {
        QDateTime when;
        key.valid = dates.Parse(text, when);
        if (key.valid)
            key.integer = when.toMSecsSinceEpoch();
        break;
    }
    case 5:
        key.real = qx::util::ReadRealNumber(text);
        break;
    default:
        break;
    }
    return key;
}

template <class T> int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Equal values compare equal (and the sort is stable), so no comparison can claim both rows go
// first: a sort given such an answer may run past the ends of what it sorts.
int CompareKeys(const QString& a, const SortKey& ka, const QString& b, const SortKey& kb, int sortType)
{
    switch (sortType) {
    case 1:
        // Saturated 32-bit values, subtracted in 64 bits so the difference cannot overflow.
        return Order(ka.integer - kb.integer, 0LL);
    case 2:
        return Order(QString::compare(a, b, Qt::CaseInsensitive), 0);
    case 3:
        // A date that does not parse is equal to anything.
        if (!ka.valid || !kb.valid)
            return 0;
        return Order(ka.integer, kb.integer);
    case 4:
        return Order(ka.integer, kb.integer);
    case 5:
        return Order(ka.real, kb.real);
    default:
        return 0;
    }
}

} // namespace

CSortClass::CSortClass(CSortListCtrl* list, int column) : m_pList(list)
{
    const int count = list->topLevelItemCount();
    m_items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        m_items.push_back({item, item->text(column)});
    }
}

CSortClass::~CSortClass() = default;

int CSortClass::CompareItems(const CSortItem& first, const CSortItem& second, int sortParam)
{
    const int sign = sortParam < 0 ? -1 : 1;
    const int sortType = sortParam * sign;
    const DateParser dates;
    return sign * CompareKeys(first.text, MakeKey(first.text, sortType, dates), second.text,
                              MakeKey(second.text, sortType, dates), sortType);
}

void CSortClass::Sort(BOOL ascending, int sortType)
{
    const int sign = ascending ? 1 : -1;
    const std::size_t n = m_items.size();
    std::vector<SortKey> keys;
    keys.reserve(n);
    const DateParser dates;
    for (const CSortItem& item : m_items)
        keys.push_back(MakeKey(item.text, sortType, dates));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sign * CompareKeys(m_items[a].text, keys[a], m_items[b].text, keys[b], sortType) < 0;
    });
    bool moved = false;
    for (std::size_t i = 0; i < n && !moved; ++i)
        moved = order[i] != i;
    if (!moved)
        return;

    // Taking the rows out loses their selection and the current row; both are put back.
    const QList<QTreeWidgetItem*> selectedList = m_pList->selectedItems();
    const QSet<QTreeWidgetItem*> selected(selectedList.begin(), selectedList.end());
    QTreeWidgetItem* current = m_pList->currentItem();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(n));
    for (std::size_t i : order)
        rows.append(m_items[i].item);
    const bool updates = m_pList->updatesEnabled();
    m_pList->setUpdatesEnabled(false);
    m_pList->invisibleRootItem()->takeChildren();
    m_pList->addTopLevelItems(rows);
    if (current)
        m_pList->selectionModel()->setCurrentIndex(m_pList->indexFromItem(current),
                                                   QItemSelectionModel::NoUpdate);
    if (!selected.isEmpty()) {
        QItemSelection selection;
        int start = -1;
        for (int row = 0; row <= rows.size(); ++row) {
            const bool on = row < rows.size() && selected.contains(rows[row]);
            if (on && start < 0)
                start = row;
            if (!on && start >= 0) {
                selection.select(m_pList->indexFromItem(rows[start]),
                                 m_pList->indexFromItem(rows[row - 1], m_pList->columnCount() - 1));
                start = -1;
            }
        }
        m_pList->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    m_pList->setUpdatesEnabled(updates);
}
