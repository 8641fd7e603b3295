// Any enhanced metafile either plays or stops at a record it cannot trust, without reading past the data
// or allocating beyond its bounds; the load, render and exports of a conversion run over it too.
#include "FuzzPipeline.h"
#include "platform/DeviceContext.h"
#include "readers/metafile/MetafilePlayer.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::fuzz::StartQt();
    QImage page(256, 128, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        qx::CDeviceContext dc(page);
        // The header's type and version are set, so every input reaches the records.
        std::vector<std::uint8_t> emf(data, data + size);
        if (emf.size() >= 108) {
            emf[0] = 1, emf[1] = emf[2] = emf[3] = 0;
            emf[44] = emf[45] = 0, emf[46] = 1, emf[47] = 0;
        }
        qx::readers::PlayEmf(dc, emf, QRect(0, 0, 256, 128));
    }
    const qx::fuzz::MemoryFile file(data, size);
    qx::fuzz::LoadRenderExport(file.path, 11);
    return 0;
}
