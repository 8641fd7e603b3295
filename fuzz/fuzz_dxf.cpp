// Any file handed to the DXF reader plug-in is drawn into the model or refused, in both units,
// and the model it leaves can end its document.
#include "DxfDrawing.h"
#include "FuzzPipeline.h"

#include "model/Zuvezed.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!qx::dxf::LooksLikeDxf(reinterpret_cast<const char*>(data), size))
        return 0;
    theSettings.DocumentMemoryMB = qx::fuzz::kFuzzBudgetMb;
    const qx::fuzz::MemoryFile file(data, size);
    for (const int unit : {qx::dxf::kUnitMetric, qx::dxf::kUnitImperial}) {
        CZuvezed model;
        qx::dxf::DrawDxf(QFile::encodeName(file.path).toStdString(), model, unit);
        model.EndDocument();
    }
    return 0;
}
