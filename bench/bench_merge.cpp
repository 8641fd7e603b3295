// Merging 200 two-page plots into one PDF from the command line ('-cm PDF in/*.plt all.pdf'):
// with every page of each input ("csmap" 1, each input loaded twice: once to count its pages)
// against the first page of each ("csmap" 0, loaded once). Reported as files per second.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 200;
QString g_home;

bool SetAllPages(int allPages)
{
    QDir(g_home).mkpath(QStringLiteral("config"));
    QFile profile(g_home + QStringLiteral("/config/Quorvex.ini"));
    if (!profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return profile.write("[Export]\ncsmap=" + QByteArray::number(allPages) + "\n") > 0;
}

bool Merge()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(g_home);
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"),
                  {QStringLiteral("-cm"), QStringLiteral("PDF"), QStringLiteral("in/*.plt"), QStringLiteral("all.pdf")});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void MergeToPdf(benchmark::State& state)
{
    if (!SetAllPages(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the profile could not be written");
        return;
    }
    for (auto _ : state) {
        if (!Merge()) {
            state.SkipWithError("the merge failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(MergeToPdf)->ArgName("csmap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
        const QByteArray x = QByteArray::number(1000 + i);
        plot.write("IN;SP1;PU0,0;PD" + x + ",0," + x + ",800,0,800,0,0;PU;PG;SP2;PU0,0;PD" + x + ",800;PU;SP0;");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
