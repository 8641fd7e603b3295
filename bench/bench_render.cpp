// Page rendering speed: a page of a million vectors and a large 1-bit scan, drawn to fit a
// 1920 x 1080 window and at one scan pixel per screen pixel. The goal for the vector page is a
// fit-to-window repaint under 100 ms on one core. RealisticPlotFit draws the 100 MB realistic plot
// whose first paint bench_startup times (its runs of short lines, labels, areas, circles and
// arcs) fitted to the same window: the drawing half of that first paint, on as many threads as
// the cores it may use (run it pinned, e.g. taskset -c 0,1).
#include "app/Settings.h"
#include "BenchMain.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "RandomLinePage.h"
#include "platform/DeviceContext.h"
#include "readers/FileLoad.h"
#include "support/RealisticPlot.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace qx;
using namespace qx::model;

namespace {

constexpr int kWindowW = 1920;
constexpr int kWindowH = 1080;
// The scan: 14,400 x 19,200 pixels at 400 dpi; the vector page has the same size.
constexpr int kScanW = 14400;
constexpr int kScanH = 19200;
constexpr int kPageW = kScanW * 1016 / 400;
constexpr int kPageH = kScanH * 1016 / 400;

CZuvezed& VectorPage()
{
    static std::unique_ptr<CZuvezed> model = MakeRandomLinePage({kPageW, kPageH, 1000000, 400, 5000, 7});
    return *model;
}

std::unique_ptr<CZuvezed> MakeScanPage(bool compressed)
{
    auto m = std::make_unique<CZuvezed>();
    PackedDib dib = PackedDib::Create(kScanW, kScanH, 1);
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    // White paper with a grid of one-pixel lines every 100 pixels and some text-like noise.
    std::mt19937 rng(3);
    for (int r = 0; r < kScanH; ++r) {
        BYTE* row = dib.ScanLine(r);
        std::fill(row, row + dib.Stride(), r % 100 == 0 ? 0x00 : 0xFF);
        for (int c = 0; c < kScanW; c += 100)
            row[c >> 3] &= static_cast<BYTE>(~(0x80 >> (c & 7)));
        if (r % 7 == 0)
            for (int k = 0; k < 20; ++k)
                row[rng() % (kScanW / 8)] = static_cast<BYTE>(rng());
    }
    if (compressed)
        m->CompressedBitmap(0, 0, kPageW, kPageH, std::move(dib), 0, 0);
    else
        m->Bitmap(0, 0, kPageW, kPageH, std::move(dib), static_cast<int>(SRCCOPY), 0);
    m->EndDocument();
    return m;
}

CZuvezed& ScanPage(bool compressed)
{
    static std::unique_ptr<CZuvezed> plain, packed;
    auto& slot = compressed ? packed : plain;
    if (!slot)
        slot = MakeScanPage(compressed);
    return *slot;
}

RENDEROPTIONS Fit()
{
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    o.scale = std::min(static_cast<double>(kWindowW) / kPageW, static_cast<double>(kWindowH) / kPageH);
    o.showFills = 1;
    o.background = 0xFFFFFF;
    o.monoColour = 0xFFFFFFFFu;
    return o;
}

RENDEROPTIONS OneToOne()
{
    RENDEROPTIONS o = Fit();
    o.scale = 400.0 / 1016;
    // The middle of the page in the window.
    o.offsetX = -(kScanW - kWindowW) / 2;
    o.offsetY = -(kScanH - kWindowH) / 2;
    return o;
}

void Run(benchmark::State& state, CZuvezed& model, const RENDEROPTIONS& options)
{
    QImage image(kWindowW, kWindowH, QImage::Format_RGB32);
    const RECT clip{0, 0, kWindowW - 1, kWindowH - 1};
    RENDEROPTIONS o = options;
    o.clipRect = &clip;
    for (auto _ : state) {
        image.fill(Qt::white);
        CDeviceContext dc(image);
        benchmark::DoNotOptimize(RenderPage(model, dc, o));
    }
}

void BM_VectorsFit(benchmark::State& state)
{
    Run(state, VectorPage(), Fit());
}
void BM_VectorsOneToOne(benchmark::State& state)
{
    Run(state, VectorPage(), OneToOne());
}
void BM_ScanFit(benchmark::State& state)
{
    Run(state, ScanPage(false), Fit());
}
void BM_ScanOneToOne(benchmark::State& state)
{
    Run(state, ScanPage(false), OneToOne());
}
void BM_CompressedScanFit(benchmark::State& state)
{
    Run(state, ScanPage(true), Fit());
}

// The plot bench_startup opens, loaded once.
CZuvezed* RealisticPlot()
{
    static std::unique_ptr<CZuvezed> model;
    if (model)
        return model.get();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot100.plt"));
    const std::string text = qx::test::MakeRealisticPlot(100u << 20, 20, true);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return nullptr;
    out.close();
    auto loaded = std::make_unique<CZuvezed>();
    if (FAILED(LoadDrawingFile(path, 0, loaded.get(), 0)))
        return nullptr;
    model = std::move(loaded);
    return model.get();
}

// The realistic plot at `zoom` times its fit to the window; zoomed out, it lies in the middle of
// the window, its rows a band of the picture's, and the bands the picture is drawn in must share
// the work of those rows.
void RunRealisticPlot(benchmark::State& state, double zoom)
{
    CZuvezed* model = RealisticPlot();
    if (!model) {
        state.SkipWithError("the plot could not be written or loaded");
        return;
    }
    const PAGEINFO& page = model->GetPage(0);
    RENDEROPTIONS o = Fit();
    o.scale =
        std::min(static_cast<double>(kWindowW) / page.maxX, static_cast<double>(kWindowH) / page.maxY) * zoom;
    if (zoom < 1) {
        o.offsetX = static_cast<int>((kWindowW - page.maxX * o.scale) / 2);
        o.offsetY = static_cast<int>((kWindowH - page.maxY * o.scale) / 2);
    }
    Run(state, *model, o);
}

void BM_RealisticPlotFit(benchmark::State& state)
{
    RunRealisticPlot(state, 1);
}
void BM_RealisticPlotZoomedOut(benchmark::State& state)
{
    RunRealisticPlot(state, 0.5);
}

BENCHMARK(BM_VectorsFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorsOneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedScanFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealisticPlotFit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RealisticPlotZoomedOut)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

QX_GUI_BENCHMARK_MAIN()
