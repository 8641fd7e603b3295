// The whole plot-file reader over arbitrary bytes: the format scans, and the frame with every
// command handler drawing into a display list.
#include "model/Zuvezed.h"
#include "readers/hpgl/myParser.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader reads from a path; an anonymous memory file gives it one without touching disk.
    const int fd = memfd_create("fuzz_hpgl", 0);
    if (fd < 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    {
        myParser probe;
        if (probe.OpenInput(path)) {
            probe.DetectStrict();
            probe.Rewind();
            probe.DetectLenient();
        }
    }
    {
        CZuvezed model;
        myParser reader(&model);
        if (reader.OpenInput(path)) {
            reader.Parse();
            reader.CloseInput();
        }
        model.EndDocument();
    }
    close(fd);
    return 0;
}
