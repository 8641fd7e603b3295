// One zlib-format (RFC 1950) deflate stream written in pieces, as the PDF writer's content and
// image streams are. Pieces are compressed in one go by libdeflate, several times faster than
// zlib's streaming deflate for output of the same size. A stream longer than one piece is cut:
// other cores compress the pieces while the writer goes on producing the next, each piece a
// deflate stream of its own whose final-block mark is cleared and which is closed on a byte
// boundary by an empty stored block (what a zlib sync flush writes), so the pieces joined make one
// stream that any inflater reads as one. Memory stays bounded: only a few pieces are in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class DeflateStream {
public:
    // Where the compressed bytes go.
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    // Uncompressed bytes of one piece. Large enough that the history lost at a cut costs nothing
    // measurable, small enough that the first pieces are compressed while the rest is produced.
    static constexpr std::size_t kPieceBytes = std::size_t{2} << 20;
    // The writer has always compressed at zlib's default level. libdeflate's level 5 makes streams
    // of plot content a little smaller than that (about 1.5 % on path text), so files keep their
    // size while the compressor takes a fraction of zlib's time; its level 6 gains under 1 % more
    // for a quarter more time.
    static constexpr int kLevel = 5;

    explicit DeflateStream(std::size_t pieceBytes = kPieceBytes);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Starts a fresh stream, dropping one that was not finished.
    bool Begin();
    bool IsOpen() const { return m_bOpen; }
    // False when the compressor failed; the stream is then unusable until the next Begin.
    bool Write(const void* data, std::size_t size, const Sink& out);
    // Writes the rest of the stream and closes it.
    bool Finish(const Sink& out);

    // Clears the final-block mark of the raw deflate stream in bytes and ends it on a byte boundary
    // with an empty stored block, so that another deflate stream may follow it. False when the
    // bytes are not one complete deflate stream.
    static bool MakeContinuable(std::vector<std::uint8_t>& bytes);

private:
    struct Piece;
    bool Submit(bool last);
    // Writes out the pieces at the front that are done; with wait, the front one in any case.
    bool Drain(const Sink& out, bool wait);
    bool Fail();

    std::size_t m_nPieceBytes;
    bool m_bOpen = false;
    // Some piece went out already: the rest follows piece by piece.
    bool m_bPieces = false;
    std::vector<std::uint8_t> m_Held;
    std::uint32_t m_nAdler = 1;
    std::deque<std::unique_ptr<Piece>> m_InFlight;
    std::vector<std::uint8_t> m_Out;
};
