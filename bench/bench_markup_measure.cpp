// Repainting measurement markup: 500 dimension lines and 100 hatched areas drawn by the element
// kinds into a 1920 x 1080 image with a warm glyph cache, against a QPainter drawing the same
// lines, arrowheads, outlines, hatch lines and texts (as painter paths) directly. The goal: within
// twice the direct time.
#include "MarkupRepaint.h"
#include "markup/elements/AnnotateElementMeasure.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDimensions = 500;
constexpr int kAreas = 100;
// Device pixels per plotter unit: the image covers 19200 x 10800 units.
constexpr double kZoom = 0.1;
constexpr double kTextHeight = 150;
constexpr double kHatch = 80;

// Keeps the elements beside the same geometry in device pixels for the direct painter. texts and
// textAt are parallel, with an entry pushed to both for each element, dimensions first and then
// areas.
struct Scene {
    std::vector<std::unique_ptr<CAnnotateElement>> elements;
    std::vector<std::array<QPointF, 2>> lines;
    std::vector<std::vector<QPointF>> outlines;
    std::vector<QString> texts;
    std::vector<QPointF> textAt;

    Scene()
    {
        LOGFONTW font;
        // A negative height in a LOGFONT asks for the character height, not the cell height.
        font.lfHeight = -static_cast<int>(kTextHeight);
        font.SetFaceName(QStringLiteral("Arial"));
        std::mt19937 random(5);
        // The margins leave room for the longest shape: x stays below 16200 and a length below
        // 2500, so the right end stays below 18700 of 19200 units.
        std::uniform_real_distribution<double> ux(500, kWidth / kZoom - 3000);
        std::uniform_real_distribution<double> uy(500, kHeight / kZoom - 1500);
        std::uniform_real_distribution<double> length(500, 2500);
        // Turns the upward plotter y into the downward image y while scaling: y = 9300 becomes
        // (10800 - 9300) * 0.1 = 150 pixels.
        auto device = [](double x, double y) { return QPointF(x * kZoom, (kHeight / kZoom - y) * kZoom); };
        for (int i = 0; i < kDimensions; ++i) {
            const DPOINT a{ux(random), uy(random)};
            const DPOINT b{a.x + length(random), a.y};
            auto d =
                std::make_unique<CAnnotateElementDimensionLine>(-kTextHeight, &font, &a, &b, 3, 100, 1, 2, 0);
            QString text;
            // The text is taken from the element itself, so the direct painter draws the same
            // string without formatting the measurement again.
            d->GetText(&text);
            texts.push_back(text);
            double tx = 0, ty = 0;
            d->GetTextOrigo(&tx, &ty);
            // Half the width and half the extent are taken off to get from the text's middle to
            // the lower left point where addText starts its baseline.
            textAt.push_back(device(tx - d->GetTextWidth() / 2, ty - d->GetTextExtent() / 2));
            // The line is placed 350 units above the measured points, which is 35 pixels on the
            // image.
            lines.push_back({device(a.x, a.y + 350), device(b.x, b.y + 350)});
            elements.push_back(std::move(d));
        }
        for (int i = 0; i < kAreas; ++i) {
            const double x = ux(random), y = uy(random), w = length(random), h = length(random) / 2;
            // The first corner is repeated at the end, because the direct painter draws this as a
            // polyline, which does not close itself.
            const std::vector<DPOINT> points{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
            auto area =
                std::make_unique<CAnnotateElementArea>(-kTextHeight, &font, 5, points.data(), 0, 1, 2);
            area->SetFillStyle(4);
            area->SetHatchSpacing(kHatch);
            QString text;
            area->GetText(&text);
            texts.push_back(text);
            // The text starts 1.5 text heights below the lower left corner: 225 units, or 22.5
            // pixels.
            textAt.push_back(device(x, y - 1.5 * kTextHeight));
            std::vector<QPointF> q;
            for (const DPOINT& p : points)
                q.push_back(device(p.x, p.y));
            outlines.push_back(std::move(q));
            elements.push_back(std::move(area));
        }
    }
};

void MeasureElementsRepaint(benchmark::State& state)
{
    const Scene scene;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        DrawElements(image, scene.elements, kZoom);
    }
}

void DirectPainterRepaint(benchmark::State& state)
{
    const Scene scene;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(int(kTextHeight * kZoom));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const double step = kHatch * kZoom;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::blue, 0));
        for (const auto& line : scene.lines) {
            painter.drawLine(line[0], line[1]);
            // Runs from the measured point, 35 pixels below the dimension line, to 5 pixels beyond
            // the line.
            painter.drawLine(line[0] + QPointF(0, 35), line[0] - QPointF(0, 5));
            painter.drawLine(line[1] + QPointF(0, 35), line[1] - QPointF(0, 5));
            // The tip sits on the line's end and the base lies 10 pixels inwards, 4 pixels wide.
            // The tail below mirrors it.
            const QPointF head[3] = {line[0], line[0] + QPointF(10, 2), line[0] + QPointF(10, -2)};
            painter.setBrush(Qt::blue);
            painter.drawPolygon(head, 3);
            const QPointF tail[3] = {line[1], line[1] + QPointF(-10, 2), line[1] + QPointF(-10, -2)};
            painter.drawPolygon(tail, 3);
        }
        painter.setBrush(Qt::NoBrush);
        for (const auto& outline : scene.outlines) {
            painter.drawPolyline(outline.data(), int(outline.size()));
            // Hatching the whole bounding box matches the area because the outlines are upright
            // rectangles; another shape would get lines outside it.
            const QRectF box = QPolygonF(QList<QPointF>(outline.begin(), outline.end())).boundingRect();
            for (double y = box.top() + step; y < box.bottom(); y += step)
                painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
            for (double x = box.left() + step; x < box.right(); x += step)
                painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        }
        // Text is filled without a pen, since stroking the glyph outlines too would thicken the
        // letters.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::blue);
        for (std::size_t i = 0; i < scene.texts.size(); ++i) {
            // The path is rebuilt on each pass, so turning the string into outlines is part of the
            // direct time.
            QPainterPath path;
            path.addText(scene.textAt[i], font, scene.texts[i]);
            painter.drawPath(path);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(MeasureElementsRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPainterRepaint)->Unit(benchmark::kMillisecond);

} // namespace

QX_GUI_BENCHMARK_MAIN()
