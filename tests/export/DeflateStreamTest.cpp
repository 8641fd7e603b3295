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

enum class Kind {
    Text,  // path-like text: compressible, many short matches
    Noise, // stored blocks, odd bit ends
    // Stretches of text, noise, zeros and bytes of a steep spread (codes longer than ten bits)
    // in turn: pieces of several blocks of every kind.
    Mixed,
    // Runs of noise, each written twice: a small piece of it is cheapest in the fixed codes.
    Echo,
};

std::vector<std::uint8_t> Sample(std::size_t bytes, Kind kind, unsigned seed)
{
    enum Stretch { kText, kNoise, kZeros, kSteep, kEcho };
    std::mt19937 rng(seed);
    std::geometric_distribution<int> steep(0.08);
    std::vector<std::uint8_t> v;
    v.reserve(bytes);
    int stretch = kind == Kind::Noise ? kNoise : kind == Kind::Echo ? kEcho : kText;
    std::size_t stretchEnd = bytes;
    while (v.size() < bytes) {
        if (kind == Kind::Mixed && v.size() >= stretchEnd) {
            stretchEnd = v.size() + 1 + rng() % 60000;
            stretch = static_cast<int>(rng() % 4);
        }
        if (stretch == kNoise) {
            v.push_back(static_cast<std::uint8_t>(rng()));
        } else if (stretch == kZeros) {
            v.push_back(0);
        } else if (stretch == kSteep) {
            v.push_back(static_cast<std::uint8_t>(std::min(steep(rng), 255)));
        } else if (stretch == kEcho) {
            std::uint8_t run[20];
            for (std::uint8_t& b : run)
                b = static_cast<std::uint8_t>(rng());
            for (int twice = 0; twice < 2; ++twice)
                for (std::uint8_t b : run)
                    if (v.size() < bytes)
                        v.push_back(b);
        } else {
            const std::string piece =
                std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + " l\r\n";
            for (char c : piece)
                if (v.size() < bytes)
                    v.push_back(static_cast<std::uint8_t>(c));
        }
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
        Kind kind;
    };
    const Case cases[] = {
        {1000, 0, Kind::Text},     // empty stream
        {1000, 999, Kind::Text},   // one piece, compressed in one go
        {1000, 1000, Kind::Text},  // exactly one full piece: an empty last piece follows
        {1000, 3000, Kind::Noise}, // whole pieces of noise
        {1000, 57321, Kind::Text}, // many pieces of text
        {4096, 200001, Kind::Text},
        {777, 30011, Kind::Noise},
        {65536, 1 << 20, Kind::Text},
        {80, 8000, Kind::Echo},                       // pieces of a fixed-code block each
        {std::size_t{2} << 20, 9 << 20, Kind::Mixed}, // pieces of many blocks of every kind
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pieceBytes << " / " << c.bytes << " kind " << static_cast<int>(c.kind));
        DeflateStream zip(c.pieceBytes);
        const std::vector<std::uint8_t> data = Sample(c.bytes, c.kind, seed);
        const std::vector<std::uint8_t> z = Compress(zip, data, seed++);
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(z[0], 0x78);
        EXPECT_EQ(z[1], 0x9C);
        EXPECT_EQ(Inflate(z, data.size()), data);
        // A stream used again starts afresh.
        EXPECT_EQ(Inflate(Compress(zip, data, seed++), data.size()), data);
    }
}

// A raw deflate stream whose blocks are of the kinds asked for, in turn: zlib stores at level 0,
// uses the fixed codes under Z_FIXED and codes of its own otherwise, and ends a block at each
// change. The last segment is the final block's.
struct Segment {
    int level;
    int strategy;
    Kind kind;
    std::size_t bytes;
};

std::vector<std::uint8_t> RawStream(const std::vector<Segment>& segments, std::vector<std::uint8_t>& data)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, segments[0].level, Z_DEFLATED, -15, 8, segments[0].strategy), Z_OK);
    std::vector<std::uint8_t> out(1 << 22);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        EXPECT_EQ(deflateParams(&zs, s.level, s.strategy), Z_OK);
        std::vector<std::uint8_t> in = Sample(s.bytes, s.kind, static_cast<unsigned>(i + 1));
        data.insert(data.end(), in.begin(), in.end());
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(in.size());
        const bool last = i + 1 == segments.size();
        EXPECT_EQ(deflate(&zs, last ? Z_FINISH : Z_BLOCK), last ? Z_STREAM_END : Z_OK);
        EXPECT_EQ(zs.avail_in, 0u);
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A stream made continuable and followed by another inflates as one, whatever kinds of block
// come before and make up its end; bytes that are no whole stream are refused.
TEST(DeflateStreamTest, AnyStreamIsMadeContinuable)
{
    const Segment stored{0, Z_DEFAULT_STRATEGY, Kind::Noise, 70000};
    const Segment fixed{6, Z_FIXED, Kind::Text, 20000};
    const Segment own{9, Z_DEFAULT_STRATEGY, Kind::Mixed, 300000};
    const Segment tiny{6, Z_FIXED, Kind::Text, 7};
    const std::vector<std::vector<Segment>> cases = {
        {stored, fixed, own},
        {own, fixed, stored},
        {fixed, own, stored, fixed},
        {stored, stored, tiny},
        {own},
        {tiny},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> z = RawStream(cases[c], data);
        const std::vector<std::uint8_t> whole = z;
        ASSERT_TRUE(DeflateStream::MakeContinuable(z));
        std::vector<std::uint8_t> tailData;
        const std::vector<std::uint8_t> tail = RawStream({fixed}, tailData);
        z.insert(z.end(), tail.begin(), tail.end());
        data.insert(data.end(), tailData.begin(), tailData.end());

        z_stream zs{};
        ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
        std::vector<std::uint8_t> back(data.size() + 16);
        zs.next_in = z.data();
        zs.avail_in = static_cast<uInt>(z.size());
        zs.next_out = back.data();
        zs.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(zs.avail_in, 0u);
        back.resize(zs.total_out);
        inflateEnd(&zs);
        EXPECT_EQ(back, data);

        std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 1);
        EXPECT_FALSE(DeflateStream::MakeContinuable(cut));
        std::vector<std::uint8_t> longer = whole;
        longer.push_back(0);
        EXPECT_FALSE(DeflateStream::MakeContinuable(longer));
    }
    std::vector<std::uint8_t> none;
    EXPECT_FALSE(DeflateStream::MakeContinuable(none));
    // Block type 3 does not exist.
    std::vector<std::uint8_t> reserved = {0x07, 0x00};
    EXPECT_FALSE(DeflateStream::MakeContinuable(reserved));
}

TEST(DeflateStreamTest, PiecesCostLittleSize)
{
    const std::vector<std::uint8_t> data = Sample(3 << 20, Kind::Text, 9);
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
        const std::vector<std::uint8_t> text = Sample(5 << 16, Kind::Text, 7);
        DeflateStream zip(1 << 14);
        EXPECT_EQ(Inflate(Compress(zip, text, 7), text.size()), text) << pinned;
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}

} // namespace
