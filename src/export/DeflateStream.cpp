#include "export/DeflateStream.h"

#include "platform/Cores.h"
#include "platform/WorkerPool.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace {

// The zlib header of a stream at the default level with a 32 KiB window, as zlib itself writes it.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};

// Pieces compressed at once, each on a thread of its own. Compression, not the writer, sets the
// pace, so the writer waits while every core the process may use is compressing, and compresses
// a piece itself while it waits.
constexpr int kMostWorkers = 8;

// The bits of a deflate stream, least significant first as the format packs them, read through
// a word of up to 63 bits. Bits beyond the end read as zero; Beyond() tells when a reader went
// there.
class BitCursor {
public:
    BitCursor(const std::uint8_t* data, std::size_t size) : m_begin(data), m_next(data), m_end(data + size) {}

    std::size_t Position() const
    {
        return (static_cast<std::size_t>(m_next - m_begin) + m_past) * 8 - m_held;
    }
    bool Beyond() const { return m_past * 8 > m_held; }
    // The next n <= 32 bits, first bit lowest.
    std::uint32_t Peek(unsigned n)
    {
        if (m_held < n)
            Fill();
        return static_cast<std::uint32_t>(m_bits & ((std::uint64_t{1} << n) - 1));
    }
    void Skip(unsigned n)
    {
        if (m_held < n)
            Fill();
        m_bits >>= n;
        m_held -= n;
    }
    std::uint32_t Take(unsigned n)
    {
        const std::uint32_t v = Peek(n);
        m_bits >>= n;
        m_held -= n;
        return v;
    }
    void ToByte() { Skip(m_held & 7); }
    // Passes over n whole bytes; the cursor is on a byte boundary.
    void SkipBytes(std::size_t n)
    {
        for (; n > 0 && m_held >= 8; --n)
            Skip(8);
        if (n == 0)
            return;
        // Nothing is held now; what the word held beyond is of the bytes passed over.
        m_bits = 0;
        const std::size_t here = std::min<std::size_t>(n, static_cast<std::size_t>(m_end - m_next));
        m_next += here;
        m_past += n - here;
    }

private:
    static_assert(std::endian::native == std::endian::little, "words are read as they lie in memory");

    // At least 56 bits held. A whole word read adds the bytes it covers in full; the bits above
    // those are the next bytes' own, which the next read adds again in the same places.
    void Fill()
    {
        if (m_end - m_next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_next, sizeof word);
            m_bits |= word << m_held;
            m_next += (63 - m_held) >> 3;
            m_held |= 56;
            return;
        }
        for (; m_held <= 56; m_held += 8) {
            std::uint64_t byte = 0;
            if (m_next < m_end)
                byte = *m_next++;
            else
                ++m_past;
            m_bits |= byte << m_held;
        }
    }

    const std::uint8_t* m_begin;
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    std::uint64_t m_bits = 0;
    unsigned m_held = 0;
    // Bytes of zeros read beyond the end.
    std::size_t m_past = 0;
};

// One canonical Huffman code of a deflate block: codes of up to kFastBits bits through a table,
// the rare longer ones code by code.
class HuffmanCode {
public:
    static constexpr unsigned kMaxBits = 15;
    static constexpr unsigned kMaxSymbols = 288;

