// What the progress display costs a load: the million-vector plot opened with the main window's
// status bar and Escape polling, and with the headless progress of unattended runs.
#include "docview/QuorvexDoc.h"
#include "frame/MainFrame.h"

#include "MillionVectorPlot.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

QString g_plot;

double CpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor milliseconds to open and close the plot as a document: on a shared machine the wall
// clock says more about the neighbours than about the two progress displays.
double TimeLoad(benchmark::State& state)
{
    const double start = CpuMilliseconds();
    {
        CQuorvexDoc document;
        if (!document.OnOpenDocument(g_plot))
            state.SkipWithError("the plot did not open");
    }
    return CpuMilliseconds() - start;
}

void LoadWithProgressDisplayAndHeadless(benchmark::State& state)
{
    CMainFrame frame(nullptr);
    frame.resize(1024, 768);
    frame.show();
    QApplication::processEvents();
    double shown = 0, headless = 0;
    // Each load runs first in every other round, so neither pays alone for what the one before
    // left behind (freed memory, caches).
    bool displayFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool display = (turn == 0) == displayFirst;
            qx::docview::SetFrameServices(display ? &frame : nullptr);
            qx::SetProgressSink(display ? &frame : nullptr);
            (display ? shown : headless) += TimeLoad(state);
        }
        displayFirst = !displayFirst;
    }
    qx::docview::SetFrameServices(&frame);
    qx::SetProgressSink(&frame);
    const double n = static_cast<double>(state.iterations());
    state.counters["display_cpu_ms"] = shown / n;
    state.counters["headless_cpu_ms"] = headless / n;
    state.counters["ratio"] = headless > 0 ? shown / headless : 0.0;
}
BENCHMARK(LoadWithProgressDisplayAndHeadless)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUORVEX_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    g_plot = home.path() + QStringLiteral("/million.plt");
    if (!WriteMillionVectorPlot(g_plot))
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
