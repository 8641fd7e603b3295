#include "codec/CCITTG4Dec.h"

#include "codec/G4Bits.h"
#include "codec/G4Codes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

using namespace qx::g4;

// Lookup tables indexed by the next bits of the input. A run entry holds the code length in its
// top four bits and the run in the low twelve; 0 marks a bit pattern that starts no code (the
// end-of-line prefix of eight zero bits, or garbage).
template <int PeekBits>
constexpr std::array<std::uint16_t, (1 << PeekBits)>
BuildRunTable(const std::array<CodeWord, 64>& terminating, const std::array<CodeWord, kMakeUpCount>& makeUp)
{
    std::array<std::uint16_t, (1 << PeekBits)> table{};
    auto add = [&table](CodeWord c, int run) {
        const int spare = PeekBits - c.length;
        const int first = c.bits << spare;
        for (int i = 0; i < (1 << spare); ++i)
            table[first + i] = static_cast<std::uint16_t>((c.length << 12) | run);
    };
    for (int run = 0; run < 64; ++run)
        add(terminating[run], run);
    for (int i = 0; i < kMakeUpCount; ++i)
        add(makeUp[i], 64 * (i + 1));
    return table;
}

constexpr auto kWhiteTable = BuildRunTable<kWhiteLongest>(kWhiteTerminating, kWhiteMakeUp);
constexpr auto kBlackTable = BuildRunTable<kBlackLongest>(kBlackTerminating, kBlackMakeUp);

// Mode codes by their next seven bits: the mode in the low nibble, the code length above it.
// Six zero bits where a mode is due are the end-of-block code (and the unsupported
// extensions, which begin the same way): both end the image.
constexpr int kModePeek = 7;
constexpr std::array<std::uint8_t, (1 << kModePeek)> BuildModeTable()
{
    std::array<std::uint8_t, (1 << kModePeek)> table{};
    for (auto& e : table)
        e = static_cast<std::uint8_t>((6 << 4) | kModeEndOfBlock);
    for (int mode = 0; mode < static_cast<int>(kModeCodes.size()); ++mode) {
        const CodeWord c = kModeCodes[mode];
        const int spare = kModePeek - c.length;
        for (int i = 0; i < (1 << spare); ++i)
            table[(c.bits << spare) + i] = static_cast<std::uint8_t>((c.length << 4) | mode);
    }
    return table;
}
constexpr auto kModeTable = BuildModeTable();

// Entries after a row's changes: enough copies of the width that the b1/b2 search, which may
// step a few entries past the last change before the row ends, stays inside the list.
constexpr int kListPadding = 6;
// Besides the changes, the lists hold the leading -1, the padding and some slack.
constexpr int kListExtra = 25;

// Tops up the accumulator with as many whole bytes as fit below its valid bits; eight bytes must
// be readable at `next`. The bits of a byte that does not fit yet are loaded too, unchanged, and
// loaded again by the next top-up.
inline void TopUp(std::uint64_t& bits, int& count, const BYTE*& next)
{
    bits |= LoadBigEndian64(next) >> count;
    const int take = (63 - count) >> 3;
    next += take;
    count += take * 8;
}

} // namespace

CCITTG4Dec::CCITTG4Dec() = default;

int CCITTG4Dec::ReadBytes(BYTE*, int)
{
    return 0;
}

bool CCITTG4Dec::PutRow(const BYTE*, int)
{
    return true;
}

bool CCITTG4Dec::PutChanges(const int*, int)
{
    return true;
}

void CCITTG4Dec::Refill()
{
    while (m_bitCount <= 56) {
        if (m_inNext == m_inEnd) {
            if (!m_exhausted) {
                const int got = std::clamp(ReadBytes(inBuffer.get(), kInBufferSize), 0, kInBufferSize);
                if (got == 0) {
                    m_exhausted = true;
                } else {
                    if (bitOrder == 2)
                        ReverseBits(inBuffer.get(), static_cast<std::size_t>(got));
                    m_inNext = inBuffer.get();
                    m_inEnd = m_inNext + got;
                    continue;
                }
            }
            // Past the end the source reads as zero bits, which decode as the end-of-block
            // code or as an invalid run code: either way the image ends.
            m_bitCount = 64;
            return;
        }
        if (m_inEnd - m_inNext >= 8) {
            TopUp(m_bits, m_bitCount, m_inNext);
            return;
        }
        m_bits |= static_cast<std::uint64_t>(*m_inNext++) << (56 - m_bitCount);
        m_bitCount += 8;
    }
}

