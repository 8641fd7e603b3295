#include "codec/LzwEncoder.h"

#include <algorithm>
#include <cstring>

namespace qx::lzw {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEndOfInformation = 257;
constexpr unsigned kFirstCode = 258;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
// A table holding codes up to here is full: the next code would need a 13th bit.
constexpr unsigned kFullAt = (1u << kMaxWidth) - 2;
// Bytes between two looks at the compression ratio.
constexpr std::int64_t kCheckGap = 10000;

constexpr unsigned MaxCode(int width)
{
    return (1u << width) - 1;
}

} // namespace

CLzwEncoder::CLzwEncoder()
    : m_next(new std::uint16_t[std::size_t{1} << (kMaxWidth + 8)]()),
      m_keyOf(new std::uint32_t[1u << kMaxWidth]()),
      m_runCode(new std::uint16_t[std::size_t{1} << (kMaxWidth + 8)])
{
    for (unsigned v = 0; v < 256; ++v)
        m_runCode[v << kMaxWidth | 1] = std::uint16_t(v);
    Begin();
}

void CLzwEncoder::Begin()
{
    ClearTable();
    m_outSize = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_prefix = -1;
    m_width = kMinWidth;
    m_maxCode = MaxCode(kMinWidth);
    m_inCount = 0;
    m_outBits = 0;
    m_checkpoint = kCheckGap;
    m_ratio = 0;
}

void CLzwEncoder::ClearTable()
{
    for (unsigned code = kFirstCode; code < m_freeCode; ++code)
        m_next[m_keyOf[code]] = 0;
    m_freeCode = kFirstCode;
    std::fill(std::begin(m_runLength), std::end(m_runLength), std::uint16_t(1));
}

void CLzwEncoder::Reserve(std::size_t more)
{
    if (m_outSize + more <= m_outCapacity)
        return;
    const std::size_t capacity = std::max(m_outSize + more, 2 * m_outCapacity);
    std::unique_ptr<BYTE[]> grown(new BYTE[capacity]);
    if (m_outSize)
        std::memcpy(grown.get(), m_out.get(), m_outSize);
    m_out = std::move(grown);
    m_outCapacity = capacity;
}

inline void CLzwEncoder::Put(unsigned code)
{
    m_bits = (m_bits << m_width) | code;
    m_bitCount += m_width;
    while (m_bitCount >= 8) {
        m_bitCount -= 8;
        m_out[m_outSize++] = BYTE(m_bits >> m_bitCount);
    }
    m_outBits += m_width;
}

void CLzwEncoder::Add(const BYTE* data, std::size_t count)
{
    if (count == 0)
        return;
    // At most a code and a Clear code, three bytes, for every byte coded, and the strip's first
    // Clear code.
    Reserve(3 * count + 4);
    // The coder's state in locals while the bytes go: the output bytes written could otherwise be
    // any of the members.
    std::uint64_t bits = m_bits;
    int bitCount = m_bitCount;
    BYTE* out = m_out.get() + m_outSize;
    int width = m_width;
    unsigned maxCode = m_maxCode;
    std::int64_t inCount = m_inCount;
    std::int64_t outBits = m_outBits;
    const auto put = [&](unsigned code) {
        bits = (bits << width) | code;
        bitCount += width;
        while (bitCount >= 8) {
            bitCount -= 8;
            *out++ = BYTE(bits >> bitCount);
        }
        outBits += width;
    };
    const BYTE* end = data + count;
    if (m_prefix < 0) {
        put(kClear);
        m_prefix = *data++;
        ++inCount;
    }
    std::uint16_t* const next = m_next.get();
    unsigned prefix = unsigned(m_prefix);
    const auto startAgain = [&] {
        // The Clear code goes out at the width of the codes before it.
        ClearTable();
        m_ratio = 0;
        inCount = 0;
        outBits = 0;
        put(kClear);
        width = kMinWidth;
        maxCode = MaxCode(kMinWidth);
    };
    while (data != end) {
        if (prefix == *data) {
            // The string so far is the one byte v and more of it follow: walk the runs of v the
            // table holds as far as the data's run goes.
            const unsigned v = prefix;
            const std::size_t most = std::min<std::size_t>(m_runLength[v] - 1u, std::size_t(end - data));
            std::size_t run = 0;
            const std::uint64_t pattern = 0x0101010101010101ull * v;
            while (run + 8 <= most) {
                std::uint64_t word;
                std::memcpy(&word, data + run, 8);
                if (word != pattern)
                    break;
                run += 8;
            }
            while (run < most && data[run] == v)
                ++run;
            if (run) {
                prefix = m_runCode[v << kMaxWidth | (1 + run)];
                data += run;
                inCount += std::int64_t(run);
                if (data == end)
                    break;
            }
        }
        const unsigned byte = *data++;
        ++inCount;
        const std::uint32_t key = byte << kMaxWidth | prefix;
        if (const unsigned known = next[key]) {
            prefix = known;
            continue;
        }
        put(prefix);
        const unsigned runLength = m_runLength[byte];
        if (prefix == m_runCode[byte << kMaxWidth | runLength]) {
            m_runLength[byte] = std::uint16_t(runLength + 1);
            m_runCode[byte << kMaxWidth | (runLength + 1)] = std::uint16_t(m_freeCode);
        }
        prefix = byte;
        next[key] = std::uint16_t(m_freeCode);
        m_keyOf[m_freeCode] = key;
        ++m_freeCode;
        if (m_freeCode == kFullAt) {
            startAgain();
        } else if (m_freeCode > maxCode) {
            ++width;
            maxCode = MaxCode(width);
        } else if (inCount >= m_checkpoint) {
            // The ratio as a number with 8 fraction bits; a table that stopped paying is
            // started again.
            m_checkpoint = inCount + kCheckGap;
            std::int64_t ratio;
            if (inCount > 0x007fffff) {
                ratio = outBits >> 8;
                ratio = ratio == 0 ? 0x7fffffff : inCount / ratio;
            } else {
                ratio = (inCount << 8) / outBits;
            }
            if (ratio <= m_ratio)
                startAgain();
            else
                m_ratio = ratio;
        }
    }
    m_prefix = int(prefix);
    m_bits = bits;
    m_bitCount = bitCount;
    m_outSize = std::size_t(out - m_out.get());
    m_width = width;
    m_maxCode = maxCode;
    m_inCount = inCount;
    m_outBits = outBits;
}

const BYTE* CLzwEncoder::Finish(std::size_t& size)
{
    Reserve(8);
    if (m_prefix >= 0) {
        Put(unsigned(m_prefix));
        // The decoder adds an entry for this code too: the width it then reads at follows.
        const unsigned freeCode = m_freeCode + 1;
        if (freeCode == kFullAt) {
            Put(kClear);
            m_width = kMinWidth;
        } else if (freeCode > m_maxCode) {
            ++m_width;
        }
        m_prefix = -1;
    }
    Put(kEndOfInformation);
    if (m_bitCount > 0) {
        m_out[m_outSize++] = BYTE(m_bits << (8 - m_bitCount));
        m_bitCount = 0;
    }
    size = m_outSize;
    return m_out.get();
}

} // namespace qx::lzw
