// The whole plot-file reader over arbitrary bytes: the format scans, the frame with every command
// handler drawing into a display list, and the load, render and exports a conversion runs.
#include "FuzzPipeline.h"
#include "model/Zuvezed.h"
#include "readers/hpgl/myParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader reads from a path; an anonymous memory file gives it one without touching disk.
    const qx::fuzz::MemoryFile file(data, size);
    if (file.fd < 0)
        return 0;
    {
        myParser probe;
        if (probe.OpenInput(file.path)) {
            probe.DetectStrict();
            probe.Rewind();
            probe.DetectLenient();
        }
    }
    {
        CZuvezed model;
        myParser reader(&model);
        if (reader.OpenInput(file.path)) {
            reader.Parse();
            reader.CloseInput();
        }
        model.EndDocument();
    }
    qx::fuzz::LoadRenderExport(file.path, 1);
    return 0;
}