std::int64_t CCITTG4Dec::Decode(int width_, int rows, unsigned changesMode_, unsigned bitOrder_)
{
    m_delivered = 0;
    if (width_ <= 0 || width_ > kMaxWidth || rows < 0)
        return 0;
    width = outWidth = width_;
    rowCount = rows;
    changesMode = changesMode_;
    bitOrder = bitOrder_;

    const std::size_t listSize = static_cast<std::size_t>(width) + kListExtra;
    try {
        inBuffer = std::make_unique<BYTE[]>(kInBufferSize);
        rowBuffer.assign((static_cast<std::size_t>(width) + 7) / 8, 0);
        m_lists.assign(2 * listSize, 0);
    } catch (const std::bad_alloc&) {
        inBuffer.reset();
        rowBuffer = {};
        m_lists = {};
        return 0;
    }
    referenceLine = m_lists.data();
    codingLine = m_lists.data() + listSize;
    // Before the first row the reference is an all-white row.
    referenceLine[0] = -1;
    std::fill_n(referenceLine + 1, kListPadding, width);
    codingLine[0] = -1;
    changeCount = 0;

    m_inNext = m_inEnd = nullptr;
    m_bits = 0;
    m_bitCount = 0;
    m_exhausted = false;
    Refill();

    while (m_delivered < rowCount) {
        if (DecodeRow() == RowEnd::EndOfBlock)
            break;
        bool goOn;
        if (changesMode) {
            goOn = PutChanges(codingLine + 1, changeCount);
        } else {
            RenderRow();
            goOn = PutRow(rowBuffer.data(), outWidth);
        }
        ++m_delivered;
        if (!goOn)
            break;
        std::swap(referenceLine, codingLine);
        changeCount = 0;
    }

    referenceLine = codingLine = nullptr;
    m_lists = {};
    rowBuffer = {};
    inBuffer.reset();
    return static_cast<std::int64_t>(width / 8) * rows;
}

