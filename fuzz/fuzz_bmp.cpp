// Any file handed to the BMP decoder either is refused or becomes a packed DIB whose header and
// pixel block agree; the load, render and exports of a conversion run over it as well.
#include "FuzzPipeline.h"
#include "platform/PackedDib.h"
#include "readers/raster/BmpReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qx::PackedDib dib = qx::readers::DecodeBmp(std::span<const std::uint8_t>(data, size));
    if (!dib.isNull() && qx::PackedDib::FromBytes(dib.data(), dib.size()).isNull())
        __builtin_trap();
    const qx::fuzz::MemoryFile file(data, size);
    qx::fuzz::LoadRenderExport(file.path, 6);
    return 0;
}
