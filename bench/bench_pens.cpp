// Drawing a busy page through a pen table: a million short lines spread over all 256 pens, drawn
// plain, with every pen overridden, and with half the pens hidden. Overriding should cost nothing
// measurable; hiding half the pens should make the page faster.
#include "BenchMain.h"
#include "app/Settings.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>

using namespace qx;
using namespace qx::model;

namespace {

// Together with the page size below these fix the scale used in Run.
constexpr int kWindowW = 1920;
constexpr int kWindowH = 1080;
constexpr int kPageW = 36576;
constexpr int kPageH = 24384;

CZuvezed& Page()
{
    // The page is built once, on the first call, and shared by the three benchmarks. The fixed
    // seed gives them the same drawing, so their times can be compared.
    static std::unique_ptr<CZuvezed> model = [] {
        auto m = std::make_unique<CZuvezed>();
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> x(0, kPageW), y(0, kPageH), d(-400, 400), pen(0, 255);
        // Two zero-length lines at opposite corners make the drawing span the full page wherever
        // the random lines fall.
        m->Line(0, 0, 0, 0);
        m->Line(kPageW, kPageH, kPageW, kPageH);
        for (int i = 0; i < 1000000; ++i) {
            // The pen changes every 1000 lines, which gives 1000 runs with pens drawn at random
            // from 0 to 255.
            if (i % 1000 == 0)
                m->SelectPen(pen(rng));
            const int x1 = x(rng), y1 = y(rng);
            // Clamping keeps the far end on the page: from x1 = 100 an offset of -400 ends at 0,
            // not at -300.
            m->Line(x1, y1, std::clamp(x1 + d(rng), 0, kPageW), std::clamp(y1 + d(rng), 0, kPageH));
        }
        m->EndDocument();
        return m;
    }();
    return *model;
}

std::array<PENTABLEENTRY, kPenTableEntries> Overrides()
{
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    // Each pen gets its own mix of values: entry 6 becomes {6, 1, 0.0056, 0x060C12}.
    for (int i = 0; i < kPenTableEntries; ++i)
        table[i] = PENTABLEENTRY{i, i % 5, 0.005 + 0.0001 * (i % 7), static_cast<COLORREF>(i * 0x010203)};
    return table;
}

void Run(benchmark::State& state, const PENTABLEENTRY* table, const std::int32_t* visible)
{
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    // The smaller ratio makes the whole page fit: 1920 / 36576 is 0.0525 and 1080 / 24384 is
    // 0.0443, so height decides and the page is about 1620 pixels wide.
    o.scale = std::min(static_cast<double>(kWindowW) / kPageW, static_cast<double>(kWindowH) / kPageH);
    o.background = 0xFFFFFF;
    o.monoColour = 0xFFFFFFFFu;
    o.penTable = table;
    o.penVisible = visible;
    QImage image(kWindowW, kWindowH, QImage::Format_RGB32);
    // The right and bottom edges are the last pixels, 1919 and 1079. The options keep only a
    // pointer to this rectangle, so it must outlive the loop.
    const RECT clip{0, 0, kWindowW - 1, kWindowH - 1};
    o.clipRect = &clip;
    // Fetched before the loop, so that building a million lines is not timed.
    CZuvezed& page = Page();
    for (auto _ : state) {
        image.fill(Qt::white);
        CDeviceContext dc(image);
        benchmark::DoNotOptimize(RenderPage(page, dc, o));
    }
}

void BM_Plain(benchmark::State& state)
{
    Run(state, nullptr, nullptr);
}

void BM_AllPensOverridden(benchmark::State& state)
{
    static const auto table = Overrides();
    Run(state, table.data(), nullptr);
}

void BM_HalfThePensHidden(benchmark::State& state)
{
    static const auto table = Overrides();
    std::array<std::int32_t, kPenTableEntries> visible{};
    // Odd pens get 1 and are shown, even pens get 0, which hides 128 of 256. The override table
    // stays in use, so BM_AllPensOverridden is the run to compare with.
    for (int i = 0; i < kPenTableEntries; ++i)
        visible[i] = i % 2;
    Run(state, table.data(), visible.data());
}

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPensOverridden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfThePensHidden)->Unit(benchmark::kMillisecond);

} // namespace

QX_GUI_BENCHMARK_MAIN()
