// Merging from the command line. 200 two-page plots into one PDF ('-cm PDF in/*.plt all.pdf'):
// with every page of each input ("csmap" 1, each input loaded twice: once to count its pages)
// against the first page of each ("csmap" 0, loaded once). 200 one-page Group 4 TIFFs into one
// TIFF against tiffcp doing the same in the same run. Reported as files per second.
#include "Group4Tiff.h"
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 200;
// The temporary folder that holds the inputs, outputs and profile; main sets it before the
// benchmarks run.
QString g_home;

// Rewrites the whole profile, so no setting survives from the previous argument. Run points the
// program at it through QUORVEX_CONFIG_HOME.
bool SetAllPages(int allPages)
{
    QDir(g_home).mkpath(QStringLiteral("config"));
    QFile profile(g_home + QStringLiteral("/config/Quorvex.ini"));
    if (!profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return profile.write("[Export]\ncsmap=" + QByteArray::number(allPages) + "\n") > 0;
}

bool Run(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(g_home);
    process.start(program, arguments);
    // -1 waits without a time limit, where the default would give up after 30 seconds.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void MergeToPdf(benchmark::State& state)
{
    if (!SetAllPages(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the profile could not be written");
        return;
    }
    for (auto _ : state) {
        if (!Run(QStringLiteral(QX_BIN_DIR "/quorvex"),
                 {QStringLiteral("-cm"), QStringLiteral("PDF"), QStringLiteral("in/*.plt"),
                  QStringLiteral("all.pdf")})) {
            state.SkipWithError("the merge failed");
            break;
        }
    }
    // Each pass merges 200 files, so three passes count as 600 items.
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(MergeToPdf)
    ->ArgName("csmap")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void MergeTiffs(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    for (auto _ : state) {
        // Both programs start each pass without an output file, so neither has to deal with the
        // last result.
        QFile::remove(g_home + QStringLiteral("/all.tif"));
        if (!Run(program, arguments)) {
            state.SkipWithError("the merge failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// tiffcp needs its inputs listed one by one, as no shell expands a wildcard for it. The names are
// zero-padded, so sorting by name gives numeric order.
QStringList TiffInputs()
{
    QStringList names =
        QDir(g_home + QStringLiteral("/tif")).entryList({QStringLiteral("*.tif")}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name.prepend(QStringLiteral("tif/"));
    return names;
}

void MergeTiffOurs(benchmark::State& state)
{
    MergeTiffs(state, QStringLiteral(QX_BIN_DIR "/quorvex"),
               {QStringLiteral("-cm"), QStringLiteral("TIFF"), QStringLiteral("tif/*.tif"),
                QStringLiteral("all.tif")});
}
// The iteration count and real time become part of the reported name,
// MergeTiffOurs/iterations:3/real_time. The PrintRatio call in main must be changed along with
// them.
BENCHMARK(MergeTiffOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void MergeTiffTiffcp(benchmark::State& state)
{
    MergeTiffs(state, QStringLiteral("tiffcp"),
               QStringList{QStringLiteral("-c"), QStringLiteral("g4")} + TiffInputs() +
                   QStringList{QStringLiteral("all.tif")});
}
BENCHMARK(MergeTiffTiffcp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An A3 sheet at 200 dpi, bilevel, Group 4: a frame and a few hundred lines that differ per file.
bool WriteTiff(const QString& path, int seed)
{
    constexpr std::uint32_t kWidth = 3308, kHeight = 2339;
    // The callback only sets bits, so it relies on receiving a cleared row.
    return qx::bench::WriteGroup4Tiff(
        path, kWidth, kHeight, 200.0, [seed](std::uint32_t y, unsigned char* row) {
            const bool edge = y < 8 || y >= kHeight - 8;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // Ink is the 8 pixel frame, diagonals 97 pixels apart shifted by the seed, and a
                // dashed row at each 150th y. With seed 5, row 200 has diagonal ink where x + 205
                // divides by 97, first at x = 86.
                const bool ink = edge || x < 8 || x >= kWidth - 8 ||
                                 (x + y + static_cast<std::uint32_t>(seed)) % 97 == 0 ||
                                 (y % 150 == 0 && x % 3 != 0);
                if (ink)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    QTemporaryDir home;
    // Setup failures end with 2 before a benchmark starts.
    if (!home.isValid())
        return 2;
    g_home = home.path();
    QDir(g_home).mkdir(QStringLiteral("in"));
    for (int i = 0; i < kFiles; ++i) {
        QFile plot(g_home + QStringLiteral("/in/p%1.plt").arg(i, 4, 10, QLatin1Char('0')));
        if (!plot.open(QIODevice::WriteOnly))
            return 2;
        // The width differs per file, from 1000 to 1199.
        const QByteArray x = QByteArray::number(1000 + i);
        // PG splits the plot into two pages: a rectangle with pen 1, then a diagonal with pen 2.
        // The second page is what csmap 1 adds to the merge.
        plot.write("IN;SP1;PU0,0;PD" + x + ",0," + x + ",800,0,800,0,0;PU;PG;SP2;PU0,0;PD" + x +
                   ",800;PU;SP0;");
    }
    QDir(g_home).mkdir(QStringLiteral("tif"));
    for (int i = 0; i < kFiles; ++i)
        if (!WriteTiff(g_home + QStringLiteral("/tif/t%1.tif").arg(i, 4, 10, QLatin1Char('0')), i))
            return 2;
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looks the results up by their full names, so it must come after the run that fills the
    // reporter.
    reporter.PrintRatio("TIFF merge, ours / tiffcp", "MergeTiffOurs/iterations:3/real_time",
                        "MergeTiffTiffcp/iterations:3/real_time");
    benchmark::Shutdown();
    return 0;
}
