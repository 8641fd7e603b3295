// Converting 1,000 small plots to PDF from the command line: one run over the pattern
// 'in/*.plt' against one run of the program per file. Reported as files per second.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Compares one run of the program that converts a whole folder with a thousand runs that convert
// one file each. main writes the plots into "in" under a temporary folder before any timing
// starts, and both benchmarks go through Run, which starts the program there and waits.
// FreshOutput empties "out" with the clock stopped, so each pass writes new files and deleting the
// old ones isn't timed.
constexpr int kFiles = 1000;
QString g_home;

// Without a display or a named platform, the children can't connect to the desktop of whoever runs
// the benchmark.
QProcessEnvironment Environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    return env;
}

bool Run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    // The relative paths "in" and "out" in the arguments depend on this folder.
    process.setWorkingDirectory(g_home);
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void FreshOutput()
{
    QDir(g_home + QStringLiteral("/out")).removeRecursively();
    QDir(g_home).mkdir(QStringLiteral("out"));
}

void PatternRun(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FreshOutput();
        state.ResumeTiming();
        // QProcess uses no shell, so the program receives the pattern as written and has to expand
        // it itself.
        if (!Run({QStringLiteral("-c"), QStringLiteral("PDF"), QStringLiteral("in/*.plt"),
                  QStringLiteral("out")})) {
            state.SkipWithError("the pattern run failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// The work happens in child processes, so only real time, not this process's CPU time, gives a
// meaningful rate.
BENCHMARK(PatternRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void RunPerFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FreshOutput();
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            // Must match the names main writes: 7 becomes p0007.
            const QString name = QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
            if (!Run({QStringLiteral("-c"), QStringLiteral("PDF"),
                      QStringLiteral("in/") + name + QStringLiteral(".plt"),
                      QStringLiteral("out/") + name + QStringLiteral(".pdf")})) {
                state.SkipWithError("a run failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(RunPerFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    g_home = home.path();
    QDir(g_home).mkdir(QStringLiteral("in"));
    for (int i = 0; i < kFiles; ++i) {
        QFile plot(g_home + QStringLiteral("/in/p%1.plt").arg(i, 4, 10, QLatin1Char('0')));
        if (!plot.open(QIODevice::WriteOnly))
            return 2;
        // The width grows with the index, from 1000 to 1999, so each plot differs.
        plot.write("IN;SP1;PU0,0;PD" + QByteArray::number(1000 + i) + ",0," + QByteArray::number(1000 + i) +
                   ",800,0,800,0,0;PU;SP0;");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
