// The signer's parameter file comes from another process: every input is parsed to its end or
// refused, and what is accepted is exactly nine lines with a placement the signer knows.
#include "SignParameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::sign::SignParameters parameters;
    std::string reason;
    const bool ok =
        qx::sign::ParseSignParameters(std::span<const std::uint8_t>(data, size), parameters, reason);
    // A refusal always says why.
    if (!ok && reason.empty())
        std::abort();
    if (ok &&
        (parameters.placement < qx::sign::kPlacementNone || parameters.placement > qx::sign::kInvisible))
        std::abort();
    return 0;
}
