// The application's batch commands: each shows its dialog over the main frame and runs the batch
// it was given.
#include "app/Settings.h"
#include "batch/BatchConvert.h"
#include "batch/BatchConvertCommand.h"
#include "batch/BatchPrint.h"
#include "batch/BatchPrintCommand.h"
#include "batch/BatchRun.h"
#include "frame/MainFrame.h"
#include "shell/QuorvexApp.h"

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

void CQuorvexApp::OnBatchPrint()
{
    // The program is in a batch from the moment its dialog shows.
    qx::batch::BatchScope batch(false);
    CBatchPrint dialog(GetMainFrame());
    qx::batch::PrepareBatchPrint(dialog);
    if (dialog.exec() == QDialog::Accepted)
        qx::batch::RunBatchPrint(*this, dialog);
}
