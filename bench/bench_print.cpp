// Printing large pages: a page of a million vectors and a 14,400 x 19,200 one-bit scan (24 x 32
// inches at 600 dpi), each fitted on an A0 sheet at 600 dpi into a PDF file and into the print
// preview. Peak memory is reported as a counter (kilobytes of resident memory at the end).
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintInfo.h"
#include "codec/CCITTG4Compressor.h"

#include "MillionVectorPlot.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Created on first use and removed with its contents when the program exits normally.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A CALS Type 1 scan of width x height pixels at 600 dpi, white with a black first row.
bool WriteScan(const QString& path, int width, int height)
{
    // The header is 2048 bytes of blanks holding text records of 128 bytes each. The six records
    // fill the first 768 bytes, with the pixel counts at offset 384, and the coded image starts at
    // 2048.
    QByteArray file(2048, ' ');
    const std::string records[] = {
        "srcdocid: none",   "rtype: 1",
        "rorient: 000,270", "rpelcnt: " + std::to_string(width) + "," + std::to_string(height),
        "rdensty: 600",     "notes: none"};
    for (int i = 0; i < 6; ++i)
        file.replace(128 * i, static_cast<int>(records[i].size()), records[i].c_str());
    // Rows are rounded up to whole bytes: 14400 pixels take 1800 bytes, so the uncoded scan is
    // about 34.6 MB.
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<BYTE> bits(stride * static_cast<std::size_t>(height), 0);
    std::fill(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(stride), 0xFF);
    const std::vector<BYTE> code =
        qx::g4::EncodeG4(bits.data(), static_cast<std::ptrdiff_t>(stride), width, height);
    file.append(reinterpret_cast<const char*>(code.data()), static_cast<qsizetype>(code.size()));
    QFile out(path);
    // A short write counts as a failure, so Open returns null instead of loading a partial scan.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

// Returns a document that stays owned by the static list, or null when writing or opening fails.
// The pointer remains valid as the list grows, because growing moves the owners and not the
// documents.
CQuorvexDoc* Open(const QString& name, bool (*write)(const QString&))
{
    static std::vector<std::unique_ptr<CQuorvexDoc>> docs;
    const QString path = Folder().filePath(name);
    if (!QFile::exists(path) && !write(path))
        return nullptr;
    auto doc = std::make_unique<CQuorvexDoc>();
    if (!doc->OnOpenDocument(path))
        return nullptr;
    docs.push_back(std::move(doc));
    return docs.back().get();
}

CQuorvexDoc* Vectors()
{
    // The result is kept for the whole run, null included, so after a failure both vector
    // benchmarks are skipped without a second attempt.
    static CQuorvexDoc* doc = Open(QStringLiteral("million.plt"), &WriteMillionVectorPlot);
    return doc;
}

CQuorvexDoc* Scan()
{
    // The lambda captures nothing, which lets it convert to the plain function pointer that Open
    // takes.
    static CQuorvexDoc* doc =
        Open(QStringLiteral("scan.cal"), [](const QString& path) { return WriteScan(path, 14400, 19200); });
    return doc;
}

void ReportMemory(benchmark::State& state)
{
    // ru_maxrss is the highest value the process has reached and never falls, so a figure also
    // covers the benchmarks that ran before it. Run one benchmark alone to get its own peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_kB"] = static_cast<double>(usage.ru_maxrss);
}

// A view of the document, fitted to the sheet; none (and the benchmark skipped) without one.
std::unique_ptr<CQuorvexView> ViewOf(benchmark::State& state, CQuorvexDoc* doc)
{
    if (!doc) {
        state.SkipWithError("the page could not be made");
        return nullptr;
    }
    auto view = std::make_unique<CQuorvexView>();
    view->SetDocument(doc);
    view->resize(800, 600);
    // This changes the global settings, and the change stays in force after the view is gone.
    theSettings.FitToPage = 1;
    return view;
}

void PrintToPdf(benchmark::State& state, CQuorvexDoc* doc)
{
    const auto view = ViewOf(state, doc);
    if (!view)
        return;
    for (auto _ : state) {
        // A fresh printer for each pass writes a complete PDF over the previous one; setting up
        // the printer is part of the measured time.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Folder().filePath(QStringLiteral("out.pdf")));
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::A0));
        benchmark::DoNotOptimize(view->PrintUnattended(QString(), &printer));
    }
    ReportMemory(state);
}

void PrintToPreview(benchmark::State& state, CQuorvexDoc* doc)
{
    const auto view = ViewOf(state, doc);
    if (!view)
        return;
    // The preview keeps a pointer to this printer, so the printer is declared first and destroyed
    // last.
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A0));
    QPrintPreviewWidget preview(&printer);
    // The preview asks for its pages through this signal, and the handler draws them into the
    // printer it is handed. The view is captured by reference and outlives the preview.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&view](QPrinter* target) {
        CPrintInfo info;
        info.m_bPreview = TRUE;
        view->PrintPages(*target, info);
    });
    // updatePreview emits paintRequested before it returns, so making the pages falls inside the
    // timed loop.
    for (auto _ : state)
        preview.updatePreview();
    ReportMemory(state);
}

void BM_PrintVectorsToPdf(benchmark::State& state)
{
    // The document is made and opened while the argument is evaluated, ahead of the timed loop.
    PrintToPdf(state, Vectors());
}
void BM_PrintVectorsToPreview(benchmark::State& state)
{
    PrintToPreview(state, Vectors());
}
void BM_PrintScanToPdf(benchmark::State& state)
{
    PrintToPdf(state, Scan());
}
void BM_PrintScanToPreview(benchmark::State& state)
{
    PrintToPreview(state, Scan());
}

// One pass each, as a single pass is long enough to time. By default they run in this order, which
// matters for the peak memory counter.
BENCHMARK(BM_PrintVectorsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintVectorsToPreview)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintScanToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintScanToPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, since its constructor picks the platform
    // plugin. With offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
