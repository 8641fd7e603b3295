// Load, render and PDF output of realistic plots (tests/support/RealisticPlot.h), each reported as
// the ratio of two times measured in the same run, so that a busy machine moves both sides alike:
// - LoadRatios: first load of a 100 MB plot in a fresh process and a warm load (memory used
//   before), against parsing the same file with no sink; the peak memory of the fresh load against
//   the display list's own bytes;
// - RenderPenWidths: fit render at 1920 x 1080 of a 20 MB plot with its pen widths against the
//   same drawing with PW0;
// - PdfVsWarmLoad: vector PDF of the 20 MB plot against its warm load;
// - RenderBands: fit render of a page of 10 M segments in bands on several threads against one
//   pass (a context clipped to the whole picture draws in one pass);
// - RenderWindowFit: fit render of the 100 MB plot into a picture the size of a document window's
//   view (what the window's first paint draws), in bands against one pass.
#include "ProcessMemory.h"
#include "RandomLinePage.h"
#include "export/Export.h"
#include "export/ExporterFactory.h"
#include "model/ExportOptions.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "readers/hpgl/HPGLRead.h"
#include "app/Settings.h"
#include "support/RealisticPlot.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

using namespace qx;
using namespace qx::model;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct PlotFile {
    QString path;
    std::size_t size = 0;
};

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

PlotFile WritePlot(const char* name, std::size_t bytes, bool penWidths)
{
    PlotFile f;
    f.path = Folder().filePath(QString::fromLatin1(name));
    if (QFile::exists(f.path)) {
        f.size = static_cast<std::size_t>(QFile(f.path).size());
        return f;
    }
    const std::string text = qx::test::MakeRealisticPlot(bytes, 20, penWidths);
    QFile out(f.path);
    out.open(QIODevice::WriteOnly);
    out.write(text.data(), static_cast<qint64>(text.size()));
    f.size = text.size();
    return f;
}

double ParseOnly(const QString& path)
{
    const auto t = Clock::now();
    HPGLRead reader;
    reader.OpenInput(path);
    reader.Parse();
    benchmark::DoNotOptimize(reader.m_dPenX);
    return Seconds(t);
}

std::int64_t ListBytes(const CZuvezed& m)
{
    std::int64_t n = 0;
    for (const RECORDBLOCK* b = m.GetFirstBlock(); b; b = b->next)
        n += std::int64_t{b->capacity} * 4;
    return n;
}

// The child side of a fresh-process load: prints seconds, display-list bytes and the peak memory
// the load added.
int LoadOnce(const char* path)
{
    const std::int64_t before = qx::bench::ResidentBytes();
    const auto t = Clock::now();
    auto model = std::make_unique<CZuvezed>();
    if (FAILED(LoadDrawingFile(QString::fromLocal8Bit(path), 0, model.get(), 0)))
        return 1;
    const double s = Seconds(t);
    std::printf("%.6f %lld %lld\n", s, static_cast<long long>(ListBytes(*model)),
                static_cast<long long>(qx::bench::PeakResidentSince(before)));
    std::fflush(stdout);
    // The process ends here: freeing a few hundred megabytes is not part of a load.
    std::_Exit(0);
}

double WarmLoad(const QString& path, std::unique_ptr<CZuvezed>& keep)
{
    keep.reset();
    const auto t = Clock::now();
    keep = std::make_unique<CZuvezed>();
    LoadDrawingFile(path, 0, keep.get(), 0);
    return Seconds(t);
}

void BM_LoadRatios(benchmark::State& state)
{
    const PlotFile plot = WritePlot("load100.plt", 100u << 20, true);
    const double mb = static_cast<double>(plot.size) / 1e6;
    double parse = 0, fresh = 0, warm = 0, peak = 0, list = 0;
    for (auto _ : state) {
        parse = ParseOnly(plot.path);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-once"), plot.path});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 3) {
            state.SkipWithError("the fresh-process load failed");
            return;
        }
        fresh = fields[0].toDouble();
        list = fields[1].toDouble();
        peak = fields[2].toDouble();
        std::unique_ptr<CZuvezed> keep;
        WarmLoad(plot.path, keep);
        warm = WarmLoad(plot.path, keep);
    }
    state.counters["parse_MBps"] = mb / parse;
    state.counters["first_MBps"] = mb / fresh;
    state.counters["warm_MBps"] = mb / warm;
    state.counters["first_vs_parse"] = parse / fresh;
    state.counters["warm_vs_parse"] = parse / warm;
    state.counters["peak_vs_list"] = peak / list;
    state.counters["list_MB"] = list / 1e6;
}

