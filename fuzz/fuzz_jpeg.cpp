// Any file handed to the JPEG reader either fails cleanly or becomes one bitmap page at a
// positive resolution; the load, render and exports of a conversion run over it as well.
#include "FuzzPipeline.h"
#include "model/MemoryBudget.h"
#include "readers/raster/JpegReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::fuzz::StartQt();
    qx::model::CMemoryBudget budget(std::int64_t{qx::fuzz::kFuzzBudgetMb} << 20);
    CZuvezed model;
    int x = 0, y = 0;
    const HRESULT hr =
        qx::readers::ReadJpegImage(model, std::span<const std::uint8_t>(data, size), x, y, &budget);
    if (hr == S_OK && (model.GetBitmapCount() != 1 || x <= 0 || y <= 0))
        __builtin_trap();
    const qx::fuzz::MemoryFile file(data, size);
    qx::fuzz::LoadRenderExport(file.path, 5);
    return 0;
}
