// Small files that ask for huge expansions against the load of a 1 MB realistic plot, in the same
// run: each file is loaded and drawn at fit on a 1920 x 1080 picture in a fresh process, and its
// time and peak memory are reported per input byte as a multiple of the plot's (at most 1 keeps
// the cost within what the input's size allows; a refused file ends sooner with its message).
// - CostPerInputByte: the circle and wedge plots asking for billions of chords, six rasters of
//   160,000,000 pixels a row, graphics states nested 100,000 deep, forms drawn in forms, blocks
//   inserted in blocks, metafile arcs with a pen wider than the page, one-cell arrays stretched
//   over the page and run-length cells without their runs, a metafile declaring a picture 680
//   times as tall as wide, a metafile filling its whole page 290 times, a gzip of 1 GiB of pen
//   moves, and the files the cost check generates (rasters declared far larger than their rows,
//   Group 4 pages of a few bytes of code, PDF pictures and content declaring far more than their
//   data, a flipped bit in a JPEG 2000 header, a polygon of 60,000 points filled, a PostScript
//   loop);
// - CgmWriterLinear: the CGM of a 1.6 MB and a 3.2 MB plot against that of a 0.8 MB plot, per
//   input byte (a writer in linear time stays near 1, one in quadratic time near 2 and 4).
#include "ProcessMemory.h"
#include "app/Settings.h"
#include "export/Export.h"
#include "export/ExportReplay.h"
#include "export/ExporterFactory.h"
#include "model/ExportOptions.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "readers/FileLoad.h"
#include "support/RealisticPlot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace qx::model;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString RealisticPlot(const char* name, std::size_t bytes)
{
    const QString path = Folder().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) {
        const std::string text = qx::test::MakeRealisticPlot(bytes, 20, true);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), static_cast<qint64>(text.size()));
    }
    return path;
}

QString GzipBomb()
{
    const QString path = Folder().filePath(QStringLiteral("bomb.plt.gz"));
    if (QFile::exists(path))
        return path;
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb6");
    const QByteArray head = "IN;SP1;PU0,0;PD";
    gzwrite(gz, head.constData(), unsigned(head.size()));
    const QByteArray block = QByteArray("1,1,2,2,").repeated(1 << 17);
    for (qint64 written = 0; written < (qint64(1) << 30); written += block.size())
        gzwrite(gz, block.constData(), unsigned(block.size()));
    gzclose(gz);
    return path;
}

// The hostile files the cost check makes (declared rasters, pictures whose code ends early, PDF
// pictures and content that declare far more than their data, a flipped bit in a JPEG 2000
// header, a polygon of 60,000 points filled, a PostScript loop), made by its generator.
QStringList GeneratedFixtures()
{
    const QString folder = Folder().filePath(QStringLiteral("made"));
    QProcess make;
    make.start(QStringLiteral("python3"),
               {QStringLiteral(QX_TEST_DATA_DIR "/../cost/make_fixtures.py"), folder});
    make.waitForFinished(-1);
    QStringList files;
    for (const QByteArray& name : make.readAllStandardOutput().split('\n')) {
        // Archives open as documents of their entries only through the application.
        if (!name.isEmpty() && !name.endsWith(".zip"))
            files << folder + u'/' + QString::fromUtf8(name);
    }
    return files;
}

// The child side: load and draw at fit once, print the seconds and the peak memory it added.
int CostOnce(const char* path)
{
    const std::int64_t before = qx::bench::ResidentBytes();
    const auto t = Clock::now();
    auto model = std::make_unique<CZuvezed>();
    LoadDrawingFile(QString::fromLocal8Bit(path), 0, model.get(), 0);
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    const PAGEINFO& p = model->GetPage(0);
    o.scale = std::min(1920.0 / (double(p.maxX) - p.minX + 1), 1080.0 / (double(p.maxY) - p.minY + 1));
    o.background = 0xFFFFFF;
    const RECT clip{0, 0, 1919, 1079};
    o.clipRect = &clip;
    qx::CDeviceContext dc(image);
    RenderPage(*model, dc, o);
    const double s = Seconds(t);
    std::printf("%.6f %lld\n", s, static_cast<long long>(qx::bench::PeakResidentSince(before)));
    std::fflush(stdout);
    std::_Exit(0);
}

