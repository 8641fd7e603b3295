// 'quorvex -c SVG "in/*" out' of 200 small plots, timed in one run on one core (the first this
// program may use) and on every core it may use (goal: at least 5 times faster on 8 cores). Run
// it pinned to the cores to compare, e.g. taskset -c 0-7; each figure is the median of its runs.
// The processor time of each run (the program and its workers) is reported beside: workers that
// lose time to something a one-core run does not pay show as more time in all.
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
#include <sys/resource.h>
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

// Processor seconds of the children this process has waited for.
double ChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Times {
    double wall = -1; // negative when the conversion failed
    double cpu = 0;
};

// Wall and processor seconds of the whole pattern conversion.
Times Run(bool oneCore)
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
    const double cpu = ChildrenCpu();
    const auto t = Clock::now();
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {QStringLiteral("-c"), QStringLiteral("SVG"),
                                                          QStringLiteral("in/*"), QStringLiteral("out")});
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const double s = std::chrono::duration<double>(Clock::now() - t).count();
    if (!ok || QDir(out).entryList(QDir::Files).size() != kFiles)
        return {};
    return {s, ChildrenCpu() - cpu};
}

void OneCoreVsAllCores(benchmark::State& state)
{
    std::vector<double> one, all, oneCpu, allCpu;
    for (auto _ : state) {
        const Times a = Run(true);
        const Times b = Run(false);
        if (a.wall < 0 || b.wall < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        one.push_back(a.wall);
        all.push_back(b.wall);
        oneCpu.push_back(a.cpu);
        allCpu.push_back(b.cpu);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const double a = Median(one), b = Median(all);
    state.counters["cores"] = CPU_COUNT(&allowed);
    state.counters["one_core_s"] = a;
    state.counters["all_cores_s"] = b;
    state.counters["speedup"] = a / b;
    state.counters["one_core_cpu_s"] = Median(oneCpu);
    state.counters["all_cores_cpu_s"] = Median(allCpu);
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
