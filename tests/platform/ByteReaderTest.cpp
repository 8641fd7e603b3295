// The bounded byte reader: little-endian fields by offset, and a field that leaves the block
// reading as 0 and marking the reader overrun instead of reading past it.
#include "platform/ByteReader.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x84, 0x00, 0x00, 0x80, 0x3F};

TEST(ByteReader, ReadsLittleEndianFieldsInsideTheBlock)
{
    const qx::ByteReader r(kBytes);
    EXPECT_EQ(r.U8(3), 0x84);
    EXPECT_EQ(r.U16(0), 0x0201);
    EXPECT_EQ(r.S16(2), std::int16_t(0x8403));
    EXPECT_EQ(r.U32(0), 0x84030201u);
    EXPECT_EQ(r.S32(0), std::int32_t(0x84030201u));
    EXPECT_EQ(r.F32(4), 1.0f);
    // The last field that fits ends on the block's last byte.
    EXPECT_EQ(r.U16(6), 0x3F80);
    EXPECT_FALSE(r.Overrun());
}

TEST(ByteReader, ReadsBigEndianFieldsInsideTheBlock)
{
    const qx::ByteReader r(kBytes);
    EXPECT_EQ(r.U16BE(0), 0x0102);
    EXPECT_EQ(r.U32BE(0), 0x01020384u);
    EXPECT_EQ(r.U32BE(4), 0x0000803Fu);
    EXPECT_EQ(r.U16BE(6), 0x803F);
    EXPECT_FALSE(r.Overrun());
}

TEST(ByteReader, FieldsLeavingTheBlockReadZeroAndMarkOverrun)
{
    struct Case {
        const char* name;
        std::uint64_t (*read)(const qx::ByteReader&);
    };
    const Case cases[] = {
        {"U8 at the end", [](const qx::ByteReader& r) -> std::uint64_t { return r.U8(8); }},
        {"U16 across the end", [](const qx::ByteReader& r) -> std::uint64_t { return r.U16(7); }},
        {"U32 across the end", [](const qx::ByteReader& r) -> std::uint64_t { return r.U32(5); }},
        {"S32 far beyond",
         [](const qx::ByteReader& r) -> std::uint64_t { return std::uint64_t(r.S32(1u << 31)); }},
        // An offset near the top of the range must not wrap round into the block.
        {"U32 at a wrapping offset",
         [](const qx::ByteReader& r) -> std::uint64_t {
             return r.U32(std::numeric_limits<std::uint64_t>::max() - 1);
         }},
        {"F32 across the end",
         [](const qx::ByteReader& r) -> std::uint64_t { return std::uint64_t(r.F32(6)); }},
        {"big-endian U16 across the end",
         [](const qx::ByteReader& r) -> std::uint64_t { return r.U16BE(7); }},
        {"big-endian U32 at a wrapping offset",
         [](const qx::ByteReader& r) -> std::uint64_t {
             return r.U32BE(std::numeric_limits<std::uint64_t>::max() - 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qx::ByteReader r(kBytes);
        EXPECT_EQ(c.read(r), 0u);
        EXPECT_TRUE(r.Overrun());
    }
}

TEST(ByteReader, PiecesOfTheBlockStayInside)
{
    const qx::ByteReader r(kBytes);
    EXPECT_TRUE(r.Has(4, 4));
    EXPECT_FALSE(r.Has(5, 4));
    EXPECT_FALSE(r.Has(std::numeric_limits<std::uint64_t>::max(), 2));
    EXPECT_EQ(r.Sub(6, 2).size(), 2u);
    EXPECT_TRUE(r.Sub(6, 3).empty());
    EXPECT_EQ(r.From(8).size(), 0u);
    EXPECT_TRUE(r.From(9).empty());
    EXPECT_EQ(r.From(2)[0], 0x03);
    // Asking whether a field fits is no read: it marks nothing.
    EXPECT_FALSE(r.Overrun());
    // A nested block reads relative to its own start.
    EXPECT_EQ(qx::ByteReader(r.Sub(2, 4)).U16(0), 0x8403);
}

} // namespace
