// The LZW coder of TIFF strips (compression 5): codes of 9 to 12 bits packed most significant bit
// first, a Clear code first, the code width growing one code before it must (the form every TIFF
// reader expects), an End of Information code last. When and where the table is cleared is not
// fixed by the format; this coder clears it exactly where libtiff's does (when the table fills, and
// when the compression ratio stops improving at a check every 10,000 bytes), so a strip coded here
// is byte for byte the strip libtiff writes.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qx::lzw {

class CLzwEncoder {
public:
    CLzwEncoder();

    // Starts a strip (forgets whatever was coded before).
    void Begin();
    // Codes the next bytes of the strip.
    void Add(const BYTE* data, std::size_t count);
    // Ends the strip: its coded bytes, valid until the next Begin or Add.
    const BYTE* Finish(std::size_t& size);

private:
    void Put(unsigned code);
    void ClearTable();
    void Reserve(std::size_t more);

    // The string a code plus a byte makes: next[byte << 12 | code], 0 when not in the table. By
    // byte first, the look-ups of a run of one byte (paper, mostly) stay within a few cache lines
    // of each other. Only the entries the strip set are cleared again.
    std::unique_ptr<std::uint16_t[]> m_next;
    std::unique_ptr<std::uint32_t[]> m_keyOf; // where each code's entry sits in m_next
    // The runs of one byte in the table: byte v repeated j times is code m_runCode[v << 12 | j],
    // for j up to m_runLength[v] (the strings of a table are closed under prefixes). A run in the
    // data walks along them without a look-up per byte.
    std::unique_ptr<std::uint16_t[]> m_runCode;
    std::uint16_t m_runLength[256] = {};

    std::unique_ptr<BYTE[]> m_out;
    std::size_t m_outSize = 0;
    std::size_t m_outCapacity = 0;
    std::uint64_t m_bits = 0;
    int m_bitCount = 0;

    int m_prefix = -1; // the string matched so far; -1 before the strip's first byte
    unsigned m_freeCode = 0;
    unsigned m_maxCode = 0;
    int m_width = 0;
    std::int64_t m_inCount = 0;
    std::int64_t m_outBits = 0;
    std::int64_t m_checkpoint = 0;
    std::int64_t m_ratio = 0;
};

} // namespace qx::lzw
