// Group 4 decoder from an open file into the rows of a bottom-up 1-bit DIB: the first decoded
// row is the top of the picture. Rows past the DIB's height are dropped.
#pragma once

#include "codec/CCITTG4Dec.h"

#include <cstddef>

class QIODevice;

class G4Decoder final : public CCITTG4Dec {
public:
    // `bits` holds `height` rows of `stride` bytes, bottom row first; the file is read from its
    // current position.
    G4Decoder(QIODevice& file, int width, std::size_t stride, int height, BYTE* bits);
    ~G4Decoder() = default;

protected:
    int ReadBytes(BYTE* destination, int maximum) override;
    bool PutRow(const BYTE* bits, int width) override;

private:
    QIODevice& m_file;
    int m_width;
    std::size_t m_stride;
    int m_height;
    BYTE* m_bits;
    int m_rowsDelivered = 0;
};
