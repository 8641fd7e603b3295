/*
 * Turns rows of pixels into Group 4 code by comparing each row's list of colour changes with that
 * of the row above. Compress fetches a row, has its changes listed and passes both lists to
 * CodeRow, which picks a mode for each step and sends codes through PutRun and PutBits. Whole
 * bytes gather in the caller's buffer and leave through PutBytes. VectorCoder supplies both ends
 * for an image in memory.
 */
#include "codec/CCITTG4Compressor.h"

#include "codec/G4Bits.h"
#include "codec/G4Codes.h"

#include <algorithm>
#include <cstdlib>
#include <new>

using namespace qx::g4;

namespace {

// Entries after a row's changes: b1, b2 and a2 may look this far past the last change.
constexpr int kListPadding = 4;

} // namespace

CCITTG4Compressor::CCITTG4Compressor() = default;
CCITTG4Compressor::~CCITTG4Compressor() = default;

void CCITTG4Compressor::GetRow(int, BYTE*) {}

int CCITTG4Compressor::PutBytes(const BYTE*, int)
{
    return 0;
}

// Appends the low `length` bits of a code, which must have no bits set above them. At most 7 bits
// wait between calls, so codes of up to 25 bits fit the 32-bit accumulator. Bits already sent stay
// above outBit until shifted out; the cast to BYTE cuts them off.
void CCITTG4Compressor::PutBits(unsigned bits, int length)
{
    m_pending = (m_pending << length) | bits;
    outBit += length;
    while (outBit >= 8) {
        outBit -= 8;
        outBuffer[outCount++] = static_cast<BYTE>(m_pending >> outBit);
        if (outCount == m_bufferSize) {
            PutBytes(outBuffer, outCount);
            outCount = 0;
        }
    }
}

// A run of 200 is sent as the make-up code for 192 (index 200 / 64 - 1 = 2) and the terminating
// code for 8. The terminating code is written even for a remainder of 0, because it is what ends
// the run.
void CCITTG4Compressor::PutRun(int run, int colour)
{
    const auto& makeUp = colour ? kBlackMakeUp : kWhiteMakeUp;
    const auto& terminating = colour ? kBlackTerminating : kWhiteTerminating;
    for (; run >= kLongestMakeUp; run -= kLongestMakeUp)
        PutBits(makeUp[kMakeUpCount - 1].bits, makeUp[kMakeUpCount - 1].length);
    if (run >= 64) {
        const CodeWord c = makeUp[run / 64 - 1];
        PutBits(c.bits, c.length);
    }
    const CodeWord c = terminating[run % 64];
    PutBits(c.bits, c.length);
}

// Both lists hold -1, the changes from index 1, then copies of the width. For width 8 with pixels
// 2 to 4 black, cod is -1, 2, 5, 8, 8... Under a white row this gives horizontal mode with runs 2
// and 3, then V0 at 8, which ends the row.
void CCITTG4Compressor::CodeRow(const int* ref, const int* cod)
{
    const int w = lineWidth;
    int a0 = -1; // the imaginary white element before the row
    int colour = 0;
    int a1Index = 1;
    // b1: the first change of the reference line right of a0 whose colour is opposite to a0's;
    // odd entries are changes to black, even ones changes to white.
    int b1Index = 1;
    while (a0 < w) {
        const int a1 = cod[a1Index];
        const int b1 = ref[b1Index];
        const int b2 = ref[b1Index + 1];
        // In pass mode the colour and a1 stay as they are, so b1 moves by two entries to keep its
        // colour.
        if (b2 < a1) {
            const CodeWord c = kModeCodes[kModePass];
            PutBits(c.bits, c.length);
            a0 = b2;
            b1Index += 2;
            while (ref[b1Index] <= a0 && ref[b1Index] < w)
                b1Index += 2;
        } else if (std::abs(a1 - b1) <= 3) {
            // The seven vertical modes are indexed around V0: a1 = 10 with b1 = 12 selects kModeV0
            // - 2.
            const CodeWord c = kModeCodes[kModeV0 + a1 - b1];
            PutBits(c.bits, c.length);
            a0 = a1;
            colour ^= 1;
            ++a1Index;
            // The colour flipped, so b1 must change parity. With reference changes 10 and 12, b1 =
            // 12 and a1 = 9, the entry 10 is still right of a0 and becomes the new b1.
            if (ref[b1Index - 1] > a0) {
                --b1Index;
            } else {
                ++b1Index;
                while (ref[b1Index] <= a0 && ref[b1Index] < w)
                    b1Index += 2;
            }
        } else {
            const int a2 = cod[a1Index + 1];
            const CodeWord c = kModeCodes[kModeHorizontal];
            PutBits(c.bits, c.length);
            // At the row start a0 is -1; without the clamp the first run would be one pixel too
            // long.
            PutRun(a1 - std::max(a0, 0), colour);
            PutRun(a2 - a1, colour ^ 1);
            a0 = a2;
            a1Index += 2;
            while (ref[b1Index] <= a0 && ref[b1Index] < w)
                b1Index += 2;
        }
    }
}

