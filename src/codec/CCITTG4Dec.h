// Decoder of Group 4 (two-dimensional, T.6) bilevel image data. The input comes through
// ReadBytes and every decoded row leaves through PutRow (or, in changes mode, PutChanges as its
// list of changing elements); a subclass supplies both ends, e.g. a file and a packed DIB, or a
// plot file's data block and its raster.
//
// Rows are most significant bit first, a set bit is black, and the bits after the last pixel of
// a row are clear. Corrupt or truncated code data ends the image like the end-of-block code: the
// row being decoded is dropped and the rows delivered before it stay.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CCITTG4Dec {
public:
    CCITTG4Dec();

    // Decodes up to `rows` rows of `width` pixels. bitOrder 2 reads every input byte least
    // significant bit first; any other value most significant bit first. Answers
    // (width / 8) * rows, or 0 when the width is out of range or the buffers cannot be had.
    std::int64_t Decode(int width, int rows, unsigned changesMode, unsigned bitOrder);

    // Widths up to this many pixels are decoded; the change lists cost 8 bytes per pixel.
    static constexpr int kMaxWidth = 1 << 24;

    // Rows delivered by the last Decode.
    int RowsDelivered() const { return m_delivered; }

protected:
    // Not deleted through this type: the user keeps the concrete decoder on the stack.
    ~CCITTG4Dec() = default;

    // Supplies up to `maximum` bytes of code data; 0 when the source is exhausted.
    virtual int ReadBytes(BYTE* destination, int maximum);
    // Receives one decoded row of (width + 7) / 8 bytes; false stops the decoding.
    virtual bool PutRow(const BYTE* bits, int width);
    // In changes mode: receives the row's changing elements (first a change to black, then
    // alternately); false stops the decoding.
    virtual bool PutChanges(const int* changes, int count);

private:
    enum class RowEnd { Done, EndOfBlock };
    RowEnd DecodeRow();
    void Refill();
    void RenderRow();

    // Line state. Each list holds -1, the changing elements, then entries equal to the width
    // so that the search for b1 and b2 never runs off the end.
    int changeCount = 0;
    std::vector<int> m_lists;
    int* referenceLine = nullptr;
    int* codingLine = nullptr;

    unsigned changesMode = 0;
    unsigned bitOrder = 0;
    int width = 0;
    int rowCount = 0;
    std::vector<BYTE> rowBuffer;
    int outWidth = 0;
    int m_delivered = 0;

    // Input: a bit accumulator fed from a block of the source. The accumulator holds its next
    // bit in bit 63; m_bitCount bits of it are valid.
    static constexpr int kInBufferSize = 16384;
    std::unique_ptr<BYTE[]> inBuffer;
    const BYTE* m_inNext = nullptr;
    const BYTE* m_inEnd = nullptr;
    std::uint64_t m_bits = 0;
    int m_bitCount = 0;
    bool m_exhausted = false;
};

namespace qx::g4 {

// Decodes Group 4 data held in memory into `rows` rows of `stride` bytes each, top row first
// (stride at least (width + 7) / 8; the bytes past each row's pixels are left alone). Answers the
// rows decoded; rows the data do not reach are left as they were.
int DecodeG4(std::span<const BYTE> code, int width, int rows, unsigned bitOrder, BYTE* out,
             std::size_t stride);

} // namespace qx::g4
