// Repainting a page of markup: 2,000 cross-hatched rectangles and 200 freehand strokes of 1,000
// points drawn by the element kinds into a 1920 x 1080 image, against a QPainter drawing the same
// outlines, strokes and hatch lines directly. Both at zoom 1 and at zoom 0.05 (the whole page of
// a large plot on the screen). The goal: the elements within twice the direct time.
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "platform/DeviceContext.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLine>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRectangles = 2000;
constexpr int kStrokes = 200;
constexpr int kStrokePoints = 1000;
constexpr double kHatchPixels = 8.0;

// Benchmark arguments are integers, so the zoom travels as a code: 0 stands for 1.0 and any other
// value for 0.05.
double ZoomOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? 1.0 : 0.05;
}

// The same scene in plotter units for a zoom: it always fills the image.
struct Scene {
    double zoom;
    int pageWidth;
    int pageHeight;
    std::vector<std::unique_ptr<CAnnotateElement>> elements;

    // Page size is image size divided by zoom, so zoom 0.05 gives 38400 x 21600 units, which
    // shrink back to 1920 x 1080 pixels.
    explicit Scene(double z) : zoom(z), pageWidth(int(kWidth / z)), pageHeight(int(kHeight / z))
    {
        // The fixed seed gives both benchmarks the same shapes for a given zoom. Adding or
        // reordering draws changes everything generated after them.
        std::mt19937 random(7);
        // The margin exceeds the 60 by 40 pixel rectangle, so each one stays on the page: at zoom
        // 1, x is below 1840 and the right edge below 1900.
        std::uniform_real_distribution<double> ux(0, pageWidth - 80 / z);
        std::uniform_real_distribution<double> uy(0, pageHeight - 60 / z);
        for (int i = 0; i < kRectangles; ++i) {
            const double x = ux(random);
            const double y = uy(random);
            auto rect = std::make_unique<CAnnotateElementRectangle>(x, y, x + 60 / z, y + 40 / z);
            rect->SetFillStyle(4);
            // Dividing by the zoom keeps the hatch 8 pixels apart on the image; at zoom 0.05 that
            // is 160 units.
            rect->SetHatchSpacing(kHatchPixels / z);
            elements.push_back(std::move(rect));
        }
        // A stroke moves at most 3 pixels per point on each axis, whichever zoom is used.
        std::uniform_real_distribution<double> step(-3 / z, 3 / z);
        for (int i = 0; i < kStrokes; ++i) {
            std::vector<DPOINT> points(kStrokePoints);
            DPOINT p{ux(random), uy(random)};
            for (DPOINT& q : points) {
                // The clamped position is the start of the next step, so a stroke that reaches the
                // page edge continues from there instead of drifting away outside.
                p.x = std::clamp(p.x + step(random), 0.0, double(pageWidth));
                p.y = std::clamp(p.y + step(random), 0.0, double(pageHeight));
                q = p;
            }
            elements.push_back(std::make_unique<CAnnotateElementFreeHand>(kStrokePoints, points.data()));
        }
    }
};

void MarkupElementsRepaint(benchmark::State& state)
{
    // Built before the timed loop, so creating the elements is not part of the result.
    const Scene scene(ZoomOf(state));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The device context is made anew for each repaint, so its setup is timed, as the
        // QPainter's is in the direct version.
        qx::CDeviceContext dc(image);
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(255, 0, 0)));
        MARKUPDRAWCONTEXT c;
        c.dc = &dc;
        c.zoom = scene.zoom;
        c.pageWidth = scene.pageWidth;
        c.pageHeight = scene.pageHeight;
        for (const auto& e : scene.elements)
            e->Draw(&c);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same geometry straight into a QPainter: rectangle outlines, their horizontal and vertical
// hatch lines, and the strokes as polylines.
void DirectPainterRepaint(benchmark::State& state)
{
    const Scene scene(ZoomOf(state));
    const double z = scene.zoom;
    std::vector<QRect> boxes;
    std::vector<std::vector<QPoint>> strokes;
    for (const auto& e : scene.elements) {
        if (e->GetType() == qx::markup::kRectangle) {
            double l = 0, b = 0, r = 0, t = 0;
            e->GetBoundary(&l, &b, &r, &t);
            // Plotter y grows upwards and image y downwards, so the top edge t gives the smaller
            // image y. At zoom 0.05, t = 21000 becomes (21600 - 21000) * 0.05 = 30.
            boxes.emplace_back(QPoint(int(l * z), int((scene.pageHeight - t) * z)),
                               QPoint(int(r * z), int((scene.pageHeight - b) * z)));
        } else {
            // The cast holds because Scene adds just rectangles and freehand strokes. A third kind
            // would need its own branch before this one.
            const auto* stroke = static_cast<const CAnnotateElementFreeHand*>(e.get());
            double x = 0, y = 0;
            stroke->GetPosition(&x, &y);
            std::vector<QPoint> q;
            for (const DPOINT& p : stroke->GetPoints())
                q.emplace_back(int((x + p.x) * z), int((scene.pageHeight - y - p.y) * z));
            strokes.push_back(std::move(q));
        }
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<QLine> hatch;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
        painter.setPen(QPen(Qt::red, 0));
        for (const QRect& box : boxes) {
            const QPoint ring[5] = {box.topLeft(), box.bottomLeft(), box.bottomRight(), box.topRight(),
                                    box.topLeft()};
            painter.drawPolyline(ring, 5);
            // Clearing keeps the vector's capacity, so later boxes seldom allocate.
            hatch.clear();
            // Starts one spacing inside and stops before the bottom edge, so no hatch line falls
            // on the outline: a box 40 pixels high gets lines at 8, 16, 24 and 32.
            for (double y = box.top() + kHatchPixels; y < box.bottom(); y += kHatchPixels)
                hatch.emplace_back(box.left(), int(y), box.right(), int(y));
            for (double x = box.left() + kHatchPixels; x < box.right(); x += kHatchPixels)
                hatch.emplace_back(int(x), box.top(), int(x), box.bottom());
            painter.drawLines(hatch.data(), int(hatch.size()));
        }
        for (const auto& q : strokes)
            painter.drawPolyline(q.data(), int(q.size()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(MarkupElementsRepaint)->Arg(0)->Arg(1)->ArgName("zoom_1_or_0.05")->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPainterRepaint)->Arg(0)->Arg(1)->ArgName("zoom_1_or_0.05")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
