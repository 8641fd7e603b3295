// 'quorvex -c SVG "in/*" out' of 200 small plots, timed in one run on one core (the first this
// program may use) and on every core it may use (goal: at least 5 times faster on 8 cores). Run
// it pinned to the cores to compare, e.g. taskset -c 0-7; each figure is the median of its runs.
#include "support/FirstCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 200;
QString g_home;

double Median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A one-page plot of a few hundred vectors, different for each n.
QByteArray SmallPlot(int n)
{
    QByteArray plot = "IN;SP" + QByteArray::number(1 + n % 8) + ";";
    for (int i = 0; i < 300; ++i) {
        const int x = (i * 7919 + n * 131) % 10000;
        const int y = (i * 104729 + n * 17) % 7000;
        plot += "PU" + QByteArray::number(x) + "," + QByteArray::number(y) + ";PD" +
                QByteArray::number(x + 400) + "," + QByteArray::number(y + 250) + ";";
    }
    return plot + "PU;PA200,200;LBsheet " + QByteArray::number(n) + "\x03;SP0;";
}

bool WriteInputs()
{
    QDir(g_home).mkpath(QStringLiteral("in"));
    QDir(g_home).mkpath(QStringLiteral("config"));
    for (int i = 0; i < kFiles; ++i) {
        QFile f(g_home + QStringLiteral("/in/p%1.plt").arg(i, 3, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(SmallPlot(i)) <= 0)
            return false;
    }
    return true;
}

// Wall seconds of the whole pattern conversion; negative when it failed.
double Run(bool oneCore)
{
    const QString out = g_home + QStringLiteral("/out");
    QDir(out).removeRecursively();
    QDir(g_home).mkpath(QStringLiteral("out"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(g_home);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (oneCore)
        process.setChildProcessModifier(qx::test::KeepToFirstAllowedCore);
    const auto t = Clock::now();
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {QStringLiteral("-c"), QStringLiteral("SVG"),
                                                          QStringLiteral("in/*"), QStringLiteral("out")});
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const double s = std::chrono::duration<double>(Clock::now() - t).count();
    return ok && QDir(out).entryList(QDir::Files).size() == kFiles ? s : -1.0;
}

void OneCoreVsAllCores(benchmark::State& state)
{
    std::vector<double> one, all;
    for (auto _ : state) {
        const double a = Run(true);
        const double b = Run(false);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        one.push_back(a);
        all.push_back(b);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const double a = Median(one), b = Median(all);
    state.counters["cores"] = CPU_COUNT(&allowed);
    state.counters["one_core_s"] = a;
    state.counters["all_cores_s"] = b;
    state.counters["speedup"] = a / b;
}
BENCHMARK(OneCoreVsAllCores)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    g_home = home.path();
    if (!WriteInputs())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
