#include "batch/BatchConvertCommand.h"

#include "app/Settings.h"
#include "app/gui/QuorvexApp.h"
#include "batch/BatchConvert.h"
#include "docview/FrameServices.h"
#include "docview/PenTableFile.h"
#include "docview/QuorvexDoc.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"
#include "util/PenControlFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

#include <array>
#include <set>

namespace qx::batch {

namespace {

void Status(const QString& text)
{
    if (auto* frame = qx::docview::Frame())
        frame->SetStatusMessage(text);
}

// Whatever way a batch ends, its password and permissions do not carry over to the next
// conversion, and the program is no longer in a batch.
class BatchScope {
public:
    BatchScope() { theSettings.SetBatchActive(1); }
    ~BatchScope()
    {
        theSettings.SetBatchActive(0);
        theSettings.ResetSaveSecurity();
        Status(QString());
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

bool IsDrawingEmpty(const CQuorvexDoc& doc)
{
    const CZuvezed* model = doc.GetModel();
    if (!model || model->GetPageCount() <= 0)
        return true;
    int width = 0, height = 0;
    return !model->GetPageSize(0, width, height) || (width <= 1 && height <= 1);
}

void CloseDocument(CQuorvexApp& app, CQuorvexDoc* doc)
{
    CMainFrame* frame = app.GetMainFrame();
    if (CChildFrame* window = frame ? frame->FindDocumentWindow(doc) : nullptr) {
        window->close();
        // A long batch has no event loop that would free the closed windows in between.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
    BatchScope batch;
    theSettings.LastExportPath = dialog.GetOutputFolder();
    theSettings.LastExportFormat = dialog.GetFormat();
    theSettings.BatchConvertUsePenTable = dialog.GetUsePenTable();
    theSettings.BatchConvertPenTableFile = dialog.GetPenTableFile();
    theSettings.ExportRotation = dialog.GetRotation();
    theSettings.ExportToOriginalFolder = dialog.GetUseOriginalFolder();

    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    const bool usePens = theSettings.BatchConvertUsePenTable &&
                         ReadPenTableFile(theSettings.BatchConvertPenTableFile, table, FALSE);
    const PENTABLEENTRY* penTable = usePens ? table.data() : nullptr;

    std::array<int, 256> visible;
    visible.fill(1);
    theSettings.BatchConvertUsePenControl = dialog.GetUsePenControl();
    if (theSettings.BatchConvertUsePenControl) {
        theSettings.BatchConvertPenControlFile = dialog.GetPenControlFile();
        qx::util::ReadPenControlFile(theSettings.BatchConvertPenControlFile, visible);
    }
    static_assert(sizeof(int) == sizeof(std::int32_t));
    const auto* penVisible = reinterpret_cast<const std::int32_t*>(visible.data());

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
