// Any file handed to the CGM reader draws into the model within the document's budget, without
// reading past the data; a cell array is bounded by the fuzz budget. The drawing is then exported
// as a conversion would.
#include "CgmReader.h"
#include "FuzzPipeline.h"
#include "model/WorkLimit.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::fuzz::StartQt();
    theSettings.DocumentMemoryMB = qx::fuzz::kFuzzBudgetMb;
    CZuvezed model;
    // The budget and the work limit come with the load options, as a document's do.
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    qx::model::BeginWork(model, std::int64_t(size));
    qx::cgm::CgmReadLimits limits;
    limits.maxBitmapBytes = std::uint64_t(qx::fuzz::kFuzzBudgetMb) << 20;
    qx::cgm::ReadCgm(std::span<const std::uint8_t>(data, size), model, limits);
    model.EndDocument();
    qx::model::EndWork(model);
    if (model.GetPagesBuilt() > 0)
        qx::fuzz::ExportAll(model);
    return 0;
}
