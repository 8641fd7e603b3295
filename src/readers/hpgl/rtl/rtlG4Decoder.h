// Group 4 decoder over one HP-RTL data block held in memory, delivering its rows into a raster:
// row after row from row 0, as uncompressed rows with the seed row advancing, at most `height`.
#pragma once

#include "codec/CCITTG4Dec.h"

#include <cstddef>
#include <span>

class CRTLRaster;

class rtlG4Decoder final : public CCITTG4Dec {
public:
    rtlG4Decoder(std::span<const BYTE> block, int width, int height, CRTLRaster& raster);
    ~rtlG4Decoder() = default;

    int RowsStored() const { return m_delivered; }

protected:
    int ReadBytes(BYTE* destination, int maximum) override;
    bool PutRow(const BYTE* bits, int width) override;

private:
    std::span<const BYTE> m_block;
    std::size_t m_consumed = 0;
    int m_rowBytes;
    int m_height;
    CRTLRaster& m_raster;
    int m_delivered = 0;
};
