// HP-GL/2 output of a busy A0 plot: a million vectors written plain and encoded, the written
// files read back by our reader, and, in the same run, pstoedit's HP-GL/2 driver converting our
// PDF of the same page (the peer a user would otherwise reach for). Bytes written are reported
// next to the times.
#include "BenchMain.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/hpgl/HPGLExport.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "RandomLinePage.h"

#include <algorithm>
#include <memory>
#include <random>

namespace {

// A0 landscape in plotter units.
constexpr int kPageW = 47520;
constexpr int kPageH = 33600;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

CZuvezed& Plot()
{
    static std::unique_ptr<CZuvezed> model = MakeRandomLinePage({kPageW, kPageH, 1000000, 400, 5000, 11});
    return *model;
}

QString Convert(int format, int encoded, const QString& name)
{
    theSettings.HpglEncoded = encoded;
    std::unique_ptr<CExport> dev;
    int vectorPdf = 0;
    qx::exporter::CreateExporter(format, dev, vectorPdf,
                                 qx::exporter::ExporterSettings::FromSettings(theSettings));
    const QString out = Folder().filePath(name);
    const double s = dev->GetUnitsPerInch() / 1016.0;
    dev->Begin(out, 0, 0, Plot().GetPage(0).maxX * s, Plot().GetPage(0).maxY * s, 1);
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(Plot(), dev.get(), &o);
    dev->End();
    return out;
}

void BM_WriteHpgl(benchmark::State& state)
{
    const int encoded = int(state.range(0));
    Plot();
    QString out;
    for (auto _ : state)
        out = Convert(9, encoded, QString("plot%1.plt").arg(encoded));
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_WriteHpgl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadBack(benchmark::State& state)
{
    const QString file = Convert(9, int(state.range(0)), QString("back%1.plt").arg(state.range(0)));
    for (auto _ : state) {
        CZuvezed back;
        qx::model::LoadDrawingFile(file, 0, &back, 0);
        benchmark::DoNotOptimize(back.GetPagesBuilt());
    }
}
BENCHMARK(BM_ReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PeerPstoedit(benchmark::State& state)
{
    const QString pdf = Convert(1, 0, "plot.pdf");
    const QString out = Folder().filePath("peer.plt");
    for (auto _ : state) {
        qx::ProcessOptions options;
        options.timeoutMs = 600000;
        const qx::ProcessResult r = qx::RunProgram("pstoedit", {"-f", "hpgl:-hpgl2", pdf, out}, options);
        if (r.exitCode != 0) {
            state.SkipWithError("pstoedit failed");
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_PeerPstoedit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

QX_GUI_BENCHMARK_MAIN()
