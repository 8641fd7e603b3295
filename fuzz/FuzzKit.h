// The fuzz targets of the formats read through the raster kit share this body: the format's
// decoder over the input, pages 0 and 1, must refuse or give a packed DIB whose header and pixel
// block agree and whose size matches what it reports; the load, render and exports of a
// conversion then run over the input as a file of that type.
#pragma once

#include "FuzzPipeline.h"
#include "model/MemoryBudget.h"
#include "platform/PackedDib.h"
#include "readers/raster/KitBackEnds.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::fuzz {

inline int FuzzKitBackEnd(const qx::readers::KitBackEnd& backEnd, int type, const std::uint8_t* data,
                          std::size_t size)
{
    // The budget only keeps each input quick: the readers themselves take any size memory allows.
    qx::model::CMemoryBudget budget(std::int64_t{64} << 20);
    qx::readers::KitLoadOptions options;
    options.budget = &budget;
    const qx::readers::KitFile file{{}, std::span<const std::uint8_t>(data, size)};
    for (int page = 0; page < 2; ++page) {
        const qx::readers::KitPage p = backEnd.loadPage(file, page, options);
        if (p.result >= 0 &&
            (p.dib.isNull() || qx::PackedDib::FromBytes(p.dib.data(), p.dib.size()).isNull() ||
             p.dib.Width() != p.width || p.dib.RowCount() != p.height))
            __builtin_trap();
        if (p.result < 0 && !p.dib.isNull())
            __builtin_trap();
    }
    backEnd.countPages(file);
    const MemoryFile whole(data, size);
    LoadRenderExport(whole.path, type);
    return 0;
}

} // namespace qx::fuzz