int CCITTG4Compressor::Compress(BYTE* outBuffer_, int bufferSize, int width, int rows)
{
    if (!outBuffer_ || bufferSize <= 0 || width <= 0 || width > kMaxWidth || rows < 0)
        return E_INVALIDARG;

    // A row has at most `width` changes; the lists add the leading -1 and the padding.
    const std::size_t listSize = static_cast<std::size_t>(width) + 1 + kListPadding;
    std::vector<int> lists;
    std::vector<BYTE> row;
    try {
        lists.assign(2 * listSize, 0);
        row.assign(WordPaddedBytes(width), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    int* referenceLine = lists.data();
    int* codingLine = lists.data() + listSize;

    outBuffer = outBuffer_;
    m_bufferSize = bufferSize;
    outCount = 0;
    outBit = 0;
    m_pending = 0;
    lineWidth = width;

    // Before the first row the reference is an all-white row.
    referenceLine[0] = -1;
    std::fill_n(referenceLine + 1, kListPadding, width);
    for (int r = 0; r < rows; ++r) {
        GetRow(r, row.data());
        // Bytes complete at a row boundary go on at once, so that a sink writing a stream sees
        // the code row by row and not only when the buffer fills.
        if (outBit == 0 && outCount > 0) {
            PutBytes(outBuffer, outCount);
            outCount = 0;
        }
        const int n = FindChanges(row.data(), width, codingLine + 1);
        codingLine[0] = -1;
        std::fill_n(codingLine + 1 + n, kListPadding, width);
        CodeRow(referenceLine, codingLine);
        // The coded row becomes the next reference; the older list is overwritten.
        std::swap(referenceLine, codingLine);
    }

    // T.6 ends a block with the end-of-line code sent twice.
    PutBits(kEndOfBlock.bits, kEndOfBlock.length);
    PutBits(kEndOfBlock.bits, kEndOfBlock.length);
    if (outBit > 0)
        PutBits(0, 8 - outBit);
    if (outCount > 0)
        PutBytes(outBuffer, outCount);
    outCount = 0;
    outBuffer = nullptr;
    return 0;
}

namespace {

class VectorCoder final : public CCITTG4Compressor {
public:
    VectorCoder(const BYTE* rows, std::ptrdiff_t stride, int width, bool lsbFirst)
        : m_rows(rows), m_stride(stride), m_rowBytes((static_cast<std::size_t>(width) + 7) / 8),
          m_lsbFirst(lsbFirst)
    {
    }

    std::vector<BYTE> result;

protected:
    void GetRow(int row, BYTE* buffer) override
    {
        // The widened product keeps large images from overflowing int.
        const BYTE* source = m_rows + static_cast<std::ptrdiff_t>(row) * m_stride;
        std::memcpy(buffer, source, m_rowBytes);
        // Reverses the copy, leaving the caller's image unchanged.
        if (m_lsbFirst)
            ReverseBits(buffer, m_rowBytes);
    }

    int PutBytes(const BYTE* data, int count) override
    {
        result.insert(result.end(), data, data + count);
        return count;
    }

private:
    const BYTE* m_rows;
    std::ptrdiff_t m_stride;
    std::size_t m_rowBytes;
    bool m_lsbFirst;
};

} // namespace

std::vector<BYTE> qx::g4::EncodeG4(const BYTE* rows, std::ptrdiff_t stride, int width, int height,
                                   unsigned bitOrder)
{
    // A height of 0 is accepted and yields just the end-of-block code.
    if (!rows || width <= 0 || height < 0)
        return {};
    // Growing the result inside PutBytes can throw through Compress, whose own handler covers only
    // its line buffers.
    try {
        VectorCoder coder(rows, stride, width, bitOrder == 2);
        // This size is only the hand-over block, not a limit on the coded data.
        std::vector<BYTE> buffer(65536);
        if (coder.Compress(buffer.data(), static_cast<int>(buffer.size()), width, height) != 0)
            return {};
        // A member is not moved implicitly on return; without std::move the vector would be
        // copied.
        return std::move(coder.result);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
