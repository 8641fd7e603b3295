// Printing a marked-up plot (a highlight, a text and a filled shape) against Save As PDF of the
// same document, for a 2 MB and a 100 MB realistic plot: the time and the peak memory of printing
// into a PDF file on an A0 sheet at the printer's 1200 dpi, of the print preview until its first
// page is made, and of Save As PDF. Each measurement runs in a fresh child process, so that its
// peak memory is its own; the counters give seconds, megabytes and the ratios to Save As PDF.
#include "app/Settings.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintInfo.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementText.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "support/RealisticPlot.h"

#include "ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString Plot(std::size_t megabytes)
{
    const QString path = Folder().filePath(QStringLiteral("plot%1.plt").arg(megabytes));
    if (!QFile::exists(path)) {
        const std::string text = qx::test::MakeRealisticPlot(megabytes << 20, 20, true);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
            return QString();
    }
    return path;
}

// The markup the window's user adds: a highlight over the middle of the page, a text and a
// filled ellipse.
void AddMarkup(CQuorvexDoc& doc)
{
    int w = 0, h = 0;
    doc.GetModel()->GetPageSize(0, w, h);
    CAnnotate& markup = *doc.GetAnnotate();
    const auto add = [&](std::unique_ptr<CAnnotateElement> e, COLORREF color, BOOL transparent) {
        e->SetAttributes(color, color, 1, 20, 0, transparent, 0, 0);
        e->SetFillStyle(1);
        markup.AddElement(std::move(e), FALSE, FALSE);
    };
    add(std::make_unique<CAnnotateElementRectangle>(w * 0.3, h * 0.3, w * 0.6, h * 0.6), RGB(255, 255, 0),
        TRUE);
    LOGFONTW font;
    font.lfHeight = -h / 20;
    font.lfWeight = 700;
    font.SetFaceName(QStringLiteral("Arial"));
    add(std::make_unique<CAnnotateElementText>(w * 0.1, h * 0.8, -h / 20.0, 0, &font, u"CHECKED"),
        RGB(255, 0, 0), FALSE);
    add(std::make_unique<CAnnotateElementEllipse>(w * 0.7, h * 0.1, w * 0.8, h * 0.2), RGB(0, 0, 255), FALSE);
}

// One measurement in this process: opens the plot, adds the markup and runs `what` ("print",
// "preview" or "saveas"); prints the seconds and the peak resident bytes of the run.
int RunOnce(const QString& what, const QString& plot)
{
    CQuorvexDoc doc;
    if (!doc.OnOpenDocument(plot))
        return 1;
    AddMarkup(doc);
    CQuorvexView view;
    view.SetDocument(&doc);
    view.resize(800, 600);
    theSettings.FitToPage = 1;
    theSettings.IncludeMarkup = 1;
    const QString out = Folder().filePath(what + QStringLiteral(".pdf"));
    const std::int64_t before = qx::bench::ResidentBytes();
    QElapsedTimer timer;
    timer.start();
    if (what == QLatin1String("print")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPageSize(QPageSize(QPageSize::A0));
        if (!view.PrintUnattended(QString(), &printer))
            return 1;
    } else if (what == QLatin1String("preview")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A0));
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&view](QPrinter* target) {
            CPrintInfo info;
            info.m_bPreview = TRUE;
            view.PrintPages(*target, info);
        });
        preview.resize(1000, 800);
        // Showing the preview makes its pages, as the window's preview does: the first page is
        // made and shown (asking it to update once more would make every page again).
        preview.show();
        QCoreApplication::processEvents();
        if (preview.pageCount() < 1)
            return 1;
    } else {
        QXCFileDialog::SetModalRunner([&out](QXCFileDialog& dialog) {
            for (const QString& f : dialog.nameFilters())
                if (f.startsWith(QStringLiteral("Adobe PDF (")))
                    dialog.selectNameFilter(f);
            dialog.selectFile(out);
            return int(QDialog::Accepted);
        });
        doc.OnFileSaveAs();
        if (!QFile::exists(out))
            return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(qx::bench::PeakResidentSince(before)));
    std::fflush(stdout);
    std::_Exit(0);
}

struct Cost {
    double seconds = 0;
    double megabytes = 0;
    bool ok = false;
};

Cost Measure(const char* what, const QString& plot)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--once"), QString::fromLatin1(what), plot});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Cost c;
    if (fields.size() == 2) {
        c.seconds = fields[0].toDouble();
        c.megabytes = fields[1].toDouble() / 1e6;
        c.ok = true;
    }
    return c;
}

void PrintAgainstSaveAs(benchmark::State& state)
{
    const QString plot = Plot(static_cast<std::size_t>(state.range(0)));
    if (plot.isEmpty()) {
        state.SkipWithError("the plot could not be written");
        return;
    }
    for (auto _ : state) {
        const Cost save = Measure("saveas", plot);
        const Cost print = Measure("print", plot);
        const Cost preview = Measure("preview", plot);
        if (!save.ok || !print.ok || !preview.ok) {
            state.SkipWithError("a run failed");
            return;
        }
        state.counters["saveas_s"] = save.seconds;
        state.counters["saveas_MB"] = save.megabytes;
        state.counters["print_s"] = print.seconds;
        state.counters["print_MB"] = print.megabytes;
        state.counters["preview_first_page_s"] = preview.seconds;
        state.counters["preview_MB"] = preview.megabytes;
        state.counters["print_time_x_saveas"] = print.seconds / std::max(save.seconds, 1e-9);
        state.counters["print_memory_x_saveas"] = print.megabytes / std::max(save.megabytes, 1e-9);
    }
}

BENCHMARK(PrintAgainstSaveAs)->Arg(2)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        QApplication app(argc, argv);
        return RunOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
