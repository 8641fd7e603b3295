// Any standard metafile either plays or stops at a record it cannot trust, without reading past the data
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
        // The input is a placeable file: the standard metafile follows its 22-byte header.
        if (size >= 22)
            qx::readers::PlayWmf(dc, std::span<const std::uint8_t>(data + 22, size - 22), QPoint(0, 0),
                                 QSize(1000, 500), QPoint(0, 0), QSize(256, 128));
    }
    const qx::fuzz::MemoryFile file(data, size);
    qx::fuzz::LoadRenderExport(file.path, 10);
    return 0;
}
