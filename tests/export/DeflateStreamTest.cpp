// A deflate stream cut into pieces compressed apart must still inflate, as one zlib stream, to
// exactly what was written: the final-block marks of all pieces but the last cleared, every cut
// closed on a byte boundary, the checksum over the whole.
#include "export/DeflateStream.h"
#include "platform/Cores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& z, std::size_t expected)
{
    std::vector<std::uint8_t> out(expected + 16);
    uLongf n = static_cast<uLongf>(out.size());
    const int r = uncompress(out.data(), &n, z.data(), static_cast<uLong>(z.size()));
    EXPECT_EQ(r, Z_OK);
    out.resize(r == Z_OK ? n : 0);
    return out;
}

// Path-like text (compressible, many short matches) or noise (stored blocks, odd bit ends).
std::vector<std::uint8_t> Sample(std::size_t bytes, bool noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v;
    v.reserve(bytes);
    while (v.size() < bytes) {
        if (noise) {
            v.push_back(static_cast<std::uint8_t>(rng()));
            continue;
        }
        const std::string piece =
            std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + " l\r\n";
        for (char c : piece)
            if (v.size() < bytes)
                v.push_back(static_cast<std::uint8_t>(c));
    }
    return v;
}

std::vector<std::uint8_t> Compress(DeflateStream& zip, const std::vector<std::uint8_t>& data, unsigned seed)
{
    std::vector<std::uint8_t> z;
    const DeflateStream::Sink keep = [&z](const std::uint8_t* b, std::size_t n) {
        z.insert(z.end(), b, b + n);
    };
    EXPECT_TRUE(zip.Begin());
    // Writes of uneven sizes, as the writer's buffers and image rows come.
    std::mt19937 rng(seed);
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 1 + rng() % 3000);
        EXPECT_TRUE(zip.Write(data.data() + at, n, keep));
        at += n;
    }
    EXPECT_TRUE(zip.Finish(keep));
    EXPECT_FALSE(zip.IsOpen());
    return z;
}

TEST(DeflateStreamTest, PiecesInflateAsOneStream)
{
    struct Case {
        std::size_t pieceBytes;
        std::size_t bytes;
        bool noise;
    };
    const Case cases[] = {
        {1000, 0, false},     // empty stream
        {1000, 999, false},   // one piece, compressed in one go
        {1000, 1000, false},  // exactly one full piece: an empty last piece follows
        {1000, 3000, true},   // whole pieces of noise
        {1000, 57321, false}, // many pieces of text
        {4096, 200001, false}, {777, 30011, true}, {65536, 1 << 20, false},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pieceBytes << " / " << c.bytes << (c.noise ? " noise" : " text"));
        DeflateStream zip(c.pieceBytes);
        const std::vector<std::uint8_t> data = Sample(c.bytes, c.noise, seed);
        const std::vector<std::uint8_t> z = Compress(zip, data, seed++);
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(z[0], 0x78);
        EXPECT_EQ(z[1], 0x9C);
        EXPECT_EQ(Inflate(z, data.size()), data);
        // A stream used again starts afresh.
        EXPECT_EQ(Inflate(Compress(zip, data, seed++), data.size()), data);
    }
}

TEST(DeflateStreamTest, PiecesCostLittleSize)
{
    const std::vector<std::uint8_t> data = Sample(3 << 20, false, 9);
    DeflateStream whole(std::size_t{4} << 20), pieces(std::size_t{256} << 10);
    const std::size_t one = Compress(whole, data, 1).size();
    const std::size_t cut = Compress(pieces, data, 1).size();
    EXPECT_LT(static_cast<double>(cut), one * 1.01);
}

TEST(DeflateStreamTest, WriteAfterFinishFails)
{
    DeflateStream zip(100);
    const DeflateStream::Sink none = [](const std::uint8_t*, std::size_t) {};
    const std::uint8_t b[1] = {1};
    EXPECT_FALSE(zip.Write(b, 1, none));
    zip.Begin();
    EXPECT_TRUE(zip.Finish(none));
    EXPECT_FALSE(zip.Write(b, 1, none));
    EXPECT_FALSE(zip.Finish(none));
}

// The compressing threads follow the cores the process may use, not the machine's: a run pinned
// with taskset to two cores compresses its PDF streams on two (the stream keeps as many pieces
// compressing as there are worker threads, at most 8).
TEST(DeflateStreamTest, WorkersFollowTheAffinityMask)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all))
            cores.push_back(c);
    EXPECT_EQ(qx::WorkerThreads(8), std::min(int(cores.size()), 8));
    for (std::size_t pinned : {std::size_t{1}, std::size_t{2}}) {
        if (cores.size() < pinned)
            continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < pinned; ++i)
            CPU_SET(cores[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(qx::WorkerThreads(8), int(pinned));
        // Pieces still make one stream with fewer workers than pieces in the stream.
        const std::vector<std::uint8_t> text = Sample(5 << 16, false, 7);
        DeflateStream zip(1 << 14);
        EXPECT_EQ(Inflate(Compress(zip, text, 7), text.size()), text) << pinned;
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}

} // namespace
