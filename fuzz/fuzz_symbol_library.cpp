// Any file found in the symbol folder is loaded as a library: its symbols, their previews and
// their full images. Nothing reads past what the file holds, and every block handed out is a
// whole packed DIB or refused.
#include "markup/SymbolLibraries.h"
#include "platform/PackedDib.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzzed.ols"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    qx::markup::CSymbolLibraries catalogue;
    if (!catalogue.ScanFolder(folder.path()) || !catalogue.LoadSymbols(0, TRUE))
        return 0;
    for (int symbol = 0; symbol < catalogue.GetSymbolCount(0); ++symbol) {
        QByteArray block;
        DWORD blockSize = 0;
        if (catalogue.GetSymbolPreview(0, symbol, block, blockSize) == S_OK &&
            !qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()),
                                      std::size_t(block.size())))
            std::abort();
        std::uint16_t resolution = 0;
        if (catalogue.GetSymbolData(0, symbol, block, blockSize, resolution) == S_OK &&
            !qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()),
                                      std::size_t(block.size())))
            std::abort();
        int width = 0, height = 0;
        catalogue.GetSymbolInfo(0, symbol, &width, &height, &resolution, nullptr);
    }
    return 0;
}
