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

namespace qx::g4 {

// The rows, at most `rows`, that the Group 4 data read from `file` (from its current position,
// which is restored) decode to, without drawing them. A page is made as tall as its data reach,
// never as tall as a header declares: a few bytes of code cannot clear gigabytes of blank rows.
int CountG4Rows(QIODevice& file, int width, int rows, unsigned bitOrder);

} // namespace qx::g4
