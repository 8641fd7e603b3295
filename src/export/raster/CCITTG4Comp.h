// The Group 4 coder fed from the 1-bit rows of a page held in memory, top row first, writing
// its code into an output file.
#pragma once

#include "codec/CCITTG4Compressor.h"

#include <cstddef>

class COutputFile;

class CCITTG4Comp final : public CCITTG4Compressor {
public:
    // `rows` is the top row of `rowCount` rows, each `stride` bytes from the one above (negative
    // for a bottom-up bitmap); 1 bits are white unless `invert` turns them into the coder's
    // 1 = black.
    CCITTG4Comp(const BYTE* rows, std::ptrdiff_t stride, int rowCount, bool invert, COutputFile& file);

protected:
    void GetRow(int row, BYTE* buffer) override;
    int PutBytes(const BYTE* data, int count) override;

private:
    bool m_bInvert;
    const BYTE* m_pBits;
    std::ptrdiff_t m_nStride;
    int m_nRows;
    COutputFile& m_File;
};
