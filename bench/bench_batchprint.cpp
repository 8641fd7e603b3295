// 200 small plots printed: as one batch through documents to PDF against 200 runs of
// `quorvex -p`, and as one direct batch to a private IPP printer against 200 runs of ipptool
// with one job each. Throughput is files per second; the ratios (ours / peer time) print at the
// end, below 1 is faster. The IPP pair needs ippeveprinter, ipptool, a D-Bus system bus and avahi;
// the peer runs first, on a printer that has seen no job yet.
#include "PrivateProfile.h"
#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "batch/BatchPrint.h"
#include "batch/BatchPrintCommand.h"
#include "docview/print/PrintDirect.h"
#include "docview/print/PrinterRecord.h"
#include "frame/MainFrame.h"

#include "RatioReporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

// Times two pairs of ways to print the same 200 generated plots. main makes the plots and tries to
// start a private IPP printer, leaving both in globals that the benchmarks read, so it must do so
// before they run. The batch side drives the application inside this process through RunBatch,
// while the peer side starts one child process per plot and waits for it. A benchmark that can't
// run is skipped with an error, and its ratio is then left out.
constexpr int kFiles = 200;

// Points at a local of main, which outlives the runs.
QTemporaryDir* g_home = nullptr;
QStringList g_plots;
QString g_printer; // the IPP printer's address, empty when it did not start

QString OutputPattern()
{
    return g_home->path() + QStringLiteral("/out/job%d.pdf");
}

void ClearOutput()
{
    QDir(g_home->path() + QStringLiteral("/out")).removeRecursively();
    QDir().mkpath(g_home->path() + QStringLiteral("/out"));
}

// Fills the batch dialog in code instead of waiting for a user: options first, then its
// initialisation, then the plots, each appended at the current end so they keep the order of
// g_plots. It is accepted before the batch is run from it.
void RunBatch(CQuorvexApp& app, bool direct)
{
    CBatchPrint dialog(app.GetMainFrame());
    dialog.SetCopies(1);
    dialog.SetPrintDirect(direct ? TRUE : FALSE);
    dialog.OnInitDialog();
    for (const QString& plot : g_plots)
        dialog.InsertFile(dialog.GetList()->topLevelItemCount(), plot);
    dialog.accept();
    qx::batch::RunBatchPrint(app, dialog);
}

