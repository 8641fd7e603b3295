// Any file handed to the Targa decoder is refused or becomes consistent pages; the load, render and
// exports of a conversion run over it as well.
#include "FuzzKit.h"
#include "model/FileTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return qx::fuzz::FuzzKitBackEnd(qx::readers::kTargaBackEnd, qx::model::FT_TARGA, data, size);
}
