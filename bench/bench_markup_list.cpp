// The markup element list refilled for a markup of 5,000 elements with every column shown (every
// markup change refills the whole list), beside filling a bare table widget with the same 5,000
// rows of ready-made strings in the same run: the difference is what building the texts and the
// list's own bookkeeping cost.
#include "app/Settings.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementText.h"
#include "markup/ui/MarkupListBar.h"

#include "BenchMain.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kElements = 5000;
// Every column of the list.
constexpr int kAllColumns = 0xFF;

struct World {
    CAnnotate markup;
    CQuorvexView view;
    CMarkupListBar bar;
    World()
    {
        theSettings.MarkupListColumns = kAllColumns;
        theSettings.MarkupListExclude = 0;
        const LOGFONTW font{};
        for (int i = 0; i < kElements; ++i) {
            auto text = std::make_unique<CAnnotateElementText>(
                100.0 * i, 1000, -400, 0, &font,
                reinterpret_cast<const char16_t*>(QStringLiteral("Door %1").arg(i).utf16()));
            markup.AddElement(std::move(text), FALSE, FALSE);
        }
        bar.RebuildList(&view, &markup);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_MarkupListFill(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.bar.FillList(&w.view, &w.markup));
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_MarkupListFill)->Unit(benchmark::kMillisecond);

void BM_TableWidgetFill(benchmark::State& state)
{
    // The same rows as ready-made strings, filled the plain way.
    World& w = TheWorld();
    QTableWidget* source = w.bar.GetListCtrl();
    const int columns = source->columnCount();
    std::vector<QString> cells;
    cells.reserve(std::size_t(source->rowCount() * columns));
    for (int row = 0; row < source->rowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            cells.push_back(source->item(row, column) ? source->item(row, column)->text() : QString());
    QTableWidget table(0, columns);
    for (auto _ : state) {
        table.setRowCount(0);
        table.setRowCount(source->rowCount());
        std::size_t i = 0;
        for (int row = 0; row < source->rowCount(); ++row)
            for (int column = 0; column < columns; ++column)
                table.setItem(row, column, new QTableWidgetItem(cells[i++]));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_TableWidgetFill)->Unit(benchmark::kMillisecond);

} // namespace

QX_WIDGET_BENCHMARK_MAIN();
