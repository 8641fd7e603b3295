// Any file handed to the JPEG 2000 plug-in's reader either fails cleanly or becomes one bitmap
// whose rows lie inside its block; a resolution it names is positive.
#include "FuzzPipeline.h"
#include "Jpeg2000Codec.h"
#include "model/WorkLimit.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    std::int32_t x = 0, y = 0;
    if (qx::jpeg2000::ReadJp2Resolution(file, x, y) && (x <= 0 || y <= 0))
        __builtin_trap();
    // The samples the reader allows a file of this size, as the program's reader asks of the
    // plug-in.
    const auto samples =
        static_cast<std::uint64_t>(qx::model::WorkUnitsAllowed(static_cast<std::int64_t>(size), 0));
    const qx::PackedDib dib =
        qx::jpeg2000::DecodeJpeg2000(file, static_cast<std::uint64_t>(qx::fuzz::kFuzzBudgetMb) << 20, samples)
            .dib;
    if (!dib.isNull() && (qx::PackedDib::FromBytes(dib.bytes().data(), dib.size()).isNull() ||
                          (dib.BitCount() != 8 && dib.BitCount() != 24)))
        __builtin_trap();
    return 0;
}
