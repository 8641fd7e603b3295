// Comparing two A0 sheets scanned at 300 dpi as Group 4 TIFF (9933 x 14043 pixels), the second a
// revision of the first: saving the comparison as a PNG at 300 dpi and one repaint of the
// comparison in a 1920 x 1080 window at the zoom that fits the page, beside ImageMagick's
// `compare` writing its difference picture of the same two files to a PNG in the same run. The
// ratio ours / peer of the save is printed at the end (below 1: ours is faster).
#include "Group4Tiff.h"
#include "RatioReporter.h"

#include "app/Settings.h"
#include "codec/G4Bits.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "platform/DeviceContext.h"
#include "platform/Process.h"
#include "platform/TempFile.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 9933;
constexpr int kHeight = 14043;

QString Folder()
{
    static const QString folder = [] {
        const QString f = qx::PrivateTempFolder() + QStringLiteral("/bench-compare");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// A frame, a grid of lines and a column of slanted bands; the revision moves every fifth grid
// line and the bands a little.
QString Sheet(bool revised)
{
    const QString path = Folder() + (revised ? QStringLiteral("/rev-b.tif") : QStringLiteral("/rev-a.tif"));
    if (QFile::exists(path))
        return path;
    qx::bench::WriteGroup4Tiff(path, kWidth, kHeight, 300.0, [revised](std::uint32_t row, BYTE* bits) {
        const int y = static_cast<int>(row);
        if (y < 150 || y >= kHeight - 150 || y % 350 < 3) {
            qx::g4::SetBitRun(bits, 150, kWidth - 150);
            return;
        }
        qx::g4::SetBitRun(bits, 150, 156);
        qx::g4::SetBitRun(bits, kWidth - 156, kWidth - 150);
        for (int i = 0, x = 600; x < kWidth - 600; ++i, x += 325) {
            const int shift = revised && i % 5 == 0 ? 40 : 0;
            qx::g4::SetBitRun(bits, x + shift, x + shift + 3);
        }
        for (int band = 0; band < 8; ++band) {
            const int x = (y / 2 + band * 1200 + (revised ? 12 : 0)) % (kWidth - 20);
            qx::g4::SetBitRun(bits, x, x + 4);
        }
    });
    return path;
}

// The first sheet open, compared with the revision.
CQuorvexDoc* Document()
{
    static std::unique_ptr<CQuorvexDoc> doc = [] {
        auto opened = std::make_unique<CQuorvexDoc>();
        if (!opened->OnOpenDocument(Sheet(false)) || FAILED(opened->LoadCompareFile(Sheet(true))))
            return std::unique_ptr<CQuorvexDoc>();
        return opened;
    }();
    return doc.get();
}

void OursSave(benchmark::State& state)
{
    CQuorvexDoc* doc = Document();
    if (!doc) {
        state.SkipWithError("the sheets could not be written or read");
        return;
    }
    theSettings.CompareSaveDpi = 300;
    theSettings.CompareSaveScale = 1.0;
    const QString out = Folder() + QStringLiteral("/ours.png");
    // The PNG entry of the save dialog, answered at once.
    QXCFileDialog::SetModalRunner([out](QXCFileDialog& dialog) {
        dialog.SetFilterIndex(2);
        dialog.selectFile(out);
        return int(QDialog::Accepted);
    });
    for (auto _ : state)
        if (!doc->SaveComparison(0xFFFFFF, 0))
            state.SkipWithError("the comparison was not saved");
    QXCFileDialog::SetModalRunner(nullptr);
}

void PeerSave(benchmark::State& state)
{
    qx::ProcessOptions options;
    options.timeoutMs = 600000;
    for (auto _ : state) {
        // `compare` answers 1 when the pictures differ, which they do.
        const auto result =
            qx::RunProgram(QStringLiteral("compare"),
                           {Sheet(false), Sheet(true), Folder() + QStringLiteral("/peer.png")}, options);
        if (!result.started || result.timedOut || result.crashed)
            state.SkipWithError("ImageMagick's compare did not run");
    }
}

void OursRepaint(benchmark::State& state)
{
    CQuorvexDoc* doc = Document();
    if (!doc) {
        state.SkipWithError("the sheets could not be written or read");
        return;
    }
    CQuorvexView view;
    view.SetDocument(doc);
    view.setFrameStyle(QFrame::NoFrame);
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    view.ZoomAll();
    QImage window(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        view.RedrawDrawing();
        qx::CDeviceContext dc(window);
        view.OnDraw(dc);
    }
}

BENCHMARK(OursSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeerSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OursRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Save comparison: ours / peer", "OursSave/iterations:1/real_time",
                        "PeerSave/iterations:1/real_time");
    benchmark::Shutdown();
    return 0;
}
