// Start-up to the first painted document window, a second start handing its file to the running
// instance, and the first paint of a 100 MB plot against 'quorvex -analyze' of the same file
// (BigPlotFirstPaint, goal: at most 1.5; run it under a virtual screen with QT_QPA_PLATFORM=xcb
// to time the window system's side too, and pinned, e.g. taskset -c 0,1).
#include "PrivateProfile.h"
#include "app/Settings.h"
#include "shell/InstanceChecker.h"
#include "shell/QuorvexApp.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"
#include "platform/ProfileStore.h"
#include "support/RealisticPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

QString g_plot;
QTemporaryDir* g_home = nullptr;

void StartToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        CQuorvexApp app;
        if (!app.InitInstance({g_plot})) {
            state.SkipWithError("the drawing did not open");
            break;
        }
        // Painting the frame paints the document window in it.
        benchmark::DoNotOptimize(app.GetMainFrame()->grab());
        state.PauseTiming();
        app.ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond);

void SecondStartHandOver(benchmark::State& state)
{
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("SI"), 1);
    qx::Profile().Flush();
    CQuorvexApp first;
    if (!first.InitInstance({})) {
        state.SkipWithError("no first instance");
        return;
    }
    for (auto _ : state) {
        QProcess second;
        second.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {g_plot});
        second.waitForStarted();
        while (second.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        for (CChildFrame* child : first.GetMainFrame()->GetDocumentWindows())
            delete child;
        state.ResumeTiming();
    }
    first.ExitInstance();
}
BENCHMARK(SecondStartHandOver)->Unit(benchmark::kMillisecond)->Iterations(10);

double MedianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

// From the start of the program's own application object to the first painted window, opening a
// 100 MB realistic plot; the same file's '-analyze' run as a user runs it is the yardstick, timed
// in the same iteration.
void BigPlotFirstPaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString plot = g_home->path() + QStringLiteral("/plot100.plt");
    if (!QFile::exists(plot)) {
        const std::string text = qx::test::MakeRealisticPlot(100u << 20, 20, true);
        QFile out(plot);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            state.SkipWithError("the plot could not be written");
            return;
        }
    }
    std::vector<double> paints, analyses;
    for (auto _ : state) {
        auto t = Clock::now();
        QProcess analyze;
        analyze.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {QStringLiteral("-analyze"), plot});
        if (!analyze.waitForFinished(-1) || analyze.exitCode() != 0) {
            state.SkipWithError("-analyze failed");
            return;
        }
        analyses.push_back(std::chrono::duration<double>(Clock::now() - t).count());
        t = Clock::now();
        {
            CQuorvexApp app;
            if (!app.InitInstance({plot})) {
                state.SkipWithError("the drawing did not open");
                return;
            }
            benchmark::DoNotOptimize(app.GetMainFrame()->grab());
            paints.push_back(std::chrono::duration<double>(Clock::now() - t).count());
            app.ExitInstance();
        }
    }
    const double paint = MedianOf(paints), analysis = MedianOf(analyses);
    state.counters["first_paint_s"] = paint;
    state.counters["analyze_s"] = analysis;
    state.counters["paint_vs_analyze"] = analysis > 0 ? paint / analysis : 0.0;
}
BENCHMARK(BigPlotFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    g_home = &home;
    qx::bench::UsePrivateProfile(home);
    QApplication qt(argc, argv);
    g_plot = home.path() + QStringLiteral("/plan.plt");
    QFile plot(g_plot);
    if (!plot.open(QIODevice::WriteOnly))
        return 2;
    QByteArray body = "IN;SP1;";
    for (int i = 0; i < 20000; ++i)
        body +=
            "PU" + QByteArray::number(i % 997 * 10) + ",0;PD" + QByteArray::number(i % 991 * 10) + ",8000;";
    plot.write(body + "PU;SP0;");
    plot.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
