// The Batch Convert command: the batch conversion dialog filled with the last batch's choices,
// then each listed file opened as a document, converted and closed again, or all of them merged
// into one file.
#pragma once

class CBatchConvert;
namespace qx::frame {
class CApplication;
}

namespace qx::batch {

// The dialog's choices from the settings of the last batch.
void PrepareBatchConvert(CBatchConvert& dialog);

// What Start leads to: the choices go back into the settings and the listed files are converted.
// The save-security values (password and permissions) hold for this batch only.
void RunBatchConvert(qx::frame::CApplication& app, CBatchConvert& dialog);

} // namespace qx::batch
