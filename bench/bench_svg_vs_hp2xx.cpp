// A tiny plot to SVG from the command line, one process per file, against hp2xx doing the same
// ('hp2xx -m svg'), timed side by side in one run so that a busy machine moves both alike:
// - OneFile: one conversion of a one-page plot of a few vectors; each side's median wall time
//   and their ratio (goal: at most 3);
// - HundredFiles: 100 small plots, one process each, in files per second; the ratio is ours over
//   hp2xx's (goal: at least 0.5).
// Every run of ours starts a fresh process, as a script or a print room's tool would.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;
QString g_home;

double Median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString Path(const QString& name)
{
    return g_home + QLatin1Char('/') + name;
}

// A one-page plot: a frame, a diagonal and a label.
QByteArray TinyPlot(int n)
{
    const QByteArray size = QByteArray::number(2000 + 10 * n);
    return "IN;SP1;PU0,0;PD" + size + ",0," + size + "," + size + ",0," + size + ",0,0;PU;SP2;PA0,0;PD" +
           size + "," + size + ";PU;PA100,100;LBplot " + QByteArray::number(n) + "\x03;SP0;";
}

bool WriteInputs()
{
    QDir(g_home).mkpath(QStringLiteral("in"));
    QDir(g_home).mkpath(QStringLiteral("config"));
    for (int i = 0; i < kFiles; ++i) {
        QFile f(Path(QStringLiteral("in/p%1.plt").arg(i)));
        if (!f.open(QIODevice::WriteOnly) || f.write(TinyPlot(i)) <= 0)
            return false;
    }
    return true;
}

// Wall seconds of one run to its successful end; negative when it failed.
double Run(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), Path(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(g_home);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto t = Clock::now();
    process.start(program, arguments);
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const double s = std::chrono::duration<double>(Clock::now() - t).count();
    return ok ? s : -1.0;
}

double Ours(int i)
{
    return Run(QStringLiteral(QX_BIN_DIR "/quorvex"),
               {QStringLiteral("-c"), QStringLiteral("SVG"), Path(QStringLiteral("in/p%1.plt").arg(i)),
                Path(QStringLiteral("out/o%1.svg").arg(i))});
}

double Theirs(const QString& hp2xx, int i)
{
    return Run(hp2xx,
               {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("svg"), QStringLiteral("-f"),
                Path(QStringLiteral("out/t%1.svg").arg(i)), Path(QStringLiteral("in/p%1.plt").arg(i))});
}

bool Ready(benchmark::State& state, QString& hp2xx)
{
    hp2xx = QStandardPaths::findExecutable(QStringLiteral("hp2xx"));
    if (hp2xx.isEmpty()) {
        state.SkipWithError("hp2xx is not installed");
        return false;
    }
    QDir(g_home).mkpath(QStringLiteral("out"));
    return true;
}

void OneFile(benchmark::State& state)
{
    QString hp2xx;
    if (!Ready(state, hp2xx))
        return;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const double a = Ours(0);
        const double b = Theirs(hp2xx, 0);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    const double a = Median(ours), b = Median(theirs);
    state.counters["ours_ms"] = a * 1000;
    state.counters["hp2xx_ms"] = b * 1000;
    state.counters["ours_vs_hp2xx"] = a / b;
}
BENCHMARK(OneFile)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

void HundredFiles(benchmark::State& state)
{
    QString hp2xx;
    if (!Ready(state, hp2xx))
        return;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        double a = 0, b = 0;
        // Alternating file by file, so that both sides see the same machine.
        for (int i = 0; i < kFiles; ++i) {
            const double x = Ours(i);
            const double y = Theirs(hp2xx, i);
            if (x < 0 || y < 0) {
                state.SkipWithError("a run failed");
                return;
            }
            a += x;
            b += y;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    const double a = Median(ours), b = Median(theirs);
    state.counters["ours_files_per_s"] = kFiles / a;
    state.counters["hp2xx_files_per_s"] = kFiles / b;
    state.counters["rate_ours_over_hp2xx"] = b / a;
}
BENCHMARK(HundredFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