    // False when the lengths ask for more codes than there are.
    bool Build(const std::uint8_t* lengths, unsigned symbols)
    {
        m_count.fill(0);
        for (unsigned s = 0; s < symbols; ++s)
            ++m_count[lengths[s]];
        m_count[0] = 0;
        int left = 1;
        for (unsigned len = 1; len <= kMaxBits; ++len) {
            left = 2 * left - m_count[len];
            if (left < 0)
                return false;
        }
        std::array<std::uint16_t, kMaxBits + 1> offset{};
        std::array<std::uint32_t, kMaxBits + 1> next{};
        for (unsigned len = 1; len < kMaxBits; ++len)
            offset[len + 1] = static_cast<std::uint16_t>(offset[len] + m_count[len]);
        for (unsigned len = 1; len <= kMaxBits; ++len)
            next[len] = (next[len - 1] + m_count[len - 1]) << 1;
        m_fast.fill(0);
        for (unsigned s = 0; s < symbols; ++s) {
            const unsigned len = lengths[s];
            if (len == 0)
                continue;
            m_sorted[offset[len]++] = static_cast<std::uint16_t>(s);
            const std::uint32_t code = next[len]++;
            if (len > kFastBits)
                continue;
            // Codes are sent first bit first, so the table is indexed by the code reversed.
            std::uint32_t reversed = 0;
            for (unsigned b = 0; b < len; ++b)
                reversed |= ((code >> b) & 1u) << (len - 1 - b);
            for (std::uint32_t i = reversed; i < m_fast.size(); i += 1u << len)
                m_fast[i] = static_cast<std::uint16_t>(s << 4 | len);
        }
        return true;
    }

