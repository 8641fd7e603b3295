// Markup editing in the view of a page with 100,000 markup rectangles in a 1920 x 1080 window,
// with a markup list that lists every element each time it is filled: a rectangle drawn by a drag
// (press, move, release, then the list refill and the window's repaint that follow) and the OK of
// a text's property sheet (its eight changes, one list refill, the repaint), beside a full repaint
// of the window in the same run.
#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/DeviceContext.h"

#include "BenchMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWindowW = 1920;
constexpr int kWindowH = 1080;
constexpr int kRectangles = 100000;
constexpr int kPage = 40000;

// A frame whose markup list reads every row as the list pane does.
class ListingFrame : public qx::docview::CFrameServices {
public:
    void BeginProgress(int, int) override {}
    BOOL EndProgress() override { return TRUE; }
    BOOL SetStatusMessage(const QString&) override { return TRUE; }
    CQuorvexDoc* GetPagesPaneDocument() const override { return nullptr; }
    void SetPagesPaneDocument(CQuorvexView*, CQuorvexDoc*) override {}
    void UpdatePageThumbnail(int) override {}
    void UpdatePageCombo(int, int) override {}
    void UpdateScaleCombo(int, int) override {}
    void SetZoomText(const QString&) override {}
    bool IsUnattended() const override { return false; }
    void FillMarkupList(CQuorvexView*, CAnnotate* markup) override
    {
        int count = 0;
        if (!markup || FAILED(markup->GetElementCount(&count)))
            return;
        for (int i = 0; i < count; ++i) {
            int id = 0, type = 0, layer = 0, page = 0;
            SYSTEMTIME created{}, modified{};
            QString author, modifier, text;
            markup->GetElementListInfo(i, &id, &type, &created, &author, &modified, &modifier, &layer, &page,
                                       &text);
            benchmark::DoNotOptimize(id);
        }
        ++fills;
    }
    int fills = 0;
};

// The property sheet answers OK with a new text.
class OkSheet : public qx::docview::CMarkupDialogs {
public:
    bool RunElementSheet(qx::docview::ELEMENTSHEET& sheet) override
    {
        sheet.text = (++round % 2) ? QStringLiteral("REV B") : QStringLiteral("REV C");
        sheet.linkMode = 1;
        sheet.hyperlink = QStringLiteral("http://example.org/rev");
        return true;
    }
    int round = 0;
};

struct MarkedWindow {
    QTemporaryDir dir;
    ListingFrame frame;
    OkSheet sheet;
    CQuorvexDoc doc;
    CQuorvexView view;
    QImage window{kWindowW, kWindowH, QImage::Format_RGB32};
    bool ready = false;

    MarkedWindow()
    {
        qx::docview::SetFrameServices(&frame);
        qx::docview::SetMarkupDialogs(&sheet);
        theSettings.SnapEnabled = 0;
        theSettings.EditAfterCreate = 0;
        theSettings.MaxBitmapSize = 512;
        const QString path = dir.filePath(QStringLiteral("sheet.plt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("IN;SP1;PU0,0;PD%1,0,%1,%1,0,%1,0,0;PU;SP0;").arg(kPage).toLatin1());
        file.close();
        if (!doc.OnOpenDocument(path))
            return;
        CAnnotate* markup = doc.GetAnnotate();
        // Rectangles of 100 units on a 320-unit grid: spread over the page, none overlapping.
        for (int i = 0; i < kRectangles; ++i) {
            const double x = (i % 125) * 320.0, y = (i / 125) * 50.0;
            markup->AddElement(std::make_unique<CAnnotateElementRectangle>(x, y, x + 100, y + 40), TRUE,
                               FALSE);
        }
        LOGFONTW font;
        font.lfHeight = -400;
        font.lfWeight = 400;
        font.SetFaceName(QStringLiteral("Arial"));
        markup->AddElement(std::make_unique<CAnnotateElementText>(2000, 2000, -400, 0, &font, u"REV A"), TRUE,
                           FALSE);
        view.SetDocument(&doc);
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(kWindowW, kWindowH);
        view.show();
        QApplication::processEvents();
        view.SetZoom(static_cast<double>(kWindowH) / kPage);
        view.UpdateLayout(TRUE);
        Paint();
        ready = true;
    }
    ~MarkedWindow()
    {
        qx::docview::SetMarkupDialogs(nullptr);
        qx::docview::SetFrameServices(nullptr);
    }
    void Paint()
    {
        qx::CDeviceContext dc(window);
        view.OnDraw(dc);
        benchmark::DoNotOptimize(window.constBits());
    }
};

MarkedWindow& Window()
{
    // Made once and never taken down: its widgets must not outlive the application object.
    static auto* w = new MarkedWindow;
    return *w;
}

void BM_FullRepaint(benchmark::State& state)
{
    MarkedWindow& w = Window();
    if (!w.ready) {
        state.SkipWithError("the page could not be written or read");
        return;
    }
    for (auto _ : state) {
        w.view.RedrawDrawing();
        w.Paint();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_RectangleByDrag(benchmark::State& state)
{
    MarkedWindow& w = Window();
    if (!w.ready) {
        state.SkipWithError("the page could not be written or read");
        return;
    }
    if (w.view.GetToolMode() != TOOLMODE_MARKUPDRAW)
        w.view.OnCommand(32886);
    int step = 0;
    for (auto _ : state) {
        const int x = 200 + (++step % 50) * 20;
        w.view.OnLButtonDown(1, QPoint(x, 300));
        w.view.OnMouseMove(1, QPoint(x + 100, 360));
        w.view.OnLButtonUp(0, QPoint(x + 100, 360));
        // The queued list refill and the window's own repaint.
        QApplication::processEvents();
    }
    state.counters["list fills"] = w.frame.fills;
}
BENCHMARK(BM_RectangleByDrag)->Unit(benchmark::kMillisecond);

void BM_TextPropertiesOk(benchmark::State& state)
{
    MarkedWindow& w = Window();
    if (!w.ready) {
        state.SkipWithError("the page could not be written or read");
        return;
    }
    if (w.view.GetToolMode() == TOOLMODE_MARKUPDRAW)
        w.view.OnCommand(32886);
    CAnnotate* markup = w.doc.GetAnnotate();
    for (auto _ : state) {
        markup->SelectElementByIndex(kRectangles);
        w.view.OnElementProperties();
        // The one list refill of the eight changes and the window's own repaint.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TextPropertiesOk)->Unit(benchmark::kMillisecond);

} // namespace

QX_WIDGET_BENCHMARK_MAIN()
