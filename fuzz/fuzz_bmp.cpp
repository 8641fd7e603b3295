// Any file handed to the BMP decoder either is refused or becomes a packed DIB whose header and
// pixel block agree.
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
    return 0;
}
