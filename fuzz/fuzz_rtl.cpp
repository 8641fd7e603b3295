// Any byte stream in a plot file's raster section parses to its end without a fault, and every
// image or glyph it yields reaches the display list as a well-formed DIB; the load, render and
// exports of a conversion run over it as well.
#include "FuzzPipeline.h"
#include "model/Zuvezed.h"
#include "readers/hpgl/myParser.h"
#include "readers/hpgl/rtl/RTLRaster.h"
#include "readers/hpgl/rtl/RtlInterpreter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Rasters are kept small here only so that libFuzzer's memory limit is not the finding.
    CRTLRaster::SetByteLimit(std::size_t{32} << 20);
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    // The input starts inside the raster section, the way a plot enters it.
    QByteArray bytes("\x1b%1A");
    bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    file.flush();

    CZuvezed model;
    myParser reader(&model);
    hpgl::rtl::Install(reader);
    if (!reader.OpenInput(file.fileName()))
        return 0;
    reader.Parse();
    reader.CloseInput();
    model.EndDocument();
    for (int i = 0; i < model.GetBitmapCount(); ++i) {
        const qx::PackedDib dib = model.ExpandBitmap(i);
        if (!dib.isNull() && qx::PackedDib::FromBytes(dib.bytes().data(), dib.size()).isNull())
            __builtin_trap();
    }
    qx::fuzz::LoadRenderExport(file.fileName(), 1);
    return 0;
}
