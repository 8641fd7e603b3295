// A thousand files copied into a hot folder at once: the time from the copy to the end of the last
// print run (a stub stands in for the program) and how many files were lost, against inotifywait
// watching the same kind of copy.
#include "RatioReporter.h"
#include "app/Settings.h"
#include "hotfolder/HotFolders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 1000;
constexpr int kGiveUpMs = 120000;

QTemporaryDir* g_home = nullptr;
QStringList g_sources;

// Starts `cp` with every source file into the folder: one copy, a thousand arrivals.
bool CopyIn(const QString& folder)
{
    return QProcess::execute(QStringLiteral("cp"), QStringList{QStringLiteral("-t"), folder} + g_sources) ==
           0;
}

void HotFolderThousandFiles(benchmark::State& state)
{
    int lost = 0;
    for (auto _ : state) {
        QTemporaryDir hot, log;
        QFile stub(log.path() + QStringLiteral("/stub.sh"));
        stub.open(QIODevice::WriteOnly);
        stub.write("#!/bin/sh\n: > \"" + QFile::encodeName(log.path()) + "/done.${2##*/}\"\n");
        stub.close();
        stub.setPermissions(stub.permissions() | QFile::ExeOwner);
        qx::hotfolder::CHotFolders folders;
        folders.GetQueue().SetProgram(stub.fileName());
        folders.StartHotFolder(hot.path());
        QElapsedTimer clock;
        clock.start();
        if (!CopyIn(hot.path())) {
            state.SkipWithError("cp failed");
            break;
        }
        const auto done = [&] {
            return QDir(log.path()).entryList({QStringLiteral("done.*")}, QDir::Files).size();
        };
        // The reports reach this thread as events; the timer wakes it to look at the runs.
        QTimer tick;
        tick.start(5);
        while (done() < kFiles && clock.elapsed() < kGiveUpMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000.0);
        lost += kFiles - static_cast<int>(done());
        folders.StopAllHotFolders();
    }
    state.counters["lost"] = lost;
}
BENCHMARK(HotFolderThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void InotifywaitThousandFiles(benchmark::State& state)
{
    int lost = 0;
    for (auto _ : state) {
        QTemporaryDir hot;
        QProcess watch;
        watch.start(QStringLiteral("inotifywait"),
                    {QStringLiteral("-m"), QStringLiteral("-e"), QStringLiteral("close_write,moved_to"),
                     QStringLiteral("--format"), QStringLiteral("%f"), hot.path()});
        if (!watch.waitForStarted(5000)) {
            state.SkipWithError("inotifywait is not installed");
            break;
        }
        QByteArray said;
        while (!said.contains("Watches established") && watch.waitForReadyRead(5000))
            said += watch.readAllStandardError();
        said += watch.readAllStandardError();
        QElapsedTimer clock;
        clock.start();
        if (!CopyIn(hot.path())) {
            state.SkipWithError("cp failed");
            break;
        }
        int seen = 0;
        while (seen < kFiles && clock.elapsed() < kGiveUpMs && watch.waitForReadyRead(1000))
            seen += static_cast<int>(watch.readAllStandardOutput().count('\n'));
        state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000.0);
        lost += kFiles - seen;
        watch.kill();
        watch.waitForFinished();
    }
    state.counters["lost"] = lost;
}
BENCHMARK(InotifywaitThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    g_home = &home;
    qputenv("QUORVEX_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    // A thousand popups would measure the window system: the runs are what is timed.
    theSettings.HotFolderPopup = 0;
    QDir().mkpath(home.path() + QStringLiteral("/source"));
    for (int i = 0; i < kFiles; ++i) {
        const QString path =
            home.path() + QStringLiteral("/source/plot%1.plt").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write("IN;SP1;PU0,0;PD" + QByteArray::number(i) + ",1000;PU;SP0;");
        g_sources << path;
    }
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("hot folder / inotifywait", "HotFolderThousandFiles/iterations:3/manual_time",
                        "InotifywaitThousandFiles/iterations:3/manual_time");
    benchmark::Shutdown();
    return 0;
}
