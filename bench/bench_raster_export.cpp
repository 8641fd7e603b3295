// Raster conversion of a large plot: an A0 drawing of a quarter of a million vectors at 300 dpi
// into a 1-bit Group 4 TIFF and into a 24-bit PNG, timed and with the peak memory of the
// conversion, next to Ghostscript rasterising our own PDF of the same drawing to the same
// formats (tiffg4, png16m) at the same resolution in the same run. The same page at 600 dpi
// (19,866 by 28,087 pixels) goes into a raster PDF at 1 and at 24 bits, next to Ghostscript's
// pdfimage24 device making a raster PDF of our vector PDF at 600 dpi.
//
// Each conversion runs in a child process of its own, so its peak resident size ("peak_MB", the
// child's high-water mark less what it inherited) is its own and not the run's.
#include "BenchMain.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/ExportReplay.h"
#include "model/Zuvezed.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "RandomLinePage.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A0 portrait in plotter units (40 a millimetre).
constexpr int kPageW = 841 * 40;
constexpr int kPageH = 1189 * 40;
constexpr int kDpi = 300;
constexpr int kPdfRasterDpi = 600;
// Ghostscript gets this long before it is stopped.
constexpr auto kPeerTimeLimit = std::chrono::minutes(5);

CZuvezed& Plot()
{
    static std::unique_ptr<CZuvezed> model = MakeRandomLinePage({kPageW, kPageH, 250000, 2000, 2000, 11});
    return *model;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One conversion of the plot, as the conversion commands run it; true when the file was written.
bool Convert(int format, const QString& out)
{
    std::unique_ptr<CExport> dev;
    int vectorPdf = 0;
    if (FAILED(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                            qx::exporter::ExporterSettings::FromSettings(theSettings))))
        return false;
    const double s = dev->GetUnitsPerInch() / 1016.0;
    if (FAILED(dev->Begin(out, 0, 0, kPageW * s, kPageH * s, 1)))
        return false;
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(Plot(), dev.get(), &o);
    return SUCCEEDED(dev->End());
}

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Waits for a child with a time limit and reads its resource use.
ChildRun Reap(pid_t pid, std::chrono::steady_clock::time_point start, long inheritedKiB)
{
    ChildRun run;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return run;
        if (std::chrono::steady_clock::now() - start > kPeerTimeLimit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = double(std::max(0L, usage.ru_maxrss - inheritedKiB)) / 1024.0;
    return run;
}

ChildRun RunOurs(int format, const QString& out)
{
    Plot();
    const long inherited = ResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(Convert(format, out) ? 0 : 1);
    if (pid < 0)
        return {};
    return Reap(pid, start, inherited);
}

ChildRun RunGhostscript(const char* device, const QString& pdf, const QString& out, int dpi = kDpi)
{
    const QByteArray output = "-sOutputFile=" + QFile::encodeName(out);
    const QByteArray resolution = "-r" + QByteArray::number(dpi);
    const QByteArray deviceArg = QByteArray("-sDEVICE=") + device;
    const QByteArray input = QFile::encodeName(pdf);
    const char* argv[] = {"gs",         "-dSAFER",        "-dBATCH",         "-dNOPAUSE",
                          "-q",         deviceArg.data(), resolution.data(), output.data(),
                          input.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return {};
    return Reap(pid, start, 0);
}

const QString& OurPdf()
{
    static const QString pdf = [] {
        const QString path = Folder().filePath("plot.pdf");
        theSettings.PdfStandard = 0;
        Convert(1, path);
        return path;
    }();
    return pdf;
}

void Report(benchmark::State& state, const ChildRun& run)
{
    if (!run.ok) {
        state.SkipWithError("the conversion failed");
        return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["peak_MB"] = run.peakMiB;
}

void BM_OursTiffG4(benchmark::State& state)
{
    theSettings.RasterDpi = kDpi;
    theSettings.RasterBitsPerPixel = 1;
    theSettings.TiffMonoCompression = 4;
    for (auto _ : state)
        Report(state, RunOurs(16, Folder().filePath("ours.tif")));
}

void BM_OursPng24(benchmark::State& state)
{
    theSettings.RasterDpi = kDpi;
    theSettings.RasterBitsPerPixel = 24;
    for (auto _ : state)
        Report(state, RunOurs(14, Folder().filePath("ours.png")));
}

void BM_GhostscriptTiffG4(benchmark::State& state)
{
    const QString& pdf = OurPdf();
    for (auto _ : state)
        Report(state, RunGhostscript("tiffg4", pdf, Folder().filePath("gs.tif")));
}

void BM_GhostscriptPng16m(benchmark::State& state)
{
    const QString& pdf = OurPdf();
    for (auto _ : state)
        Report(state, RunGhostscript("png16m", pdf, Folder().filePath("gs.png")));
}

void BM_OursPdfRaster1(benchmark::State& state)
{
    theSettings.RasterDpi = kPdfRasterDpi;
    theSettings.RasterBitsPerPixel = 1;
    for (auto _ : state)
        Report(state, RunOurs(2, Folder().filePath("ours1.pdf")));
}

void BM_OursPdfRaster24(benchmark::State& state)
{
    theSettings.RasterDpi = kPdfRasterDpi;
    theSettings.RasterBitsPerPixel = 24;
    for (auto _ : state)
        Report(state, RunOurs(2, Folder().filePath("ours24.pdf")));
}

void BM_GhostscriptPdfImage24(benchmark::State& state)
{
    const QString& pdf = OurPdf();
    for (auto _ : state)
        Report(state, RunGhostscript("pdfimage24", pdf, Folder().filePath("gs24.pdf"), kPdfRasterDpi));
}

BENCHMARK(BM_OursTiffG4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GhostscriptTiffG4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursPng24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GhostscriptPng16m)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursPdfRaster1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OursPdfRaster24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GhostscriptPdfImage24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

QX_GUI_BENCHMARK_MAIN()
