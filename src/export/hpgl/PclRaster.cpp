#include "export/hpgl/PclRaster.h"

#include "platform/Format.h"

#include <algorithm>
#include <vector>

namespace qx::exporter {

std::size_t CompressPackBits(std::uint8_t* out, std::size_t capacity, const std::uint8_t* row,
                             std::size_t length)
{
    enum class State { Base, Literal, Run, LiteralThenRun };
    State state = State::Base;
    std::size_t written = 0;
    std::size_t literalCount = 0; // where the open literal group's count byte stands
    bool lastWasRepeatOfTwo = false;
    auto put = [&](std::uint8_t b) {
        if (written < capacity)
            out[written] = b;
        ++written;
    };
    auto repeats = [&](std::size_t n, std::uint8_t b) {
        const bool longRun = n > 128;
        while (n > 128) {
            put(0x81);
            put(b);
            n -= 128;
        }
        put(std::uint8_t(257 - n));
        put(b);
        // Only a run of exactly two, written as one code right after the literal, may join it;
        // the tail of a longer run sits behind other repeat codes.
        lastWasRepeatOfTwo = n == 2 && !longRun;
    };
    std::size_t i = 0;
    while (i < length) {
        std::size_t n = 1;
        while (i + n < length && row[i + n] == row[i])
            ++n;
        const std::uint8_t b = row[i];
        bool again = true;
        while (again) {
            again = false;
            switch (state) {
            case State::Base:
            case State::Run:
                if (n >= 2) {
                    repeats(n, b);
                    state = State::Run;
                } else {
                    literalCount = written;
                    put(0);
                    put(b);
                    lastWasRepeatOfTwo = false;
                    state = State::Literal;
                }
                break;
            case State::Literal:
                if (n >= 2) {
                    repeats(n, b);
                    state = State::LiteralThenRun;
                } else {
                    put(b);
                    if (literalCount < capacity)
                        ++out[literalCount];
                    lastWasRepeatOfTwo = false;
                    if (out[literalCount] == 127)
                        state = State::Base;
                }
                break;
            case State::LiteralThenRun:
                // A run of two between literals costs as much as two literal bytes: it joins the
                // open literal group, so the row does not grow by another count byte.
                if (n == 1 && lastWasRepeatOfTwo && out[literalCount] < 126) {
                    out[literalCount] += 2;
                    out[written - 2] = out[written - 1];
                    lastWasRepeatOfTwo = false;
                    state = out[literalCount] == 127 ? State::Base : State::Literal;
                } else {
                    state = State::Run;
                }
                again = true;
                break;
            }
        }
        i += n;
    }
    return std::min(written, capacity);
}

std::string PclRasterBlock(const PackedDib& picture, int destinationFirst, int destinationSecond)
{
    const int bits = picture.BitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return {};
    // A 16-colour picture goes out as 8 bits an index, the form every raster device takes.
    const bool nibbles = bits == 4;
    const int width = int(picture.Width());
    const int height = picture.RowCount();
    std::string out = "\x1b%1A\x1b*p0P";
    out += qx::CFormat("\x1b*r%ds%dT", width, height);
    out += qx::CFormat("\x1b*t%dh%dV", destinationFirst, destinationSecond);
    std::size_t rowBytes = 0;
    if (bits == 24) {
        static constexpr char kDirect[18] = {0,         3, 8,         8, 8, 8, 0, char(255), 0,
                                             char(255), 0, char(255), 0, 0, 0, 0, 0,         0};
        out += "\x1b*v18W";
        out.append(kDirect, sizeof kDirect);
        rowBytes = std::size_t(width) * 3;
    } else {
        out += "\x1b*v6W";
        const char indexed[6] = {0, 1, char(nibbles ? 8 : bits), 8, 8, 8};
        out.append(indexed, sizeof indexed);
        rowBytes = bits == 1 ? (std::size_t(width) + 7) / 8 : std::size_t(width);
        // One entry per colour the picture holds; a table shorter than the depth's full one is
        // what its rows index.
        for (int i = 0; i < picture.PaletteEntries(); ++i) {
            const DWORD quad = picture.PaletteEntry(i);
            out += qx::CFormat("\x1b*v%da%db%dc%dI", int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF),
                               int(quad & 0xFF), i);
        }
    }
    out += "\x1b*r3A";
    std::vector<std::uint8_t> row(rowBytes), packed(2 * rowBytes + 2);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* source = picture.Bits() + std::size_t(y) * picture.Stride();
        if (nibbles)
            for (std::size_t x = 0; x < rowBytes; ++x)
                row[x] = (x & 1) ? source[x / 2] & 0x0F : source[x / 2] >> 4;
        else
            std::copy(source, source + rowBytes, row.begin());
        if (bits == 24)
            for (std::size_t x = 0; x + 2 < rowBytes; x += 3)
                std::swap(row[x], row[x + 2]);
        const std::size_t n = CompressPackBits(packed.data(), packed.size(), row.data(), rowBytes);
        if (n < rowBytes) {
            out += qx::CFormat("\x1b*b2m%dW", int(n));
            out.append(reinterpret_cast<const char*>(packed.data()), n);
        } else {
            out += qx::CFormat("\x1b*b0m%dW", int(rowBytes));
            out.append(reinterpret_cast<const char*>(row.data()), rowBytes);
        }
    }
    out += "\x1b*p1P\x1b*rC\x1b%1B";
    return out;
}

} // namespace qx::exporter