struct Cost {
    double seconds = 0;
    double bytes = 0;
    bool ok = false;
};

Cost Measure(const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cost-once"), path});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Cost c;
    if (fields.size() == 2) {
        c.seconds = fields[0].toDouble();
        c.bytes = std::max(fields[1].toDouble(), 1.0);
        c.ok = true;
    }
    return c;
}

void BM_CostPerInputByte(benchmark::State& state)
{
    const QString plot = RealisticPlot("real1.plt", 1u << 20);
    const QString data = QStringLiteral(QX_TEST_DATA_DIR "/cost/");
    QStringList files = {
        data + "circle-chords.plt", data + "wedge-chords.plt",    data + "wide-rasters.plt",
        data + "nested-states.pdf", data + "nested-forms.pdf",    data + "nested-inserts.dxf",
        data + "wide-arcs.cgm",     data + "stretched-cells.cgm", data + "run-length-cells.cgm",
        data + "tall-picture.wmf",  data + "page-fills.wmf",      GzipBomb()};
    files += GeneratedFixtures();
    for (auto _ : state) {
        const Cost base = Measure(plot);
        if (!base.ok) {
            state.SkipWithError("the realistic plot did not load");
            return;
        }
        const double baseSize = double(QFileInfo(plot).size());
        for (const QString& f : files) {
            const Cost c = Measure(f);
            const double size = double(QFileInfo(f).size());
            const std::string name = QFileInfo(f).fileName().toStdString();
            if (!c.ok) {
                state.counters[name + "_failed"] = 1;
                continue;
            }
            // Cost per input byte as a multiple of the plot's.
            state.counters[name + "_time_x"] = (c.seconds / size) / (base.seconds / baseSize);
            state.counters[name + "_memory_x"] = (c.bytes / size) / (base.bytes / baseSize);
            state.counters[name + "_s"] = c.seconds;
            state.counters[name + "_MB"] = c.bytes / 1e6;
        }
    }
}

double CgmSeconds(const QString& plot)
{
    auto m = std::make_unique<CZuvezed>();
    LoadDrawingFile(plot, 0, m.get(), 0);
    const auto t = Clock::now();
    std::unique_ptr<CExport> dev;
    int vector = 0;
    constexpr int kCgmFormat = 7;
    qx::exporter::CreateExporter(kCgmFormat, dev, vector,
                                 qx::exporter::ExporterSettings::FromSettings(theSettings));
    if (!dev)
        return 0;
    const double s = dev->GetUnitsPerInch() / 1016.0;
    dev->Begin(Folder().filePath(QStringLiteral("out.cgm")), 0, 0, m->GetPage(0).maxX * s,
               m->GetPage(0).maxY * s, 1);
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(*m, dev.get(), &o);
    dev->End();
    return Seconds(t);
}

void BM_CgmWriterLinear(benchmark::State& state)
{
    const QString small = RealisticPlot("cgm08.plt", 800u << 10);
    const QString mid = RealisticPlot("cgm16.plt", 1600u << 10);
    const QString large = RealisticPlot("cgm32.plt", 3200u << 10);
    double a = 0, m = 0, b = 0;
    for (auto _ : state) {
        a = CgmSeconds(small);
        m = CgmSeconds(mid);
        b = CgmSeconds(large);
    }
    if (a <= 0) {
        state.SkipWithError("no CGM exporter");
        return;
    }
    const auto perByte = [](double seconds, const QString& plot) {
        return seconds / double(QFileInfo(plot).size());
    };
    state.counters["small_s"] = a;
    state.counters["mid_s"] = m;
    state.counters["large_s"] = b;
    state.counters["per_byte_mid_vs_small"] = perByte(m, mid) / perByte(a, small);
    state.counters["per_byte_large_vs_small"] = perByte(b, large) / perByte(a, small);
}

} // namespace

BENCHMARK(BM_CostPerInputByte)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CgmWriterLinear)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--cost-once") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return CostOnce(argv[2]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
