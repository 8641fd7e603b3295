// Start-up to the first painted document window, and a second start handing its file to the
// running instance.
#include "PrivateProfile.h"
#include "app/Settings.h"
#include "shell/InstanceChecker.h"
#include "shell/QuorvexApp.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"
#include "platform/ProfileStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
