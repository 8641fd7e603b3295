// The identify and snap queries on the renderer benchmark's page of a million vectors, at a busy
// spot and where nothing is drawn, next to one fit-to-window render of the same page: each query
// should take less time than that render, since the view asks them on every mouse move.
#include "BenchMain.h"
#include "app/Settings.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "RandomLinePage.h"
#include "platform/DeviceContext.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace qx;
using namespace qx::model;

namespace {

constexpr int kWindowW = 1920;
constexpr int kWindowH = 1080;
constexpr int kPageW = 14400 * 1016 / 400;
constexpr int kPageH = 19200 * 1016 / 400;

CZuvezed& VectorPage()
{
    static std::unique_ptr<CZuvezed> model = MakeRandomLinePage({kPageW, kPageH, 1000000, 400, 5000, 7});
    return *model;
}

// A spot among the lines: the start of one of them. The empty spot lies beside the page.
POINT BusySpot()
{
    RecordWalker w = VectorPage().WalkPage(0);
    for (int i = 0; i < 500000 && w.Next();)
        if (w.Opcode() == REC_LINE)
            ++i;
    return {w.Record()[2], w.Record()[3]};
}
constexpr POINT kEmptySpot{-20000, -20000};

void BM_RenderFit(benchmark::State& state)
{
    QImage image(kWindowW, kWindowH, QImage::Format_RGB32);
    const RECT clip{0, 0, kWindowW - 1, kWindowH - 1};
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    o.scale = std::min(static_cast<double>(kWindowW) / kPageW, static_cast<double>(kWindowH) / kPageH);
    o.background = 0xFFFFFF;
    o.clipRect = &clip;
    for (auto _ : state) {
        image.fill(Qt::white);
        CDeviceContext dc(image);
        benchmark::DoNotOptimize(RenderPage(VectorPage(), dc, o));
    }
}

void BM_HitTest(benchmark::State& state, bool busy)
{
    const POINT p = busy ? BusySpot() : kEmptySpot;
    for (auto _ : state) {
        int kind = 0;
        benchmark::DoNotOptimize(VectorPage().HitTest({}, kind, p.x, p.y, 0, 0));
    }
}

void BM_Snap(benchmark::State& state, bool busy)
{
    const POINT p = busy ? BusySpot() : kEmptySpot;
    for (auto _ : state) {
        int x = 0, y = 0, kind = 0;
        benchmark::DoNotOptimize(VectorPage().Snap(7, p.x, p.y, 0, 20, x, y, kind));
    }
}

BENCHMARK(BM_RenderFit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HitTest, busy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HitTest, empty, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap, busy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snap, empty, false)->Unit(benchmark::kMillisecond);

} // namespace

QX_GUI_BENCHMARK_MAIN()
