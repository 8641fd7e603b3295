// A header click on a sortable list of 100,000 rows, once per sort type, beside the list
// widget's own sort of the same rows by the same column. Each iteration sorts the other way
// round from the last, so every one has the whole order to turn.
#include "util/controls/SortListCtrl.h"

#include "BenchMain.h"

#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kRows = 100000;
// Column i sorts by type i + 1: integers, text, dates, integers, reals.
constexpr int kTypes = 5;

QStringList RowTexts(std::mt19937& random)
{
    std::uniform_int_distribution<int> number(-2000000, 2000000);
    std::uniform_int_distribution<int> day(0, 3650);
    std::uniform_int_distribution<int> letter('a', 'z');
    QString word;
    for (int i = 0; i < 8; ++i)
        word += QChar(letter(random));
    const QDate date = QDate(2015, 1, 1).addDays(day(random));
    return {QString::number(number(random)), word, date.toString(Qt::ISODate),
            QString::number(number(random)), QString::number(number(random) / 1000.0, 'f', 3)};
}

std::unique_ptr<CSortListCtrl> MakeList()
{
    auto list = std::make_unique<CSortListCtrl>();
    list->resize(800, 600);
    list->SetColumnCount(kTypes);
    const RECT rect{0, 0, 800, 600};
    for (int i = 0; i < kTypes; ++i) {
        COLUMNINFO column;
        column.heading = QStringLiteral("Type %1").arg(i + 1);
        column.widthNumerator = 1;
        column.widthDenominator = kTypes;
        column.sortType = i + 1;
        list->AddColumn(&column, &rect);
    }
    std::mt19937 random(7);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append(new QTreeWidgetItem(RowTexts(random)));
    list->addTopLevelItems(rows);
    return list;
}

CSortListCtrl& List()
{
    static std::unique_ptr<CSortListCtrl> list = MakeList();
    return *list;
}

void BM_HeaderClick(benchmark::State& state)
{
    CSortListCtrl& list = List();
    const int column = static_cast<int>(state.range(0)) - 1;
    for (auto _ : state)
        list.OnHeaderItemClick(column);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HeaderClick)->DenseRange(1, kTypes)->Unit(benchmark::kMillisecond);

void BM_QTreeWidgetSortItems(benchmark::State& state)
{
    CSortListCtrl& list = List();
    const int column = static_cast<int>(state.range(0)) - 1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        list.sortItems(column, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QTreeWidgetSortItems)->DenseRange(1, kTypes)->Unit(benchmark::kMillisecond);

} // namespace

QX_WIDGET_BENCHMARK_MAIN()
