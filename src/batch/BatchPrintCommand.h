// The Batch Print command: the batch print dialog filled with the last batch's choices, then
// every listed file printed through a document on the application's printer, or sent to the
// printer as it lies on disk.
#pragma once

class CBatchPrint;
namespace qx::frame {
class CApplication;
}

namespace qx::batch {

// The dialog's choices from the settings of the last batch.
void PrepareBatchPrint(CBatchPrint& dialog);

// What Start leads to: the choices go back into the settings and the listed files are printed,
// the whole list once per copy with collation, else each file as often as there are copies.
// Escape (a cancel on the progress display) ends the batch after aborting the job in progress.
void RunBatchPrint(qx::frame::CApplication& app, const CBatchPrint& dialog);

} // namespace qx::batch
