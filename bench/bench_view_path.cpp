// Path highlighting on the page of a million vectors with a chain of 1,000 touching lines drawn
// over it: one trace along the chain beside one hit test at a busy spot of the same page. The
// trace asks at most two hit tests per segment it follows, so it should cost no more than two
// hit tests per followed segment (the "segments" counter).
#include "docview/PathTrace.h"
#include "docview/QuorvexDoc.h"
#include "model/Zuvezed.h"

#include "MillionVectorPlot.h"

#include "BenchMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kChainSegments = 1000;
// A staircase of 20-unit steps from here, over the busy page.
constexpr int kChainX = 10000;
constexpr int kChainY = 10000;
constexpr int kStep = 20;
constexpr int kTolerance = 40;

POINT ChainPoint(int i)
{
    return {kChainX + (i + 1) / 2 * kStep, kChainY + i / 2 * kStep};
}

CQuorvexDoc* Document()
{
    static QTemporaryDir dir;
    static std::unique_ptr<CQuorvexDoc> doc = [] {
        const QString path = dir.filePath(QStringLiteral("chain.plt"));
        if (!WriteMillionVectorPlot(path))
            return std::unique_ptr<CQuorvexDoc>();
        QFile file(path);
        if (!file.open(QIODevice::Append))
            return std::unique_ptr<CQuorvexDoc>();
        QByteArray chain = "SP1;";
        for (int i = 0; i < kChainSegments; ++i) {
            const POINT a = ChainPoint(i), b = ChainPoint(i + 1);
            chain += "PU" + QByteArray::number(a.x) + "," + QByteArray::number(a.y) + ";PD" +
                     QByteArray::number(b.x) + "," + QByteArray::number(b.y) + ";";
        }
        file.write(chain + "PU;SP0;");
        file.close();
        auto opened = std::make_unique<CQuorvexDoc>();
        if (!opened->OnOpenDocument(path))
            return std::unique_ptr<CQuorvexDoc>();
        return opened;
    }();
    return doc.get();
}

// The chain's middle segment: the record under its midpoint.
int MiddleRecord(POINT& q0, POINT& q1)
{
    q0 = ChainPoint(kChainSegments / 2);
    q1 = ChainPoint(kChainSegments / 2 + 1);
    int kind = 0;
    return Document()->HitTest(-1, kind, (q0.x + q1.x) / 2, (q0.y + q1.y) / 2, 0);
}

void BM_TracePath(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    POINT q0{}, q1{};
    const int record = MiddleRecord(q0, q1);
    std::vector<POINT> points;
    int kind = 0, pen = 0, type = 0, width = 0, low = 0;
    if (record <= 0 || !Document()->GetRecordGeometry(record, kind, points, pen, type, width, low)) {
        state.SkipWithError("no chain segment under the point");
        return;
    }
    std::size_t followed = 0;
    for (auto _ : state) {
        const std::vector<POINT> path =
            qx::docview::TracePath(*Document(), record, points[0], points[1], kTolerance);
        followed = path.size() - 1;
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["segments"] = static_cast<double>(followed);
}

// The start of the random page's 500,000th vector, drawn the way the plot file draws them.
POINT BusySpot()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kMillionPlotW - 1), y(0, kMillionPlotH - 1), d(-400, 400),
        pen(1, 8);
    POINT p{};
    for (int i = 0; i <= 500000; ++i) {
        if (i % 5000 == 0)
            pen(rng);
        p = {x(rng), y(rng)};
        d(rng);
        d(rng);
    }
    return p;
}

void BM_HitTestBusy(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    const POINT p = BusySpot();
    for (auto _ : state) {
        int kind = 0;
        benchmark::DoNotOptimize(Document()->HitTest(-1, kind, p.x, p.y, kTolerance));
    }
}

BENCHMARK(BM_TracePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestBusy)->Unit(benchmark::kMillisecond);

} // namespace

QX_WIDGET_BENCHMARK_MAIN()
