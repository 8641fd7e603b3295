// The markup container over a page of 10,000 elements at 1920 x 1080: painting it (plain and
// anti-aliased) beside a QPainter drawing the same outlines in the same run, and the hover that
// runs on every mouse move. The goal: the container within twice QPainter's time.
#include "RatioReporter.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "platform/DeviceContext.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

namespace {

// Draws one fixed set of random shapes into an image in memory, once through the markup container
// and once with direct QPainter calls. Shapes() feeds both sides, so their times cover the same
// outlines; Markup() turns the shapes into elements on first use, and the draw and hover
// benchmarks then share that container. main runs everything under a reporter that keeps the times
// and prints container / QPainter for each quality setting.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kElements = 10000;

struct Shape {
    bool line;
    int x1, y1, x2, y2;
    COLORREF color;
};

// Lines and unfilled rectangles in a handful of colours, at zoom 1 (model = pixels).
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::mt19937 rng(41);
        // The start stays 60 short of the far edges and a step is 5 to 60, so no end leaves the
        // page: x1 = 1860 with a step of 60 ends at 1920. Steps are positive, so x1 < x2 and y1 <
        // y2 hold for each shape.
        std::uniform_int_distribution<int> x(0, kWidth - 60), y(0, kHeight - 60), d(5, 60), c(0, 3);
        const COLORREF colors[] = {0x0000FF, 0x00AA00, 0xFF0000, 0x000000};
        std::vector<Shape> s;
        for (int i = 0; i < kElements; ++i) {
            const int x1 = x(rng), y1 = y(rng);
            s.push_back({i % 2 == 0, x1, y1, x1 + d(rng), y1 + d(rng), colors[c(rng)]});
        }
        return s;
    }();
    return shapes;
}

CAnnotate& Markup()
{
    // Built once and never deleted, so no destructor runs after main's application object is gone.
    static CAnnotate* markup = [] {
        auto* a = new CAnnotate;
        a->SetPageSize(kWidth, kHeight);
        for (const Shape& s : Shapes()) {
            std::unique_ptr<CAnnotateElement> e;
            if (s.line)
                e = std::make_unique<CAnnotateElementLine>(s.x1, s.y1, s.x2, s.y2);
            else
                e = std::make_unique<CAnnotateElementRectangle>(s.x1, s.y1, s.x2, s.y2);
            e->SetAttributes(s.color, s.color, 0, 1, 0, FALSE, 0, 0);
            a->AddElement(std::move(e), FALSE, FALSE);
        }
        return a;
    }();
    return *markup;
}

void BM_AnnotateDraw(benchmark::State& state)
{
    // HQ is a global default, so the old value is kept and put back after the loop; otherwise the
    // benchmarks that run later would inherit this one's setting.
    const int hq = theMarkupDefaults.HQ;
    theMarkupDefaults.HQ = static_cast<int>(state.range(0));
    CAnnotate& a = Markup();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const RECT clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        image.fill(Qt::white);
        qx::CDeviceContext dc(image);
        a.Draw(&dc, 1.0, 0, 0, 0.0, &clip, FALSE, FALSE, FALSE, FALSE, FALSE, 0xFFFFFF, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
    theMarkupDefaults.HQ = hq;
}
BENCHMARK(BM_AnnotateDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QPainterSameShapes(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        for (const Shape& s : Shapes()) {
            p.setPen(QColor(GetRValue(s.color), GetGValue(s.color), GetBValue(s.color)));
            // Here y is turned over: y = 100 lands on row 980. For a rectangle the larger y
            // becomes the top, so y1 = 100 and y2 = 130 give rows 950 to 980.
            if (s.line)
                p.drawLine(s.x1, kHeight - s.y1, s.x2, kHeight - s.y2);
            else
                p.drawRect(QRect(QPoint(s.x1, kHeight - s.y2), QPoint(s.x2, kHeight - s.y1)));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterSameShapes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnnotateHover(benchmark::State& state)
{
    CAnnotate& a = Markup();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kWidth), y(0, kHeight);
    for (auto _ : state) {
        const POINT p{x(rng), y(rng)};
        a.OnMouseMove(0, p, p);
    }
}
BENCHMARK(BM_AnnotateHover)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones with their Arg value; when one is absent, for
    // example filtered out, no ratio is printed.
    reporter.PrintRatio("draw / QPainter (plain)", "BM_AnnotateDraw/0", "BM_QPainterSameShapes/0");
    reporter.PrintRatio("draw / QPainter (anti-aliased)", "BM_AnnotateDraw/1", "BM_QPainterSameShapes/1");
    benchmark::Shutdown();
    return 0;
}
