// Repainting text markup: 500 texts of twenty characters and 100 rubber stamps drawn by the
// element kinds into a 1920 x 1080 image, with the glyph cache cold (flushed before every
// repaint) and warm, against QPainterPath::addText filling the same strings at the same sizes.
// The goal: warm, within twice the addText time.
#include "MarkupRepaint.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"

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
constexpr int kTexts = 500;
constexpr int kStamps = 100;
constexpr double kZoom = 0.1;       // device pixels per plotter unit
constexpr double kTextHeight = 200; // 20 pixels

struct Scene {
    std::vector<std::unique_ptr<CAnnotateElement>> elements;
    std::vector<QString> strings;
    std::vector<QPointF> origins;

    Scene()
    {
        LOGFONTW font;
        font.lfHeight = -static_cast<int>(kTextHeight);
        font.SetFaceName(QStringLiteral("Arial"));
        std::mt19937 random(11);
        std::uniform_real_distribution<double> ux(0, kWidth / kZoom - 3000);
        std::uniform_real_distribution<double> uy(0, kHeight / kZoom - 500);
        std::uniform_int_distribution<int> letter(0, 61);
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        for (int i = 0; i < kTexts; ++i) {
            QString s;
            for (int k = 0; k < 20; ++k)
                s += alphabet[letter(random)];
            const double x = ux(random), y = uy(random);
            elements.push_back(std::make_unique<CAnnotateElementText>(
                x, y, -kTextHeight, 0, &font, reinterpret_cast<const char16_t*>(s.utf16())));
            strings.push_back(s);
            origins.emplace_back(x * kZoom, (kHeight / kZoom - y) * kZoom);
        }
        for (int i = 0; i < kStamps; ++i) {
            const double x = ux(random), y = uy(random);
            elements.push_back(std::make_unique<CAnnotateElementStamp>(
                0, x, y, x + 2000, y + 500, RGB(255, 0, 0), RGB(255, 255, 255), &font, u"APPROVED"));
        }
    }
};

void Repaint(benchmark::State& state, bool cold)
{
    const Scene scene;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        if (cold)
            CTrueTypeVectorize::FlushGlyphCache();
        DrawElements(image, scene.elements, kZoom);
    }
}

void TextElementsColdCache(benchmark::State& state)
{
    Repaint(state, true);
}

void TextElementsWarmCache(benchmark::State& state)
{
    Repaint(state, false);
}

// The same strings as painter paths of the same font at the same pixel size; the stamps as
// their text and a rounded frame.
void PainterAddText(benchmark::State& state)
{
    const Scene scene;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(int(kTextHeight * kZoom));
    QFont stampFont(font);
    stampFont.setPixelSize(int(400 * kZoom * 0.8));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::blue);
        for (std::size_t i = 0; i < scene.strings.size(); ++i) {
            QPainterPath path;
            path.addText(scene.origins[i], font, scene.strings[i]);
            painter.drawPath(path);
        }
        for (int i = 0; i < kStamps; ++i) {
            const QPointF at(20.0 * (i % 90), 10.0 * (i % 100));
            painter.setPen(QPen(Qt::red, 3));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(at, QSizeF(200, 50)), 10, 10);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::red);
            QPainterPath path;
            path.addText(at + QPointF(10, 40), stampFont, QStringLiteral("APPROVED"));
            painter.drawPath(path);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(TextElementsColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(TextElementsWarmCache)->Unit(benchmark::kMillisecond);
BENCHMARK(PainterAddText)->Unit(benchmark::kMillisecond);

} // namespace

QX_GUI_BENCHMARK_MAIN()
