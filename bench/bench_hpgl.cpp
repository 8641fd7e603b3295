// Parse speed of the plot-file reader: a generated 100 MB plot of pen moves, polylines and labels,
// parsed with no output sink (the reader's own empty slots), plain and gzip-compressed; and beside
// it the realistic plot of the tests (walks, PE polylines, fills, pen widths) of the same size.
#include "readers/hpgl/HPGLRead.h"
#include "support/RealisticPlot.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>

namespace {

constexpr std::size_t kPlotBytes = 100u * 1024 * 1024;

std::string MakePlot(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + 256);
    s += "IN;IP0,0,40000,30000;SC0,4000,0,3000;SP1;PW0.35;LT;";
    std::mt19937 rng(7);
    const auto coord = [&](int range) { return std::to_string(rng() % range); };
    int n = 0;
    while (s.size() < bytes) {
        switch (n++ % 8) {
        case 0:
            s += "SP" + std::to_string(1 + n % 8) + ";";
            break;
        case 1:
            s += "LBPART-" + std::to_string(n) + " REV A\x03";
            break;
        default:
            s += "PU" + coord(4000) + "," + coord(3000) + ";PD";
            for (int i = 0; i < 12; ++i) {
                if (i)
                    s += ',';
                s += coord(4000) + "," + coord(3000);
            }
            s += ";\n";
            break;
        }
    }
    return s;
}

struct PlotFiles {
    QTemporaryDir dir;
    QString plain, gzip, realistic;
    std::size_t size = 0, realisticSize = 0;

    PlotFiles()
    {
        const std::string plot = MakePlot(kPlotBytes);
        size = plot.size();
        plain = dir.filePath(QStringLiteral("bench.plt"));
        QFile f(plain);
        f.open(QIODevice::WriteOnly);
        f.write(plot.data(), static_cast<qint64>(plot.size()));
    }
    const QString& Realistic()
    {
        if (realistic.isEmpty()) {
            const std::string plot = qx::test::MakeRealisticPlot(kPlotBytes, 20);
            realisticSize = plot.size();
            realistic = dir.filePath(QStringLiteral("realistic.plt"));
            QFile f(realistic);
            f.open(QIODevice::WriteOnly);
            f.write(plot.data(), static_cast<qint64>(plot.size()));
        }
        return realistic;
    }
    // Compressed on first use, so the plain benchmark does not pay for it.
    const QString& Gzip()
    {
        if (gzip.isEmpty()) {
            QFile f(plain);
            f.open(QIODevice::ReadOnly);
            const QByteArray plot = f.readAll();
            gzip = dir.filePath(QStringLiteral("bench.plt.gz"));
            gzFile gz = gzopen(QFile::encodeName(gzip).constData(), "wb6");
            gzwrite(gz, plot.constData(), static_cast<unsigned>(plot.size()));
            gzclose(gz);
        }
        return gzip;
    }
};

PlotFiles& Files()
{
    static PlotFiles files;
    return files;
}

void Parse(benchmark::State& state, bool gzip, bool realistic = false)
{
    PlotFiles& files = Files();
    const QString path = realistic ? files.Realistic() : gzip ? files.Gzip() : files.plain;
    for (auto _ : state) {
        HPGLRead reader;
        if (!reader.OpenInput(path)) {
            state.SkipWithError("cannot open the generated plot");
            return;
        }
        reader.Parse();
        benchmark::DoNotOptimize(reader.m_dPenX);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (realistic ? files.realisticSize : files.size)));
}

void BM_HpglParsePlain(benchmark::State& state)
{
    Parse(state, false);
}
void BM_HpglParseGzip(benchmark::State& state)
{
    Parse(state, true);
}
void BM_HpglParseRealistic(benchmark::State& state)
{
    Parse(state, false, true);
}

// Stepping back across buffer refills of a gzip stream: each refill keeps the bytes before it,
// so no step back restarts the decompression.
void BM_HpglStepBackAcrossBuffers(benchmark::State& state)
{
    const QString& path = Files().Gzip();
    for (auto _ : state) {
        HPGLRead reader;
        reader.OpenInput(path);
        std::int64_t n = 0;
        while (!reader.IsEnded() && n < 8 * hpgl::kBufferSize) {
            reader.GetByte(true);
            reader.GetByte(true);
            reader.UngetByte();
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

BENCHMARK(BM_HpglParsePlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HpglParseRealistic)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HpglParseGzip)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HpglStepBackAcrossBuffers)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
