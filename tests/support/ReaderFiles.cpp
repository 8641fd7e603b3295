#include "support/ReaderFiles.h"

#include "readers/g4/CCITTG4Compressor.h"
#include "readers/raster/CalsReader.h"

#include <vector>

namespace qx::test {

QByteArray Esc(const char* text)
{
    QByteArray out(text);
    out.replace('~', '\x1b');
    return out;
}

QByteArray CalsFile(const char* counts, const QByteArray& code)
{
    QByteArray file(qx::readers::kCalsHeaderSize, ' ');
    const QByteArray records[] = {"rtype: 1", QByteArray("rpelcnt: ") + counts, "rdensty: 200"};
    for (int i = 0; i < 3; ++i)
        file.replace(i * qx::readers::kCalsRecordSize, records[i].size(), records[i]);
    return file + code;
}

QByteArray CalsFile(const char* counts, int width, int height, int codeBytes)
{
    if (width <= 0 || height <= 0)
        return CalsFile(counts, QByteArray());
    const int stride = width / 8;
    std::vector<BYTE> rows(std::size_t(stride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y) * std::size_t(stride) + std::size_t(y * stride / height)] = 0xFF;
    const std::vector<BYTE> code = qx::g4::EncodeG4(rows.data(), stride, width, height);
    const qsizetype keep = codeBytes < 0 ? qsizetype(code.size()) : qsizetype(codeBytes);
    return CalsFile(counts, QByteArray(reinterpret_cast<const char*>(code.data()), std::min(keep, qsizetype(code.size()))));
}

QByteArray PlotWithRaster()
{
    QByteArray plot = Esc("IN;SP1;PU0,0;PD2000,1000;PU;~%1A~*t300R~*r16S~*r1A");
    for (int row = 0; row < 8; ++row)
        plot += Esc("~*b2W") + QByteArray("\xAA\x55", 2);
    return plot + Esc("~*rB~%0BSP1;PA0,0;PD100,0;PU;");
}

} // namespace qx::test