    // The next symbol; -1 for a code the block does not have.
    int Decode(BitCursor& bits) const
    {
        const std::uint16_t entry = m_fast[bits.Peek(kFastBits)];
        if (entry != 0) {
            bits.Skip(entry & 15u);
            return entry >> 4;
        }
        // Longer than the table: the code is walked bit by bit through the lengths.
        int code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(bits.Take(1));
            const int count = m_count[len];
            if (code - first < count)
                return m_sorted[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static constexpr unsigned kFastBits = 10;
    std::array<std::uint16_t, 1u << kFastBits> m_fast{}; // symbol << 4 | length; 0: not here
    std::array<std::uint16_t, kMaxBits + 1> m_count{};
    std::array<std::uint16_t, kMaxSymbols> m_sorted{};
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Walks the symbols of one Huffman-coded block up to its end; false when it is not one.
bool SkipCodedBlock(BitCursor& cursor, const HuffmanCode& literals, const HuffmanCode& distances,
                    std::uint64_t& producedSoFar)
{
    // The loop's own copies, which the compiler keeps in registers.
    BitCursor bits = cursor;
    std::uint64_t produced = producedSoFar;
    bool ended = false;
    for (;;) {
        const int symbol = literals.Decode(bits);
        if (symbol < 0 || bits.Beyond())
            break;
        if (symbol < 256) {
            ++produced;
            continue;
        }
        if (symbol == 256) {
            ended = true;
            break;
        }
        const int l = symbol - 257;
        if (l >= 29)
            break;
        const unsigned length = kLengthBase[l] + bits.Take(kLengthExtra[l]);
        const int d = distances.Decode(bits);
        if (d < 0 || d >= 30)
            break;
        const unsigned distance = kDistanceBase[d] + bits.Take(kDistanceExtra[d]);
        if (distance > produced || bits.Beyond())
            break;
        produced += length;
    }
    cursor = bits;
    producedSoFar = produced;
    return ended;
}

// Reads the code lengths of a dynamic block and builds its two codes.
bool ReadDynamicCodes(BitCursor& bits, HuffmanCode& literals, HuffmanCode& distances)
{
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    const unsigned nLiterals = bits.Take(5) + 257;
    const unsigned nDistances = bits.Take(5) + 1;
    const unsigned nLengthCodes = bits.Take(4) + 4;
    if (nLiterals > 286 || nDistances > 30)
        return false;
    std::array<std::uint8_t, 19> lengthLengths{};
    for (unsigned i = 0; i < nLengthCodes; ++i)
        lengthLengths[kOrder[i]] = static_cast<std::uint8_t>(bits.Take(3));
    HuffmanCode lengthCode;
    if (!lengthCode.Build(lengthLengths.data(), 19))
        return false;
    std::array<std::uint8_t, 286 + 30> lengths{};
    for (unsigned i = 0; i < nLiterals + nDistances;) {
        const int symbol = lengthCode.Decode(bits);
        if (symbol < 0 || bits.Beyond())
            return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned times = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            repeated = lengths[i - 1];
            times = 3 + bits.Take(2);
        } else if (symbol == 17) {
            times = 3 + bits.Take(3);
        } else {
            times = 11 + bits.Take(7);
        }
        if (i + times > nLiterals + nDistances)
            return false;
        for (; times > 0; --times)
            lengths[i++] = repeated;
    }
    // A block without its end-of-block code could not end.
    return lengths[256] != 0 && literals.Build(lengths.data(), nLiterals) &&
           distances.Build(lengths.data() + nLiterals, nDistances);
}

// Finds, in a raw deflate stream, where its final block's header lies and where the stream ends
// (bit positions). The blocks are walked symbol by symbol, without producing what they hold;
// false when the bytes are not a deflate stream.
bool FindFinalBlock(const std::uint8_t* data, std::size_t size, std::size_t& header, std::size_t& end)
{
    static const auto fixed = [] {
        std::array<HuffmanCode, 2> codes;
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        codes[0].Build(lengths.data(), 288);
        lengths.fill(5);
        codes[1].Build(lengths.data(), 30);
        return codes;
    }();
    BitCursor bits(data, size);
    HuffmanCode literals, distances;
    std::uint64_t produced = 0;
    for (bool final = false; !final;) {
        header = bits.Position();
        final = bits.Take(1) != 0;
        switch (bits.Take(2)) {
        case 0: {
            bits.ToByte();
            const std::uint32_t length = bits.Take(16);
            if ((bits.Take(16) ^ 0xFFFFu) != length)
                return false;
            bits.SkipBytes(length);
            produced += length;
            break;
        }
        case 1:
            if (!SkipCodedBlock(bits, fixed[0], fixed[1], produced))
                return false;
            break;
        case 2:
            if (!ReadDynamicCodes(bits, literals, distances) ||
                !SkipCodedBlock(bits, literals, distances, produced))
                return false;
            break;
        default:
            return false;
        }
        if (bits.Beyond())
            return false;
    }
    end = bits.Position();
    return true;
}

} // namespace

struct DeflateStream::Piece {
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    std::uint32_t adler = 1;
    z_off_t inBytes = 0;
    bool ok = false;
    qx::CPoolTask done;
    // A piece is destroyed only after its work ran, so the work never touches freed bytes.
    ~Piece() { done.Wait(); }
};

namespace {

bool CompressPiece(std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::uint32_t& adler,
                   bool last)
{
    try {
        // libdeflate's checksum is the same sum as zlib's, several times faster.
        adler = libdeflate_adler32(1, in.data(), in.size());
        libdeflate_compressor* c = libdeflate_alloc_compressor(DeflateStream::kLevel);
        if (!c)
            return false;
        out.resize(libdeflate_deflate_compress_bound(c, in.size()));
        const std::size_t n = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
        libdeflate_free_compressor(c);
        if (n == 0)
            return false;
        out.resize(n);
        std::vector<std::uint8_t>().swap(in);
        return last || DeflateStream::MakeContinuable(out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool DeflateStream::MakeContinuable(std::vector<std::uint8_t>& bytes)
{
    std::size_t header = 0, end = 0;
    if (bytes.empty() || !FindFinalBlock(bytes.data(), bytes.size(), header, end) ||
        (end + 7) / 8 != bytes.size())
        return false;
    bytes[header >> 3] = static_cast<std::uint8_t>(bytes[header >> 3] & ~(1u << (header & 7)));
    // Bits of the last byte left over after the final block.
    const unsigned unused = (8 - end % 8) % 8;
    // The stored block's three header bits (not final, type 0) go where the stream ended, the rest
    // of that byte is padding, then the empty length and its complement.
    if (unused != 0)
        bytes.back() = static_cast<std::uint8_t>(bytes.back() & ((0x100u >> unused) - 1));
    if (unused < 3)
        bytes.push_back(0);
    bytes.insert(bytes.end(), {0x00, 0x00, 0xFF, 0xFF});
    return true;
}

DeflateStream::DeflateStream(std::size_t pieceBytes) : m_nPieceBytes(std::max<std::size_t>(pieceBytes, 1)) {}

DeflateStream::~DeflateStream() = default;

bool DeflateStream::Begin()
{
    m_InFlight.clear();
    m_Held.clear();
    m_bPieces = false;
    m_nAdler = 1;
    m_bOpen = true;
    return true;
}

bool DeflateStream::Fail()
{
    m_bOpen = false;
    m_InFlight.clear();
    m_Held.clear();
    return false;
}

bool DeflateStream::Submit(bool last)
{
    try {
        auto piece = std::make_unique<Piece>();
        piece->in.swap(m_Held);
        piece->inBytes = static_cast<z_off_t>(piece->in.size());
        Piece* p = piece.get();
        m_InFlight.push_back(std::move(piece));
        p->done = qx::RunOnWorker([p, last] { p->ok = CompressPiece(p->in, p->out, p->adler, last); });
        m_bPieces = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool DeflateStream::Drain(const Sink& out, bool wait)
{
    while (!m_InFlight.empty()) {
        Piece& front = *m_InFlight.front();
        if (!front.done.Done()) {
            if (!wait)
                return true;
            // While a worker compresses the front piece, this thread compresses the newest one
            // that no worker has taken yet instead of only waiting.
            for (auto piece = m_InFlight.rbegin(); piece != m_InFlight.rend() - 1; ++piece)
                if ((*piece)->done.RunHere())
                    break;
        }
        wait = false;
        front.done.Wait();
        if (!front.ok)
            return false;
        m_nAdler = static_cast<std::uint32_t>(adler32_combine(m_nAdler, front.adler, front.inBytes));
        out(front.out.data(), front.out.size());
        m_InFlight.pop_front();
    }
    return true;
}

bool DeflateStream::Write(const void* data, std::size_t size, const Sink& out)
{
    if (!m_bOpen)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t room = m_nPieceBytes - m_Held.size();
        const std::size_t take = std::min(room, size);
        try {
            if (m_Held.capacity() < m_nPieceBytes)
                m_Held.reserve(m_nPieceBytes);
            m_Held.insert(m_Held.end(), bytes, bytes + take);
        } catch (const std::bad_alloc&) {
            return Fail();
        }
        bytes += take;
        size -= take;
        if (m_Held.size() < m_nPieceBytes)
            break;
        if (!m_bPieces)
            out(kZlibHeader, sizeof kZlibHeader);
        if (!Submit(false) || !Drain(out, m_InFlight.size() >= std::size_t(qx::WorkerThreads(kMostWorkers))))
            return Fail();
    }
    return true;
}

bool DeflateStream::Finish(const Sink& out)
{
    if (!m_bOpen)
        return false;
    m_bOpen = false;
    if (!m_bPieces) {
        // The whole stream is one piece: one go on this thread.
        std::uint32_t adler = 1;
        if (!CompressPiece(m_Held, m_Out, adler, true))
            return Fail();
        out(kZlibHeader, sizeof kZlibHeader);
        out(m_Out.data(), m_Out.size());
        m_nAdler = adler;
        std::vector<std::uint8_t>().swap(m_Out);
    } else {
        if (!Submit(true))
            return Fail();
        while (!m_InFlight.empty())
            if (!Drain(out, true))
                return Fail();
    }
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(m_nAdler >> 24), static_cast<std::uint8_t>(m_nAdler >> 16),
        static_cast<std::uint8_t>(m_nAdler >> 8), static_cast<std::uint8_t>(m_nAdler)};
    out(trailer, sizeof trailer);
    return true;
}
