// The command line as a user runs it, each figure a ratio of two times taken in the same run so
// that a busy machine moves both sides alike (run it pinned, e.g. taskset -c 0,1); each time is
// the median of its runs:
// - AnalyzeVsLoad: 'quorvex -analyze' of a 100 MB realistic plot against the first load of the
//   same file in a fresh process of this program (goal: at most 1.3); nine runs each, since how
//   long the kernel takes to hand both processes their few hundred megabytes varies by half;
// - SmallConversion: one run of the program converting a small one-page plot to PDF, wall time
//   (goal: at most 60 ms; bench_convert times 1,000 such runs);
// - PngPenWidths: '-c PNG' at 200 dpi of the 100 MB plot with its pen widths against the same
//   drawing with PW0 (goal: at most 1.5);
// - Group4Copy: a one-page A0 Group 4 TIFF at 400 dpi converted to a Group 4 TIFF at its own
//   resolution against tiffcp doing the same (goal: at most 2);
// - PngVsAnalyze: '-c PNG' at 200 dpi of a 10 MB realistic plot against '-analyze' of the same
//   file (goal: at most 3), with each side's peak resident memory, the cores the conversion kept
//   busy (its processor seconds over its wall seconds) and, as what the figure cannot go below,
//   the same conversion at 10 dpi: reading and replaying the plot without the page's pixels;
// - AnalyzeMemory: the peak resident memory of '-analyze' of the 100 MB plot per MB of plot
//   (goal: at most 1.5 MiB).
#include "Group4Tiff.h"
#include "InChild.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/RealisticPlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QString g_home;

// The middle of the runs' times: one slow run (a busy neighbour, a cold cache) does not move it.
double Median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

QString Path(const char* name)
{
    return g_home + QLatin1Char('/') + QLatin1String(name);
}

