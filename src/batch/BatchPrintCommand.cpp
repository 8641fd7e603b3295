#include "batch/BatchPrintCommand.h"

#include "app/Settings.h"
#include "frame/Application.h"
#include "batch/BatchPrint.h"
#include "batch/BatchRun.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintDirect.h"
#include "docview/print/PrinterRecord.h"
#include "frame/MainFrame.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <array>

namespace qx::batch {

namespace {

bool Cancelled()
{
    return !qx::Progress().SetProgress(-1);
}

// The order of the prints: with collation the whole list once per copy, each print its own
// opening; without, each file once with all its copies.
struct PrintStep {
    int file;
    int copies;
};

std::vector<PrintStep> PrintOrder(int files, int copies, bool collate)
{
    std::vector<PrintStep> steps;
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int file = 0; file < files; ++file)
                steps.push_back({file, 1});
    } else {
        for (int file = 0; file < files; ++file)
            steps.push_back({file, copies});
    }
    return steps;
}

// A file already open in a window prints from that window and keeps it, with the pens it
// showed; any other file is opened for the print and closed after it. FALSE when the batch was
// cancelled.
bool PrintDocument(qx::frame::CApplication& app, const QString& path, int copies, const BatchPens& pens)
{
    Status(QStringLiteral("Loading File..."));
    // A FIFO or device would block the batch or feed it endless data; a folder is no drawing.
    const QFileInfo info(path);
    if (!info.isFile())
        return !Cancelled();
    CMainFrame* frame = app.GetMainFrame();
    const bool wasOpen = frame && frame->FindDocumentWindow(info.absoluteFilePath());
    CQuorvexDoc* doc = app.OpenDocumentFile(path);
    bool go = !Cancelled();
    CQuorvexView* view = doc ? doc->GetFirstView() : nullptr;
    if (view && go) {
        std::array<PENTABLEENTRY, kPenTableEntries> table{};
        std::array<std::int32_t, kPenTableEntries> visible{};
        view->GetPenTable(table.data());
        std::copy_n(view->GetPenVisibility(), visible.size(), visible.begin());
        if (pens.Table())
            view->SetPenTable(pens.Table());
        view->SetPenVisibility(pens.Visible());
        for (int copy = 0; copy < copies && go; ++copy) {
            Status(QStringLiteral("Printing File..."));
            // What the framework's direct print does: the application's printer, no dialog.
            view->PrintUnattended();
            go = !Cancelled();
        }
        if (wasOpen) {
            view->SetPenTable(table.data());
            view->SetPenVisibility(visible.data());
        }
    }
    if (doc && !wasOpen)
        CloseDocument(app, doc);
    return go;
}

void PrintDocuments(qx::frame::CApplication& app, const CBatchPrint& dialog)
{
    BatchPens pens;
    const bool usePens =
        pens.ReadTable(theSettings.BatchPrintUsePenTable, theSettings.BatchPrintPenTableFile);
    theSettings.BatchPrintUsePenControl = dialog.GetUsePenControl();
    if (theSettings.BatchPrintUsePenControl) {
        theSettings.BatchPrintPenControlFile = dialog.GetPenControlFile();
        pens.ReadControl(theSettings.BatchPrintPenControlFile);
    }
    // The general pen-table switch follows the batch while it runs: a table that could not be
    // read prints the drawing's own pens rather than an empty table.
    struct RestorePenTable {
        int saved = theSettings.UsePenTable;
        ~RestorePenTable() { theSettings.UsePenTable = saved; }
    } restore;
    theSettings.UsePenTable = usePens ? 1 : 0;

    for (const PrintStep& step : PrintOrder(dialog.GetFileCount(), dialog.GetCopies(), dialog.GetCollate())) {
        QString path;
        dialog.GetFile(step.file, path);
        if (!PrintDocument(app, path, step.copies, pens))
            return;
    }
}

// The queue of the application's printer; empty when it writes PDF files or there is none.
QString RawQueue()
{
    const qx::print::APPPRINTER& printer = qx::print::AppPrinter();
    if (printer.names)
        return printer.names->outputFile.isEmpty() ? printer.names->printerName : QString();
    if (!qx::print::TestPrinterPath().isEmpty())
        return QString();
    return QPrinterInfo::defaultPrinter().printerName();
}

void SendFiles(const CBatchPrint& dialog)
{
    const QString queue = RawQueue();
    if (queue.isEmpty())
        return;
    const std::unique_ptr<qx::print::CRawJobSink> sink = qx::print::OpenRawPrinter(queue);
    if (!sink)
        return;
    for (const PrintStep& step : PrintOrder(dialog.GetFileCount(), dialog.GetCopies(), dialog.GetCollate())) {
        QString path;
        dialog.GetFile(step.file, path);
        Status(QStringLiteral("Printing File..."));
        // The first file that cannot be read or sent ends the batch; what was sent stays sent.
        if (qx::print::SendFileRaw(*sink, path, step.copies) < step.copies || Cancelled())
            return;
    }
}

} // namespace

void PrepareBatchPrint(CBatchPrint& dialog)
{
    dialog.SetUsePenTable(theSettings.BatchPrintUsePenTable);
    dialog.SetPenTableFile(theSettings.BatchPrintPenTableFile);
    dialog.SetCopies(theSettings.BatchPrintCopies);
    dialog.SetPrintDirect(theSettings.BatchPrintDirect);
    dialog.SetUsePenControl(theSettings.BatchPrintUsePenControl);
    dialog.SetPenControlFile(theSettings.BatchPrintPenControlFile);
    dialog.SetCollate(theSettings.BatchPrintCollate);
}

void RunBatchPrint(qx::frame::CApplication& app, const CBatchPrint& dialog)
{
    BatchScope batch(false);
    const KeepActiveWindow shown(app);
    theSettings.BatchPrintUsePenTable = dialog.GetUsePenTable();
    theSettings.BatchPrintPenTableFile = dialog.GetPenTableFile();
    theSettings.BatchPrintDirect = dialog.GetPrintDirect();
    theSettings.BatchPrintCopies = dialog.GetCopies();
    theSettings.BatchPrintCollate = dialog.GetCollate();
    if (dialog.GetFileCount() == 0)
        return;
    // Without any printer each file would say so in a box of its own, or a direct batch would end
    // without a word: the batch says it once and prints nothing. A queue named for the raw
    // jobs is taken as it is.
    QPrinter printer;
    if ((!dialog.GetPrintDirect() || RawQueue().isEmpty()) && !qx::print::SetupAppPrinter(printer)) {
        qx::ShowMessage(qx::print::kTextNoPrinter, QStringLiteral("Print"), qx::PromptIcon::Warning);
        return;
    }
    // An Escape pressed before the batch began is not meant for it.
    qx::Progress().ClearCancel();
    if (dialog.GetPrintDirect())
        SendFiles(dialog);
    else
        PrintDocuments(app, dialog);
}

} // namespace qx::batch
