// Coder of bilevel images into Group 4 (two-dimensional, T.6) data. A subclass supplies the rows
// through GetRow and takes the coded bytes through PutBytes; EncodeG4 below does both for an
// image held in memory.
//
// Only the image's own pixels are coded: the bits after the last pixel of a row may hold
// anything. The output buffer is never overrun: its bytes are handed on whenever it fills, when
// a row's code ends on a byte boundary (as the next row is fetched), and at the end.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CCITTG4Compressor {
public:
    CCITTG4Compressor();
    virtual ~CCITTG4Compressor();

    CCITTG4Compressor(const CCITTG4Compressor&) = delete;
    CCITTG4Compressor& operator=(const CCITTG4Compressor&) = delete;

    // Codes `rows` rows of `width` pixels, then the end-of-block code, the last byte completed
    // with 0 bits. Answers 0; E_INVALIDARG for a null or empty buffer or a width out of range;
    // E_OUTOFMEMORY when the line state cannot be had (nothing is written then).
    int Compress(BYTE* outBuffer, int bufferSize, int width, int rows);

    // Widths up to this many pixels are coded.
    static constexpr int kMaxWidth = 1 << 24;

protected:
    // Fills `buffer` with row `row`: (width + 7) / 8 bytes, most significant bit first, a set
    // bit black. The buffer holds at least ((width + 31) / 32) * 4 bytes.
    virtual void GetRow(int row, BYTE* buffer);
    // Receives coded bytes; the result is not used.
    virtual int PutBytes(const BYTE* data, int count);

private:
    void CodeRow(const int* referenceLine, const int* codingLine);
    void PutRun(int run, int colour);
    void PutBits(unsigned bits, int length);

    // Output: whole bytes collect in outBuffer; outBit bits wait in m_pending.
    BYTE* outBuffer = nullptr;
    int m_bufferSize = 0;
    int outCount = 0;
    int outBit = 0;
    std::uint32_t m_pending = 0;
    int lineWidth = 0;
};

namespace qx::g4 {

// Codes a 1-bit image held in memory: `height` rows of `width` pixels, row r starting at
// rows + r * stride (a negative stride walks a bottom-up bitmap from its top row). bitOrder 2
// means the pixels are packed least significant bit first, otherwise most significant bit first;
// a set bit is black. Answers the coded bytes, empty when the arguments are out of range or
// memory runs out.
std::vector<BYTE> EncodeG4(const BYTE* rows, std::ptrdiff_t stride, int width, int height,
                           unsigned bitOrder = 1);

} // namespace qx::g4
