#include "export/DeflateStream.h"

#include "platform/Cores.h"
#include "platform/WorkerPool.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

// The zlib header of a stream at the default level with a 32 KiB window, as zlib itself writes it.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};

// Pieces compressed at once, each on a thread of its own. Compression, not the writer, sets the
// pace, so the writer waits while every core the process may use is compressing.
constexpr int kMostWorkers = 8;

// Clears the final-block mark of the raw deflate stream in bytes and ends it on a byte boundary
// with an empty stored block, so that another deflate stream may follow it. The block headers are
// found by inflating the stream block by block; false when it is not a complete deflate stream.
bool MakeContinuable(std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    std::vector<std::uint8_t> junk(std::size_t{1} << 16);
    zs.next_in = bytes.data();
    zs.avail_in = static_cast<uInt>(bytes.size());
    // The first block header starts at the first bit.
    std::size_t headerByte = 0;
    unsigned headerBit = 1;
    // Bits of the last byte left over after the final block.
    unsigned unused = 0;
    for (;;) {
        zs.next_out = junk.data();
        zs.avail_out = static_cast<uInt>(junk.size());
        const int r = inflate(&zs, Z_BLOCK);
        if (r != Z_OK) {
            inflateEnd(&zs);
            return false;
        }
        if ((zs.data_type & 128) == 0)
            continue;
        // Stopped after a block, with fewer than eight bits of the last byte read held back.
        unused = static_cast<unsigned>(zs.data_type & 7);
        if ((zs.data_type & 64) != 0)
            break;
        // The next block's header follows those bits.
        const std::size_t at = static_cast<std::size_t>(zs.next_in - bytes.data());
        if (unused != 0) {
            headerByte = at - 1;
            headerBit = 0x100u >> unused;
        } else if (zs.avail_in != 0) {
            headerByte = at;
            headerBit = 1;
        } else {
            inflateEnd(&zs);
            return false;
        }
    }
    const bool whole = zs.avail_in == 0;
    inflateEnd(&zs);
    if (!whole)
        return false;
    bytes[headerByte] = static_cast<std::uint8_t>(bytes[headerByte] & ~headerBit);
    // The stored block's three header bits (not final, type 0) go where the stream ended, the rest
    // of that byte is padding, then the empty length and its complement.
    if (unused != 0)
        bytes.back() = static_cast<std::uint8_t>(bytes.back() & ((0x100u >> unused) - 1));
    if (unused < 3)
        bytes.push_back(0);
    bytes.insert(bytes.end(), {0x00, 0x00, 0xFF, 0xFF});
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
        return last || MakeContinuable(out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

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
        if (!wait && !front.done.Done())
            return true;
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
