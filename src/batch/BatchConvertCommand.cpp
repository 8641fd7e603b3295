#include "batch/BatchConvertCommand.h"

#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "batch/BatchConvert.h"
#include "batch/BatchRun.h"
#include "docview/QuorvexDoc.h"
#include "frame/MainFrame.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"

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

QString SamePathKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

double BatchRotation(const CQuorvexDoc& doc, int extra)
{
    double rotation = theSettings.InitRotated ? theSettings.InitRotation : 0.0;
    if (theSettings.UseRotateInstruction)
        rotation += doc.GetFileRotation();
    return rotation + extra;
}

void ConvertEach(CQuorvexApp& app, const CBatchConvert& dialog, const PENTABLEENTRY* penTable,
                 const std::int32_t* penVisible)
{
    const QString extension = dialog.GetExtension();
    const QString folder = dialog.GetOutputFolder();
    std::set<QString> written;
    QStringList skipped;
    QStringList failed;
    for (int i = 0; i < dialog.GetFileCount(); ++i) {
        QString input;
        dialog.GetFile(i, input);
        Status(QStringLiteral("Loading File..."));
        CQuorvexDoc* doc = app.OpenDocumentFile(input);
        if (!doc)
            continue;
        if (IsDrawingEmpty(*doc)) {
            CloseDocument(app, doc);
            continue;
        }
        const QString output =
            dialog.GetUseOriginalFolder()
                ? qx::util::ReplaceExtension(input, extension)
                : qx::util::JoinPath(folder, qx::util::ReplaceExtension(qx::util::FindFileName(input), extension));
        // Two inputs of one name (x.plt and x.hpgl) meet in one output, and a TIFF converted to
        // TIFF in its own folder meets itself: the later one would destroy a file the user has.
        const QString key = SamePathKey(output);
        if (key == SamePathKey(input) || written.count(key)) {
            skipped << input;
            CloseDocument(app, doc);
            continue;
        }
        Status(QStringLiteral("Converting File..."));
        if (doc->ConvertTo(output, dialog.GetFormat(), penTable, BatchRotation(*doc, dialog.GetRotation()),
                           penVisible))
            written.insert(key);
        else
            failed << output;
        CloseDocument(app, doc);
    }
    QString report;
    if (!skipped.isEmpty())
        report += QStringLiteral("Not converted, because the output would replace the file itself or another "
                                 "output of this batch:\n") +
                  skipped.join(u'\n');
    if (!failed.isEmpty()) {
        if (!report.isEmpty())
            report += QStringLiteral("\n\n");
        report += QStringLiteral("Can't create or overwrite file:\n") + failed.join(u'\n');
    }
    if (!report.isEmpty())
        qx::ShowMessage(report, QStringLiteral("Batch Conversion"), qx::PromptIcon::Warning);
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

void RunBatchConvert(CQuorvexApp& app, CBatchConvert& dialog)
{
    BatchScope batch(true);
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

    if (dialog.GetSingleFile()) {
        dialog.RunBatchConversion(penTable, penVisible);
        return;
    }
    ConvertEach(app, dialog, penTable, penVisible);
}

} // namespace qx::batch

void CQuorvexApp::OnBatchConvert()
{
    CBatchConvert dialog(GetMainFrame());
    qx::batch::PrepareBatchConvert(dialog);
    if (dialog.exec() == QDialog::Accepted) {
        qx::batch::RunBatchConvert(*this, dialog);
        return;
    }
    // The options of a cancelled batch may have set a password: it was given for that batch.
    theSettings.ResetSaveSecurity();
}