void BatchOfDocumentsToPdf(benchmark::State& state)
{
    qputenv("QUORVEX_TEST_PRINTER", OutputPattern().toLocal8Bit());
    CQuorvexApp app;
    if (!app.InitInstance({})) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The application's printer is global state, so it is reset here; a choice left by an earlier
    // benchmark would otherwise carry over.
    qx::print::AppPrinter() = {};
    // Starting and ending the application lie outside the timed loop, so the batch is timed
    // without them, while PrintRunPerFile pays for a program start with each plot.
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutput();
        state.ResumeTiming();
        RunBatch(app, false);
    }
    app.ExitInstance();
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BatchOfDocumentsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintRunPerFile(benchmark::State& state)
{
    // This copy of the environment includes the private profile set in main, so the children use
    // the temporary folder too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEX_TEST_PRINTER"), OutputPattern());
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutput();
        state.ResumeTiming();
        for (const QString& plot : g_plots) {
            QProcess run;
            run.setProcessEnvironment(env);
            run.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {QStringLiteral("-p"), plot});
            // Each run gets 60 seconds. One failure ends the whole benchmark, since a time over
            // fewer plots could not be compared with the batch.
            if (!run.waitForFinished(60000) || run.exitCode() != 0) {
                state.SkipWithError("a print run failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(PrintRunPerFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void IpptoolJobPerFile(benchmark::State& state)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ipptool"));
    if (g_printer.isEmpty() || tool.isEmpty()) {
        state.SkipWithError("no IPP test printer or no ipptool");
        return;
    }
    for (auto _ : state)
        for (const QString& plot : g_plots) {
            QProcess run;
            // The file type is the one the printer in main is started with; the two must agree.
            run.start(tool, {QStringLiteral("-f"), plot, QStringLiteral("-d"),
                             QStringLiteral("filetype=application/vnd.cups-raw"), g_printer,
                             QStringLiteral("print-job.test")});
            if (!run.waitForFinished(60000) || run.exitCode() != 0) {
                state.SkipWithError("ipptool failed");
                return;
            }
        }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// Benchmarks run in the order they are registered, so this line has to stay above the one for
// DirectBatchToIpp for the peer to meet the unused printer.
BENCHMARK(IpptoolJobPerFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void DirectBatchToIpp(benchmark::State& state)
{
    if (g_printer.isEmpty()) {
        state.SkipWithError("no IPP test printer");
        return;
    }
    CQuorvexApp app;
    if (!app.InitInstance({})) {
        state.SkipWithError("the program did not start");
        return;
    }
    qx::print::AppPrinter() = {};
    qx::print::AppPrinter().names = qx::print::PRINTERNAMES{g_printer, QString()};
    for (auto _ : state)
        RunBatch(app, true);
    app.ExitInstance();
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(DirectBatchToIpp)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    g_home = &home;
    // Must come before QApplication, which reads the platform variable when it is constructed.
    qx::bench::UsePrivateProfile(home);
    QApplication qt(argc, argv);
    theSettings.SingleInstance = 0;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = home.path() + QStringLiteral("/plot%1.plt").arg(i, 3, 10, QLatin1Char('0'));
        QFile plot(path);
        if (!plot.open(QIODevice::WriteOnly))
            return 2;
        // The diagonal starts at a different x in each file, 70 in plot007.plt and 1990 in
        // plot199.plt, so no two plots are equal.
        plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU" + QByteArray::number(i * 10) +
                   ",100;PD2000,2900;PU;SP0;");
        g_plots << path;
    }

    QProcess printer;
    const QString server = QStandardPaths::findExecutable(
        QStringLiteral("ippeveprinter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (!server.isEmpty()) {
        // Gives a port from 20000 to 39999 that depends on the process id, so runs side by side
        // rarely collide: id 1234 gives 5333 and so port 25333.
        const int port = 20000 + static_cast<int>((QCoreApplication::applicationPid() + 4099) % 20000);
        const QString spool = home.path() + QStringLiteral("/spool");
        QDir().mkpath(spool);
        // The command run for a job is /bin/true, which ends at once, so handling a job adds
        // little beyond its transfer.
        printer.start(server,
                      {QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), spool,
                       QStringLiteral("-c"), QStringLiteral("/bin/true"), QStringLiteral("-f"),
                       QStringLiteral("application/vnd.cups-raw"), QStringLiteral("qxbench%1").arg(port)});
        const QString uri = QStringLiteral("ipp://localhost:%1/ipp/print").arg(port);
        // Waits for the printer to accept a connection, trying up to 50 times with 100 ms before
        // each try, and gives up early if the server exits. On failure g_printer stays empty and
        // both IPP benchmarks skip themselves.
        for (int i = 0; i < 50 && printer.state() != QProcess::NotRunning && g_printer.isEmpty(); ++i) {
            QThread::msleep(100);
            if (qx::print::OpenRawPrinter(uri))
                g_printer = uri;
        }
    }

    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffix comes from Iterations(1) at the registration; changing that without changing
    // these names makes the ratio vanish silently.
    reporter.PrintRatio("batch to PDF / one print run per file", "BatchOfDocumentsToPdf/iterations:1",
                        "PrintRunPerFile/iterations:1");
    reporter.PrintRatio("direct batch / one ipptool job per file", "DirectBatchToIpp/iterations:1",
                        "IpptoolJobPerFile/iterations:1");
    benchmark::Shutdown();
    // Stops the server while its spool folder still exists, since home is removed only when main
    // returns.
    printer.terminate();
    printer.waitForFinished(5000);
    return 0;
}
