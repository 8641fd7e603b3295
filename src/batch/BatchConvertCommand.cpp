#include "batch/BatchConvertCommand.h"

#include "app/Settings.h"
#include "frame/Application.h"
#include "batch/BatchConvert.h"
#include "batch/BatchRun.h"
#include "docview/QuorvexDoc.h"
#include "frame/MainFrame.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/PathHelpers.h"
#include "convert/DocumentConversion.h"
#include "docview/WindowRequest.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace qx::batch {

namespace {

bool IsDrawingEmpty(const CQuorvexDoc& doc)
{
    const CZuvezed* model = doc.GetModel();
    if (!model || model->GetPageCount() <= 0)
        return true;
    int width = 0, height = 0;
    return !model->GetPageSize(0, width, height) || (width <= 1 && height <= 1);
}

double BatchRotation(const CQuorvexDoc& doc, int extra)
{
    return qx::docview::SettingsStartRotation(doc.GetFileRotation()) + extra;
}

// What a batch did, for the word at its end.
struct BatchOutcome {
    QStringList written;
    // Inputs that could not be read or hold no drawing.
    QStringList unreadable;
    // Inputs whose loading was given up with Escape.
    QStringList givenUp;
    // Inputs whose output would replace an input, another output of the batch or what is no
    // regular file.
    QStringList replacing;
    QStringList failed;
};

void ConvertEach(qx::frame::CApplication& app, const CBatchConvert& dialog, const PENTABLEENTRY* penTable,
                 const std::int32_t* penVisible, BatchOutcome& outcome)
{
    const QString extension = dialog.GetExtension();
    const QString folder = dialog.GetOutputFolder();
    // Every listed file is an input from the start: a later output must not replace an earlier
    // (or a later) input.
    qx::CRunInputs inputs;
    for (int i = 0; i < dialog.GetFileCount(); ++i) {
        QString input;
        dialog.GetFile(i, input);
        inputs.Add(input);
    }
    CMainFrame* frame = app.GetMainFrame();
    std::set<QString> written;
    for (int i = 0; i < dialog.GetFileCount(); ++i) {
        QString input;
        dialog.GetFile(i, input);
        Status(QStringLiteral("Loading File..."));
        // A document the user has open stays open: the batch closes only what it opened.
        const bool userOpen =
            frame && frame->FindDocumentWindow(QFileInfo(input).absoluteFilePath()) != nullptr;
        const auto done = [&](CQuorvexDoc* doc) {
            if (!userOpen)
                CloseDocument(app, doc);
        };
        CQuorvexDoc* doc = app.OpenDocumentFile(input);
        if (!doc) {
            (app.WasOpenCancelled() ? outcome.givenUp : outcome.unreadable) << input;
            continue;
        }
        if (IsDrawingEmpty(*doc)) {
            outcome.unreadable << input;
            done(doc);
            continue;
        }
        const QString output =
            dialog.GetUseOriginalFolder()
                ? qx::util::ReplaceExtension(input, extension)
                : qx::util::JoinPath(folder,
                                     qx::util::ReplaceExtension(qx::util::FindFileName(input), extension));
        // Two inputs of one name (x.plt and x.hpgl) meet in one output, and a TIFF converted to
        // TIFF in its own folder meets itself: the later one would destroy a file the user has.
        const QString key = qx::util::SamePathKey(output);
        if (key == qx::util::SamePathKey(input) || written.count(key) ||
            qx::CheckOutputPath(output).Refused()) {
            outcome.replacing << input;
            done(doc);
            continue;
        }
        Status(QStringLiteral("Converting File..."));
        if (doc->ConvertTo(output, dialog.GetFormat(), penTable, BatchRotation(*doc, dialog.GetRotation()),
                           penVisible)) {
            written.insert(key);
            outcome.written << output;
        } else {
            outcome.failed << output;
        }
        done(doc);
    }
}

// The end of a batch: what was written, and every input left out by name. A batch that left
// nothing out says so on the status bar; one that did shows a message.
void ReportOutcome(const BatchOutcome& outcome)
{
    if (outcome.unreadable.isEmpty() && outcome.givenUp.isEmpty() && outcome.replacing.isEmpty() &&
        outcome.failed.isEmpty()) {
        Status(QStringLiteral("Batch conversion: %1 file(s) written").arg(outcome.written.size()));
        return;
    }
    QStringList parts;
    if (!outcome.written.isEmpty())
        parts << QStringLiteral("Written:\n") + outcome.written.join(u'\n');
    if (!outcome.unreadable.isEmpty())
        parts << QStringLiteral("Not converted, because the file could not be read or holds no drawing:\n") +
                     outcome.unreadable.join(u'\n');
    if (!outcome.givenUp.isEmpty())
        parts << QStringLiteral("Not converted, because its loading was stopped with Escape:\n") +
                     outcome.givenUp.join(u'\n');
    if (!outcome.replacing.isEmpty())
        parts << QStringLiteral("Not converted, because the output would replace the file itself or another "
                                "output of this batch:\n") +
                     outcome.replacing.join(u'\n');
    if (!outcome.failed.isEmpty())
        parts << QStringLiteral("Can't create or overwrite file:\n") + outcome.failed.join(u'\n');
    qx::ShowMessage(parts.join(QStringLiteral("\n\n")), QStringLiteral("Batch Conversion"),
                    qx::PromptIcon::Warning);
}

void RunBatch(qx::frame::CApplication& app, CBatchConvert& dialog, BatchOutcome& outcome)
{
    theSettings.LastExportPath = dialog.GetOutputFolder();
    theSettings.LastExportFormat = dialog.GetFormat();
    theSettings.BatchConvertUsePenTable = dialog.GetUsePenTable();
    theSettings.BatchConvertPenTableFile = dialog.GetPenTableFile();
    theSettings.ExportRotation = dialog.GetRotation();
    theSettings.ExportToOriginalFolder = dialog.GetUseOriginalFolder();

    BatchPens pens;
    pens.ReadTable(theSettings.BatchConvertUsePenTable, theSettings.BatchConvertPenTableFile);
    theSettings.BatchConvertUsePenControl = dialog.GetUsePenControl();
    if (theSettings.BatchConvertUsePenControl) {
        theSettings.BatchConvertPenControlFile = dialog.GetPenControlFile();
        pens.ReadControl(theSettings.BatchConvertPenControlFile);
    }
    const PENTABLEENTRY* penTable = pens.Table();
    const std::int32_t* penVisible = pens.Visible();
    // The pen table and the pen control file are read by the batch as much as its drawings: no
    // output of the batch may take their place.
    qx::CRunInputs penFiles;
    if (theSettings.BatchConvertUsePenTable)
        penFiles.Add(theSettings.BatchConvertPenTableFile);
    if (theSettings.BatchConvertUsePenControl)
        penFiles.Add(theSettings.BatchConvertPenControlFile);

    if (dialog.GetSingleFile()) {
        std::vector<QString> skipped;
        // A merge that could use none of its files makes no output: a file of its name from
        // before is not this batch's.
        if (dialog.RunBatchConversion(penTable, penVisible, &skipped) &&
            skipped.size() < size_t(dialog.GetFileCount()) && QFileInfo::exists(dialog.GetOutputFile()))
            outcome.written << dialog.GetOutputFile();
        for (const QString& file : skipped)
            outcome.unreadable << file;
        return;
    }
    ConvertEach(app, dialog, penTable, penVisible, outcome);
}

} // namespace

void PrepareBatchConvert(CBatchConvert& dialog)
{
    dialog.SetUsePenTable(theSettings.BatchConvertUsePenTable);
    dialog.SetPenTableFile(theSettings.BatchConvertPenTableFile);
    dialog.SetUsePenControl(theSettings.BatchConvertUsePenControl);
    dialog.SetPenControlFile(theSettings.BatchConvertPenControlFile);
    dialog.SetRotation(theSettings.ExportRotation);
    dialog.SetUseOriginalFolder(theSettings.ExportToOriginalFolder);
    dialog.SetFormat(theSettings.LastExportFormat);
    dialog.SetOutputFolder(theSettings.LastExportPath);
}

void RunBatchConvert(qx::frame::CApplication& app, CBatchConvert& dialog)
{
    BatchOutcome outcome;
    {
        BatchScope batch(true);
        const KeepActiveWindow shown(app);
        RunBatch(app, dialog, outcome);
    }
    // After the batch's scope, which gives the status bar back its idle prompt.
    ReportOutcome(outcome);
}

} // namespace qx::batch
