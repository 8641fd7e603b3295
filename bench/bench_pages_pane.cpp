// The "Pages" pane filled for a 500-page plot of a few hundred vectors a page, until every page
// has its thumbnail, beside `pdftoppm -scale-to 120` making the same number of thumbnails from the
// same pages written as a PDF by our PDF writer, in the same run. The ratio ours / peer is printed
// at the end (below 1: the fill is faster).
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/MainFrame.h"
#include "frame/PageListControl.h"
#include "platform/Process.h"

#include "PrivateProfile.h"
#include "RatioReporter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kPages = 500;
constexpr int kVectorsPerPage = 300;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// An A3 landscape sheet per page: a frame and short strokes in four pens, seeded.
QString Plot()
{
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("pages500.plt"));
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> x(0, 16800), y(0, 11880), d(-600, 600), pen(1, 4);
        QByteArray text = "IN;";
        for (int page = 0; page < kPages; ++page) {
            text += "SP1;PU0,0;PD16800,0,16800,11880,0,11880,0,0;PU;";
            for (int i = 0; i < kVectorsPerPage; ++i) {
                if (i % 50 == 0)
                    text += "SP" + QByteArray::number(pen(rng)) + ';';
                const int x1 = x(rng), y1 = y(rng);
                text += "PU" + QByteArray::number(x1) + ',' + QByteArray::number(y1) + ";PD" +
                        QByteArray::number(std::clamp(x1 + d(rng), 0, 16800)) + ',' +
                        QByteArray::number(std::clamp(y1 + d(rng), 0, 11880)) + ';';
            }
            text += "PU;PG;";
        }
        QFile out(p);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return QString();
        return p;
    }();
    return path;
}

struct World {
    QTemporaryDir home;
    std::unique_ptr<CMainFrame> frame;
    CQuorvexDoc document;
    std::unique_ptr<CQuorvexView> view;
    QString pdf;
    bool ok = false;

    World()
    {
        qx::bench::UsePrivateProfile(home);
        theSettings.PageThumbnails = 1;
        frame = std::make_unique<CMainFrame>(nullptr);
        if (Plot().isEmpty() || !document.OnOpenDocument(Plot()) || document.GetPageCount() != kPages)
            return;
        view = std::make_unique<CQuorvexView>();
        view->SetDocument(&document);
        pdf = Folder().filePath(QStringLiteral("pages500.pdf"));
        ok = document.ConvertTo(pdf, 1, nullptr, 0, nullptr);
    }
};

// Made at first use and gone before the application object, as widgets must.
std::unique_ptr<World> g_world;
World& TheWorld()
{
    if (!g_world)
        g_world = std::make_unique<World>();
    return *g_world;
}

void OursFillPagesPane(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the plot or its PDF could not be made");
        return;
    }
    for (auto _ : state) {
        w.frame->FillPagesPane(w.view.get(), &w.document);
        if (w.frame->GetPageList()->count() != kPages)
            state.SkipWithError("not every page has its thumbnail");
        QApplication::processEvents();
    }
}

void PeerPdftoppm(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the plot or its PDF could not be made");
        return;
    }
    qx::ProcessOptions options;
    options.timeoutMs = 600000;
    for (auto _ : state) {
        if (!qx::RunProgram(QStringLiteral("pdftoppm"),
                            {"-scale-to", "120", "-png", w.pdf, Folder().filePath(QStringLiteral("thumb"))},
                            options)
                 .Succeeded())
            state.SkipWithError("pdftoppm failed");
    }
}

BENCHMARK(OursFillPagesPane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PeerPdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("FillPagesPane: ours / pdftoppm", "OursFillPagesPane/iterations:3/real_time",
                        "PeerPdftoppm/iterations:3/real_time");
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
