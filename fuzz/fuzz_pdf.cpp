// Any file handed to the PDF probe and rasteriser either fails cleanly or becomes a page of the
// depth asked for; the load, render and exports of a conversion run over it as well.
#include "FuzzPipeline.h"
#include "model/MemoryBudget.h"
#include "model/WorkLimit.h"
#include "readers/pdfps/PdfRaster.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (!qx::readers::IsPdfHeader(bytes))
        return 0;
    qx::fuzz::StartQt();
    qx::model::CMemoryBudget budget(std::int64_t{qx::fuzz::kFuzzBudgetMb} << 20);
    // A low resolution keeps each input quick; the bounds are the same at any.
    for (int bits : {1, 24}) {
        // The work a file of this size may take, as a load gives it.
        qx::model::CWorkLimit work;
        work.Begin(qx::model::WorkUnitsAllowed(static_cast<std::int64_t>(size), 0));
        qx::readers::KitLoadOptions options;
        options.stop = [&work](std::int64_t steps) { return !work.Charge(steps); };
        options.renderDpi = 18;
        options.bitsPerPixel = bits;
        options.budget = &budget;
        const qx::readers::KitPage page = qx::readers::kPdfBackEnd.loadPage({QString(), bytes}, 0, options);
        if (page.result >= 0 && (page.dib.isNull() || page.dib.BitCount() != (bits == 1 ? 1 : 24)))
            __builtin_trap();
    }
    qx::readers::kPdfBackEnd.countPages({QString(), bytes});
    const qx::fuzz::MemoryFile whole(data, size);
    qx::fuzz::LoadRenderExport(whole.path, 7);
    return 0;
}
