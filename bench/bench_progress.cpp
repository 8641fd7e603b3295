// What the progress display costs a load: the million-vector plot opened with the main window's
// status bar and Escape polling, and with the headless progress of unattended runs.
#include "docview/QuorvexDoc.h"
#include "frame/MainFrame.h"

#include "MillionVectorPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString g_plot;

// Milliseconds to open and close the plot as a document.
double TimeLoad(benchmark::State& state)
{
    QElapsedTimer clock;
    clock.start();
    CQuorvexDoc document;
    if (!document.OnOpenDocument(g_plot))
        state.SkipWithError("the plot did not open");
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void LoadWithProgressDisplayAndHeadless(benchmark::State& state)
{
    CMainFrame frame(nullptr);
    frame.resize(1024, 768);
    frame.show();
    QApplication::processEvents();
    double shown = 0, headless = 0;
    for (auto _ : state) {
        shown += TimeLoad(state);
        qx::docview::SetFrameServices(nullptr);
        qx::SetProgressSink(nullptr);
        headless += TimeLoad(state);
        qx::docview::SetFrameServices(&frame);
        qx::SetProgressSink(&frame);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["display_ms"] = shown / n;
    state.counters["headless_ms"] = headless / n;
    state.counters["ratio"] = headless > 0 ? shown / headless : 0.0;
}
BENCHMARK(LoadWithProgressDisplayAndHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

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
