// Any block handed in as a packed DIB (clipboard, drawing records, plug-ins) is either refused or
// fully usable: every row it claims can be read and it converts to and from QImage.
#include "platform/PackedDib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::PackedDib dib = qx::PackedDib::FromBytes(data, size);
    if (dib.isNull())
        return 0;
    (void)GetDibBits(dib.data());
    unsigned sum = 0;
    // Run-length DIBs have no addressable rows (and may claim billions of them).
    if (dib.ScanLine(0))
        for (int y = 0; y < dib.RowCount(); ++y) {
            const BYTE* row = dib.ScanLine(y);
            sum += row[0] + row[dib.Stride() - 1];
        }
    for (int i = 0; i < dib.PaletteEntries(); ++i)
        sum += dib.PaletteEntry(i);
    // Keep conversions to sizes that finish quickly; the limits are about time, not safety.
    if (static_cast<std::uint64_t>(dib.Width()) * static_cast<std::uint64_t>(dib.RowCount()) <= (1u << 16)) {
        const QImage image = dib.ToQImage();
        const qx::PackedDib back = qx::PackedDib::FromQImage(image);
        (void)back;
    }
    return static_cast<int>(sum & 0);
}
