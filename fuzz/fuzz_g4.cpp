// Group 4 data of any content decodes inside its rows, and whatever it decodes to codes back to
// the same rows: decode(encode(rows)) == rows.
#include "codec/CCITTG4Compressor.h"
#include "codec/CCITTG4Dec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Sizes kept small so that an input decodes quickly; widths still cross many words.
    const int width = 1 + ((data[0] | (data[1] << 8)) % 3000);
    const int rows = 1 + data[2] % 64;
    const unsigned bitOrder = data[3] & 1 ? 2 : 1;
    const std::span<const BYTE> code(data + 4, size - 4);

    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    // One guard row after the image: nothing may be written there.
    std::vector<BYTE> out(stride * (rows + 1), 0x5A);
    const int got = qx::g4::DecodeG4(code, width, rows, bitOrder, out.data(), stride);
    if (got < 0 || got > rows)
        std::abort();
    for (std::size_t i = stride * static_cast<std::size_t>(got); i < out.size(); ++i)
        if (out[i] != 0x5A)
            std::abort();
    if (got == 0)
        return 0;

    const std::vector<BYTE> again =
        qx::g4::EncodeG4(out.data(), static_cast<std::ptrdiff_t>(stride), width, got);
    std::vector<BYTE> back(stride * static_cast<std::size_t>(got), 0);
    if (qx::g4::DecodeG4(again, width, got, 1, back.data(), stride) != got ||
        std::memcmp(back.data(), out.data(), back.size()) != 0)
        std::abort();
    return 0;
}
