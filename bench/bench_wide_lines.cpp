// Round-capped wide polylines on a plotter-sized page: random walks of short strokes, as drawings
// are made of, at the pen widths of fine to heavy lines at 200 dpi, against the same walks drawn
// one pixel wide (widths_vs_thin is the cost of the widths).
#include "platform/DeviceContext.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 8800, kHeight = 6800;

struct Walk {
    std::vector<POINT> points;
    int width = 1;
};

std::vector<Walk> Walks()
{
    std::mt19937 rng(20);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Walk> walks(200000);
    int x = kWidth / 2, y = kHeight / 2;
    for (Walk& walk : walks) {
        walk.width = uniform(2, 7);
        // Mostly strokes about 30 pixels long, some as short as a lettering's; each walk goes on
        // from where the last one ended, as a plotter's pen does.
        const int reach = uniform(0, 3) == 0 ? 8 : 60;
        const int count = uniform(4, 40);
        for (int i = 0; i < count; ++i) {
            x = std::clamp(x + uniform(-reach, reach), 0, kWidth - 1);
            y = std::clamp(y + uniform(-reach, reach), 0, kHeight - 1);
            walk.points.push_back({x, y});
        }
    }
    return walks;
}

double Draw(QImage& page, const std::vector<Walk>& walks, bool widths)
{
    const auto start = std::chrono::steady_clock::now();
    qx::CDeviceContext dc(page);
    for (const Walk& walk : walks) {
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, widths ? walk.width : 1, RGB(walk.width * 30, 0, 0)));
        dc.Polyline(walk.points.data(), int(walk.points.size()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WidePolylines(benchmark::State& state)
{
    const std::vector<Walk> walks = Walks();
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    std::vector<double> wide, thin;
    for (auto _ : state) {
        wide.push_back(Draw(page, walks, true));
        thin.push_back(Draw(page, walks, false));
    }
    std::sort(wide.begin(), wide.end());
    std::sort(thin.begin(), thin.end());
    state.counters["widths_s"] = wide[wide.size() / 2];
    state.counters["thin_s"] = thin[thin.size() / 2];
    state.counters["widths_vs_thin"] = wide[wide.size() / 2] / thin[thin.size() / 2];
}
BENCHMARK(WidePolylines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
