// Any file handed to the CALS reader either fails cleanly or becomes one bitmap page; the load,
// render and exports of a conversion run over it as well.
//
// Random bytes almost never form the 2048-byte header, so an input whose first byte is odd gets a
// well-formed header built from its next bytes (size and density) and the rest as the coded
// page; other inputs are taken as the whole file.
#include "FuzzPipeline.h"
#include "model/Zuvezed.h"
#include "readers/raster/CalsReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Record(const QByteArray& text)
{
    QByteArray r = text.left(qx::readers::kCalsRecordSize);
    r.append(QByteArray(qx::readers::kCalsRecordSize - r.size(), ' '));
    return r;
}

QByteArray MadeHeader(const std::uint8_t* data)
{
    const int width = 1 + ((data[1] | (data[2] << 8)) % 3000);
    const int height = 1 + ((data[3] | (data[4] << 8)) % 3000);
    const int density = data[5] % 4 == 0 ? 0 : 100 * (data[5] % 7);
    QByteArray h =
        Record("rtype: 1") + Record("rpelcnt: " + QByteArray::number(width).rightJustified(6, '0') + "," +
                                    QByteArray::number(height).rightJustified(6, '0'));
    if (density)
        h += Record("rdensty: " + QByteArray::number(density).rightJustified(4, '0'));
    while (h.size() < qx::readers::kCalsHeaderSize)
        h += Record("notes: NONE");
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes;
    if (size >= 6 && (data[0] & 1)) {
        bytes = MadeHeader(data);
        bytes.append(reinterpret_cast<const char*>(data + 6), static_cast<qsizetype>(size - 6));
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    // Pages are bounded here only to keep each input quick: the reader itself takes any size
    // that memory allows.
    const qx::readers::CalsHeader header = qx::readers::ScanCalsHeader(std::span<const BYTE>(
        reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) >
        (std::uint64_t{1} << 24))
        return 0;

    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    CZuvezed model;
    int x = 0, y = 0;
    const HRESULT hr = qx::readers::ReadCalsImage(model, file, x, y);
    if (hr == S_OK && (model.GetBitmapCount() != 1 || x <= 0 || y <= 0))
        __builtin_trap();
    const qx::fuzz::MemoryFile whole(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size()));
    qx::fuzz::LoadRenderExport(whole.path, 3);
    return 0;
}
