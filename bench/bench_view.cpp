// Painting the view of a page of a million vectors in a 1920 x 1080 window: a repaint from the
// page cache beside a full rendering, a scroll step with the window cache, which renders the
// visible part again, and the mouse tools' feedback: one step of a zoom-window band with the
// repaint it causes, and a mouse move of the line-measuring tool that snaps to the drawing.
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "platform/DeviceContext.h"

#include "MillionVectorPlot.h"

#include "BenchMain.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kWindowW = 1920;
constexpr int kWindowH = 1080;

// One document for every benchmark: writing and reading a million vectors takes a while.
CQuorvexDoc* Document()
{
    static QTemporaryDir dir;
    static std::unique_ptr<CQuorvexDoc> doc = [] {
        const QString path = dir.filePath(QStringLiteral("million.plt"));
        if (!WriteMillionVectorPlot(path))
            return std::unique_ptr<CQuorvexDoc>();
        auto opened = std::make_unique<CQuorvexDoc>();
        if (!opened->OnOpenDocument(path))
            return std::unique_ptr<CQuorvexDoc>();
        return opened;
    }();
    return doc.get();
}

// A view of the page at `zoom` with a cache limit of `megabytes`, painted once.
struct PaintedWindow {
    CQuorvexView view;
    QImage window{kWindowW, kWindowH, QImage::Format_RGB32};

    PaintedWindow(double zoom, int megabytes)
    {
        theSettings.MaxBitmapSize = megabytes;
        view.SetDocument(Document());
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(kWindowW, kWindowH);
        view.show();
        QApplication::processEvents();
        view.SetZoom(zoom);
        view.UpdateLayout(TRUE);
        Paint();
    }
    void Paint()
    {
        qx::CDeviceContext dc(window);
        view.OnDraw(dc);
    }
};

void BM_FullRender(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    PaintedWindow w(1080.0 / kMillionPlotH, 512);
    for (auto _ : state) {
        w.view.RedrawDrawing();
        w.Paint();
    }
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond);

void BM_RepaintFromPageCache(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    PaintedWindow w(1080.0 / kMillionPlotH, 512);
    for (auto _ : state)
        w.Paint();
}
BENCHMARK(BM_RepaintFromPageCache)->Unit(benchmark::kMillisecond);

void BM_ScrollStepWithWindowCache(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    // Four windows wide and high: far more than a one-megabyte cache holds.
    PaintedWindow w(4 * 1080.0 / kMillionPlotH, 1);
    int step = 0;
    for (auto _ : state) {
        w.view.horizontalScrollBar()->setValue((++step % 8) * 120);
        w.Paint();
    }
}
BENCHMARK(BM_ScrollStepWithWindowCache)->Unit(benchmark::kMillisecond);

void BM_BandStep(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    PaintedWindow w(1080.0 / kMillionPlotH, 512);
    theSettings.FilledZoomWindow = 1;
    w.view.OnCommand(ID_ZOOM_WINDOW);
    if (w.view.GetToolMode() != TOOLMODE_ZOOMWINDOW)
        w.view.OnCommand(ID_ZOOM_WINDOW);
    w.view.OnLButtonDown(1, QPoint(400, 300));
    int step = 0;
    for (auto _ : state) {
        ++step;
        w.view.OnMouseMove(1, QPoint(900 + step % 40, 700 + step % 30));
        // The paint the step asked for: the band's old and new rectangles.
        QApplication::processEvents();
    }
    w.view.OnLButtonUp(0, QPoint(400, 300));
}
BENCHMARK(BM_BandStep)->Unit(benchmark::kMillisecond);

void BM_SnappedMeasureMove(benchmark::State& state)
{
    if (!Document()) {
        state.SkipWithError("the plot could not be written or read");
        return;
    }
    PaintedWindow w(1080.0 / kMillionPlotH, 512);
    theSettings.SnapEnabled = 1;
    theSettings.SnapModes = 7;
    w.view.OnCommand(ID_MEASURE_LINE);
    int step = 0;
    for (auto _ : state) {
        ++step;
        w.view.OnMouseMove(0, QPoint(300 + (step * 37) % 1200, 200 + (step * 53) % 700));
    }
}
BENCHMARK(BM_SnappedMeasureMove)->Unit(benchmark::kMillisecond);

} // namespace

QX_WIDGET_BENCHMARK_MAIN()