RENDEROPTIONS FitOptions(const CZuvezed& m, QSize size)
{
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    const PAGEINFO& p = m.GetPage(0);
    o.scale = std::min(double(size.width()) / (p.maxX + 1), double(size.height()) / (p.maxY + 1));
    o.showFills = 1;
    o.background = 0xFFFFFF;
    o.monoColour = 0xFFFFFFFFu;
    return o;
}

double RenderFit(CZuvezed& m, bool onePass = false, int* bands = nullptr, QSize size = QSize(1920, 1080))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const RECT clip{0, 0, size.width() - 1, size.height() - 1};
    RENDEROPTIONS o = FitOptions(m, size);
    o.clipRect = &clip;
    const auto t = Clock::now();
    CDeviceContext dc(image);
    if (onePass) {
        const RECT all{0, 0, size.width(), size.height()};
        dc.SetClipRect(&all);
    }
    if (bands)
        *bands = RenderBandCount(m, dc, clip);
    benchmark::DoNotOptimize(RenderPage(m, dc, o));
    return Seconds(t);
}

void BM_RenderBands(benchmark::State& state)
{
    // Ten million short strokes of eight pens over an A0 sheet.
    static const std::unique_ptr<CZuvezed> page = MakeRandomLinePage({47520, 33600, 10000000, 300});
    double one = 0, several = 0;
    int bands = 0;
    for (auto _ : state) {
        one = RenderFit(*page, true);
        several = RenderFit(*page, false, &bands);
    }
    state.counters["bands"] = bands;
    state.counters["one_pass_s"] = one;
    state.counters["bands_s"] = several;
    state.counters["bands_vs_one"] = several / one;
}

void BM_RenderWindowFit(benchmark::State& state)
{
    static std::unique_ptr<CZuvezed> page;
    if (!page) {
        page = std::make_unique<CZuvezed>();
        LoadDrawingFile(WritePlot("plot100.plt", 100u << 20, true).path, 0, page.get(), 0);
    }
    // The view of a document window opened in a new main frame.
    const QSize view(610, 449);
    double one = 0, several = 0;
    int bands = 0;
    for (auto _ : state) {
        one = RenderFit(*page, true, nullptr, view);
        several = RenderFit(*page, false, &bands, view);
    }
    state.counters["bands"] = bands;
    state.counters["one_pass_s"] = one;
    state.counters["bands_s"] = several;
    state.counters["bands_vs_one"] = several / one;
}

void BM_RenderPenWidths(benchmark::State& state)
{
    static std::unique_ptr<CZuvezed> wide, thin;
    if (!wide) {
        wide = std::make_unique<CZuvezed>();
        thin = std::make_unique<CZuvezed>();
        LoadDrawingFile(WritePlot("wide20.plt", 20u << 20, true).path, 0, wide.get(), 0);
        LoadDrawingFile(WritePlot("thin20.plt", 20u << 20, false).path, 0, thin.get(), 0);
    }
    double w = 0, t = 0;
    for (auto _ : state) {
        w = RenderFit(*wide);
        t = RenderFit(*thin);
    }
    state.counters["widths_s"] = w;
    state.counters["pw0_s"] = t;
    state.counters["widths_vs_pw0"] = w / t;
}

void BM_PdfVsWarmLoad(benchmark::State& state)
{
    const PlotFile plot = WritePlot("wide20.plt", 20u << 20, true);
    theSettings.PdfCompression = 1;
    theSettings.PdfStandard = 0;
    const QString out = Folder().filePath(QStringLiteral("out.pdf"));
    double load = 0, pdf = 0;
    for (auto _ : state) {
        std::unique_ptr<CZuvezed> m;
        WarmLoad(plot.path, m);
        load = WarmLoad(plot.path, m);
        const auto t = Clock::now();
        std::unique_ptr<CExport> dev;
        int vector = 0;
        qx::exporter::CreateExporter(1, dev, vector,
                                     qx::exporter::ExporterSettings::FromSettings(theSettings));
        const double s = dev->GetUnitsPerInch() / 1016.0;
        dev->Begin(out, 0, 0, m->GetPage(0).maxX * s, m->GetPage(0).maxY * s, 1);
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(*m, dev.get(), &o);
        dev->End();
        pdf = Seconds(t);
    }
    state.counters["load_s"] = load;
    state.counters["pdf_s"] = pdf;
    state.counters["pdf_vs_load"] = pdf / load;
}

} // namespace

BENCHMARK(BM_LoadRatios)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderPenWidths)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfVsWarmLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RenderBands)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderWindowFit)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) {
        QCoreApplication app(argc, argv);
        return LoadOnce(argv[2]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
