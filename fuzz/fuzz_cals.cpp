// Any file handed to the CALS reader either fails cleanly or becomes one bitmap page.
#include "model/Zuvezed.h"
#include "readers/raster/CalsReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Pages are bounded here only to keep each input quick: the reader itself takes any size
    // that memory allows.
    const qx::readers::CalsHeader header =
        qx::readers::ScanCalsHeader(std::span<const BYTE>(data, size));
    if (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) >
        (std::uint64_t{1} << 24))
        return 0;

    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    CZuvezed model;
    int x = 0, y = 0;
    const HRESULT hr = qx::readers::ReadCalsImage(model, file, x, y);
    if (hr == S_OK && (model.GetBitmapCount() != 1 || x <= 0 || y <= 0))
        __builtin_trap();
    return 0;
}
