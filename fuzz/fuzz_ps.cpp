// The PostScript probe and input preparation over any file: where the PostScript starts lies
// inside the bytes examined, and a prepared copy holds exactly the file from there on. Ghostscript
// itself is not run here; it runs in a limited process of its own.
#include "FuzzPipeline.h"
#include "readers/pdfps/PsRaster.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    qx::readers::IsPsHeader(bytes);
    const qx::readers::PSINPUTSTART start = qx::readers::FindPsInputStart(bytes);
    if (start.offset < 0 || start.offset >= qx::readers::kPsHeadBytes ||
        (start.offset > 0 && static_cast<std::size_t>(start.offset) >= size))
        __builtin_trap();
    const qx::fuzz::MemoryFile file(data, size);
    qx::readers::PsInput input;
    if (input.Prepare(file.path) && input.IsCopy()) {
        QFile copy(input.Path());
        if (!copy.open(QIODevice::ReadOnly) ||
            copy.readAll() != QByteArray(reinterpret_cast<const char*>(data) + start.offset,
                                         static_cast<qsizetype>(size) - start.offset))
            __builtin_trap();
    }
    return 0;
}
