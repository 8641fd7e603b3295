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
//   resolution against tiffcp doing the same (goal: at most 2).
#include "Group4Tiff.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/RealisticPlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// Wall seconds of one run of a program to its successful end; negative when it failed.
double Run(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), Path("config"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(g_home);
    const auto t = Clock::now();
    process.start(program, arguments);
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const double s = Seconds(t);
    return ok ? s : -1.0;
}

double Quorvex(const QStringList& arguments)
{
    return Run(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
}

bool WritePlot(const char* name, std::size_t bytes, bool penWidths)
{
    QFile out(Path(name));
    if (out.exists())
        return true;
    const std::string text = qx::test::MakeRealisticPlot(bytes, 20, penWidths);
    return out.open(QIODevice::WriteOnly) &&
           out.write(text.data(), qint64(text.size())) == qint64(text.size());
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