CCITTG4Dec::RowEnd CCITTG4Dec::DecodeRow()
{
    // Hot loop: the bit accumulator and positions live in locals so that the stores into the
    // change list cannot force them back to memory.
    const int w = width;
    const int* ref = referenceLine;
    int* cod = codingLine;
    std::uint64_t bits = m_bits;
    int count = m_bitCount;
    const BYTE* next = m_inNext;
    const BYTE* const end = m_inEnd;

    auto need = [&] {
        if (count >= 32)
            return;
        if (end - next >= 8) {
            TopUp(bits, count, next);
            return;
        }
        m_bits = bits;
        m_bitCount = count;
        m_inNext = next;
        Refill();
        bits = m_bits;
        count = m_bitCount;
        next = m_inNext;
    };
    auto save = [&] {
        m_bits = bits;
        m_bitCount = count;
        m_inNext = next;
    };
    // A run: make-up codes until a terminating code. -1 for a bit pattern that is no code or a
    // run longer than `limit` (which also keeps the sum from overflowing).
    auto readRun = [&](const std::uint16_t* table, int peek, int limit) {
        int run = 0;
        for (;;) {
            need();
            const std::uint16_t e = table[bits >> (64 - peek)];
            const int length = e >> 12;
            if (length == 0)
                return -1;
            bits <<= length;
            count -= length;
            const int r = e & 0xFFF;
            run += r;
            if (run > limit)
                return -1;
            if (r < 64)
                return run;
        }
    };

    // A row has at most w + 1 changes at positions 0 to w; zero-length runs in corrupt data may
    // repeat a position, so the count is bounded to stay inside the list.
    const int maxChanges = w + 2;
    int n = 0;
    int a0 = 0;
    int colour = 0;
    int b1i = 1;
    while (a0 < w) {
        need();
        const std::uint8_t m = kModeTable[bits >> (64 - kModePeek)];
        const int length = m >> 4;
        bits <<= length;
        count -= length;
        const int mode = m & 0x0F;
        if (mode <= kModeVR3) {
            const int a1 = ref[b1i] + mode - kModeV0;
            if (a1 < a0 || a1 > w || n >= maxChanges) {
                save();
                return RowEnd::EndOfBlock;
            }
            cod[++n] = a1;
            a0 = a1;
            colour ^= 1;
            // b1 is the first change right of a0 of the colour opposite to a0's: the colour
            // flipped, so b1 moves by one entry, back when a VL code left the previous entry
            // right of a0.
            if (ref[b1i - 1] > a0) {
                --b1i;
            } else {
                ++b1i;
                while (ref[b1i] <= a0 && ref[b1i] < w)
                    b1i += 2;
            }
        } else if (mode == kModePass) {
            const int b2 = ref[b1i + 1];
            if (b2 < a0) {
                save();
                return RowEnd::EndOfBlock;
            }
            a0 = b2;
            b1i += 2;
            while (ref[b1i] <= a0 && ref[b1i] < w)
                b1i += 2;
        } else if (mode == kModeHorizontal) {
            const int r1 = colour ? readRun(kBlackTable.data(), kBlackLongest, w - a0)
                                  : readRun(kWhiteTable.data(), kWhiteLongest, w - a0);
            if (r1 < 0) {
                save();
                return RowEnd::EndOfBlock;
            }
            const int a1 = a0 + r1;
            const int r2 = colour ? readRun(kWhiteTable.data(), kWhiteLongest, w - a1)
                                  : readRun(kBlackTable.data(), kBlackLongest, w - a1);
            if (r2 < 0 || n + 2 > maxChanges) {
                save();
                return RowEnd::EndOfBlock;
            }
            cod[++n] = a1;
            cod[++n] = a1 + r2;
            a0 = a1 + r2;
            while (ref[b1i] <= a0 && ref[b1i] < w)
                b1i += 2;
        } else {
            save();
            return RowEnd::EndOfBlock;
        }
    }
    save();
    changeCount = n;
    cod[0] = -1;
    std::fill_n(cod + n + 1, kListPadding, w);
    return RowEnd::Done;
}

void CCITTG4Dec::RenderRow()
{
    // Clear the row, then set the black runs: [change 1, change 2), [change 3, change 4) ...
    BYTE* row = rowBuffer.data();
    std::memset(row, 0, rowBuffer.size());
    const int* c = codingLine;
    for (int i = 1; c[i] < width; i += 2)
        SetBitRun(row, c[i], c[i + 1]);
}

namespace {

class MemoryDecoder final : public CCITTG4Dec {
public:
    MemoryDecoder(std::span<const BYTE> code, BYTE* out, std::size_t stride)
        : m_code(code), m_out(out), m_stride(stride)
    {
    }

protected:
    int ReadBytes(BYTE* destination, int maximum) override
    {
        const std::size_t n = std::min(static_cast<std::size_t>(maximum), m_code.size());
        if (n == 0)
            return 0;
        std::memcpy(destination, m_code.data(), n);
        m_code = m_code.subspan(n);
        return static_cast<int>(n);
    }

    bool PutRow(const BYTE* bits, int width) override
    {
        std::memcpy(m_out, bits, (static_cast<std::size_t>(width) + 7) / 8);
        m_out += m_stride;
        return true;
    }

private:
    std::span<const BYTE> m_code;
    BYTE* m_out;
    std::size_t m_stride;
};

} // namespace

int qx::g4::DecodeG4(std::span<const BYTE> code, int width, int rows, unsigned bitOrder, BYTE* out,
                     std::size_t stride)
{
    if (!out || width <= 0 || rows <= 0 || stride < (static_cast<std::size_t>(width) + 7) / 8)
        return 0;
    MemoryDecoder decoder(code, out, stride);
    decoder.Decode(width, rows, 0, bitOrder);
    return decoder.RowsDelivered();
}