// The profile of every run: raster output at the resolution and depth given.
bool WriteProfile(int dpi, int bits)
{
    QDir(g_home).mkpath(QStringLiteral("config"));
    QFile profile(Path("config/Quorvex.ini"));
    if (!profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return profile.write("[Export]\nRasterDPI=" + QByteArray::number(dpi) +
                         "\nRasterBitsPerPixel=" + QByteArray::number(bits) + "\n") > 0;
}

// One run of a program: its wall seconds (negative when it failed), the processor seconds of all
// its threads and its peak resident memory.
struct ChildRun {
    double seconds = -1.0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs a program in the home folder with the home profile (main sets both for the whole process)
// and waits for it; its own resource use gives its peak memory.
ChildRun Spawn(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {};
    ChildRun run;
    run.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(t) : -1.0;
    const auto secondsOf = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    run.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

double Run(const QString& program, const QStringList& arguments)
{
    return Spawn(program, arguments).seconds;
}

ChildRun SpawnQuorvex(const QStringList& arguments)
{
    return Spawn(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
}

double Quorvex(const QStringList& arguments)
{
    return SpawnQuorvex(arguments).seconds;
}

bool WritePlot(const char* name, std::size_t bytes, bool penWidths)
{
    QFile out(Path(name));
    if (out.exists())
        return true;
    return qx::bench::RunInChild([&] {
        const std::string text = qx::test::MakeRealisticPlot(bytes, 20, penWidths);
        return out.open(QIODevice::WriteOnly) &&
               out.write(text.data(), qint64(text.size())) == qint64(text.size()) && out.flush();
    });
}

// Times `ours` and `theirs` side by side once per iteration and reports both medians and their
// ratio under the given names; a failed run (a negative time) ends the benchmark.
void TimePair(benchmark::State& state, const std::function<double()>& ours,
              const std::function<double()>& theirs, const char* oursName, const char* theirsName,
              const char* ratioName)
{
    std::vector<double> oursRuns, theirsRuns;
    for (auto _ : state) {
        const double a = ours();
        const double b = theirs();
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        oursRuns.push_back(a);
        theirsRuns.push_back(b);
    }
    const double a = Median(oursRuns), b = Median(theirsRuns);
    state.counters[oursName] = a;
    state.counters[theirsName] = b;
    state.counters[ratioName] = a / b;
}

// The child side of the fresh-process load: prints its seconds and leaves without freeing.
int LoadOnce(const char* path)
{
    const auto t = Clock::now();
    auto model = std::make_unique<CZuvezed>();
    if (FAILED(qx::model::LoadDrawingFile(QString::fromLocal8Bit(path), 0, model.get(), 0)))
        return 1;
    std::printf("%.6f\n", Seconds(t));
    std::fflush(stdout);
    std::_Exit(0);
}

void AnalyzeVsLoad(benchmark::State& state)
{
    if (!WriteProfile(200, 8) || !WritePlot("plot100.plt", 100u << 20, true)) {
        state.SkipWithError("the plot could not be written");
        return;
    }
    TimePair(
        state,
        [] {
            return Quorvex({QStringLiteral("-analyze"), QStringLiteral("plot100.plt")});
        },
        [] {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--load-once"), Path("plot100.plt")});
            child.waitForFinished(-1);
            const double load = child.readAllStandardOutput().trimmed().toDouble();
            return load > 0 ? load : -1.0;
        },
        "analyze_s", "load_s", "analyze_vs_load");
}
BENCHMARK(AnalyzeVsLoad)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

void SmallConversion(benchmark::State& state)
{
    QFile plot(Path("small.plt"));
    if (!WriteProfile(200, 8) || !plot.open(QIODevice::WriteOnly) ||
        plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU1000,1000;PD3000,2000;SP2;PU2000,1500;"
                   "CI800;PU;SP0;") <= 0) {
        state.SkipWithError("the plot could not be written");
        return;
    }
    plot.close();
    std::vector<double> runs;
    for (auto _ : state) {
        const double run = Quorvex({QStringLiteral("-c"), QStringLiteral("PDF"), QStringLiteral("small.plt"),
                                    QStringLiteral("small.pdf")});
        if (run < 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
        runs.push_back(run);
    }
    // One process per file: the files a second that a print room running one process each gets.
    state.counters["median_ms"] = Median(runs) * 1000;
    state.counters["files_per_s"] = 1 / Median(runs);
}
BENCHMARK(SmallConversion)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void PngPenWidths(benchmark::State& state)
{
    if (!WriteProfile(200, 8) || !WritePlot("plot100.plt", 100u << 20, true) ||
        !WritePlot("thin100.plt", 100u << 20, false)) {
        state.SkipWithError("the plots could not be written");
        return;
    }
    TimePair(
        state,
        [] {
            return Quorvex({QStringLiteral("-c"), QStringLiteral("PNG"), QStringLiteral("plot100.plt"),
                            QStringLiteral("wide.png")});
        },
        [] {
            return Quorvex({QStringLiteral("-c"), QStringLiteral("PNG"), QStringLiteral("thin100.plt"),
                            QStringLiteral("thin.png")});
        },
        "widths_s", "pw0_s", "widths_vs_pw0");
}
BENCHMARK(PngPenWidths)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An A0 sheet at 400 dpi: a frame, a grid and diagonals, as a scanned drawing has few inked runs.
bool WriteSheet()
{
    if (QFile::exists(Path("sheet.tif")))
        return true;
    constexpr std::uint32_t kWidth = 13244, kHeight = 18724;
    return qx::bench::WriteGroup4Tiff(
        Path("sheet.tif"), kWidth, kHeight, 400.0, [](std::uint32_t y, unsigned char* row) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const bool ink = x < 40 || x >= kWidth - 40 || y < 40 || y >= kHeight - 40 || x % 400 < 3 ||
                                 y % 400 < 3 || (x + y) % 997 < 4 || (x > y ? x - y : y - x) % 1409 < 4;
                if (ink)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        });
}

void Group4Copy(benchmark::State& state)
{
    if (!WriteProfile(400, 1) || !WriteSheet()) {
        state.SkipWithError("the sheet could not be written");
        return;
    }
    TimePair(
        state,
        [] {
            return Quorvex({QStringLiteral("-c"), QStringLiteral("TIF"), QStringLiteral("sheet.tif"),
                            QStringLiteral("ours.tif")});
        },
        [] {
            return Run(QStringLiteral("tiffcp"),
                       {QStringLiteral("-c"), QStringLiteral("g4"), Path("sheet.tif"), Path("theirs.tif")});
        },
        "ours_s", "tiffcp_s", "ours_vs_tiffcp");
}
BENCHMARK(Group4Copy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void PngVsAnalyze(benchmark::State& state)
{
    if (!WriteProfile(200, 8) || !WritePlot("plot10.plt", 10u << 20, true)) {
        state.SkipWithError("the plot could not be written");
        return;
    }
    std::vector<double> pngPeak, analyzePeak, pngCores, lowRes;
    TimePair(
        state,
        [&] {
            const ChildRun run = SpawnQuorvex({QStringLiteral("-c"), QStringLiteral("PNG"),
                                               QStringLiteral("plot10.plt"), QStringLiteral("plot10.png")});
            pngPeak.push_back(run.peakMiB);
            if (run.seconds > 0)
                pngCores.push_back(run.cpuSeconds / run.seconds);
            // The page at 10 dpi has a few thousandth of the pixels: what is left is the reading
            // and the replay of the plot, which every resolution pays.
            if (run.seconds > 0 && WriteProfile(10, 8)) {
                const double low = Quorvex({QStringLiteral("-c"), QStringLiteral("PNG"),
                                            QStringLiteral("plot10.plt"), QStringLiteral("plot10_low.png")});
                if (low > 0)
                    lowRes.push_back(low);
            }
            return WriteProfile(200, 8) ? run.seconds : -1.0;
        },
        [&] {
            const ChildRun run = SpawnQuorvex({QStringLiteral("-analyze"), QStringLiteral("plot10.plt")});
            analyzePeak.push_back(run.peakMiB);
            return run.seconds;
        },
        "png_s", "analyze_s", "png_vs_analyze");
    state.counters["png_MiB"] = Median(pngPeak);
    state.counters["analyze_MiB"] = Median(analyzePeak);
    state.counters["png_cores"] = Median(pngCores);
    const double analyze = state.counters["analyze_s"];
    const double low = Median(lowRes);
    if (low > 0 && analyze > 0) {
        state.counters["png10dpi_s"] = low;
        state.counters["png10dpi_vs_analyze"] = low / analyze;
    }
}
BENCHMARK(PngVsAnalyze)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void AnalyzeMemory(benchmark::State& state)
{
    if (!WriteProfile(200, 8) || !WritePlot("plot100.plt", 100u << 20, true)) {
        state.SkipWithError("the plot could not be written");
        return;
    }
    const double plotMB = double(QFile(Path("plot100.plt")).size()) / double(1 << 20);
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        const ChildRun run = SpawnQuorvex({QStringLiteral("-analyze"), QStringLiteral("plot100.plt")});
        if (run.seconds < 0) {
            state.SkipWithError("the analysis failed");
            return;
        }
        seconds.push_back(run.seconds);
        peaks.push_back(run.peakMiB);
    }
    state.counters["analyze_s"] = Median(seconds);
    state.counters["peak_MiB"] = Median(peaks);
    state.counters["MiB_per_MB"] = Median(peaks) / plotMB;
}
BENCHMARK(AnalyzeMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) {
        QCoreApplication app(argc, argv);
        return LoadOnce(argv[2]);
    }
    QCoreApplication qt(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    g_home = home.path();
    // Every program run here works in the home folder with its profile and no display.
    if (::chdir(QFile::encodeName(g_home).constData()) != 0)
        return 2;
    ::setenv("QUORVEX_CONFIG_HOME", QFile::encodeName(Path("config")).constData(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
