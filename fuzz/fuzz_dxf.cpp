// Any file handed to the DXF reader plug-in is drawn into the model or refused, in both units,
// and the model it leaves can end its document.
#include "DxfDrawing.h"
#include "FuzzPipeline.h"

#include "model/Zuvezed.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!qx::dxf::LooksLikeDxf(reinterpret_cast<const char*>(data), size))
        return 0;
    theSettings.DocumentMemoryMB = qx::fuzz::kFuzzBudgetMb;
    for (const int unit : {qx::dxf::kUnitMetric, qx::dxf::kUnitImperial}) {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        CZuvezed model;
        qx::dxf::DrawDxf(in, model, unit);
        model.EndDocument();
    }
    return 0;
}
