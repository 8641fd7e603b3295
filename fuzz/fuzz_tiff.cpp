// Any file handed to the TIFF reader either fails cleanly or becomes a page with its tags; the
// load, render and exports of a conversion run over it as well. The first and second pages are
// read, so that the directory chain is walked too.
#include "FuzzPipeline.h"
#include "model/MemoryBudget.h"
#include "model/Zuvezed.h"
#include "readers/raster/TiffReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int page : {0, 1}) {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        CZuvezed model;
        qx::model::CMemoryBudget budget(std::int64_t{qx::fuzz::kFuzzBudgetMb} << 20);
        if (qx::readers::ReadTiffPage(model, file, page, &budget) == S_OK && model.GetBitmapCount() != 1)
            __builtin_trap();
    }
    const qx::fuzz::MemoryFile whole(data, size);
    qx::fuzz::LoadRenderExport(whole.path, 2);
    return 0;
}
