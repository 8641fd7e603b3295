// One zlib-format (RFC 1950) deflate stream written in pieces, as the PDF writer's content and
// image streams are. A stream of moderate size is held and compressed in one go by libdeflate,
// several times faster than zlib's streaming deflate at the same level; a stream that grows past
// the hold limit continues through zlib, so memory stays bounded whatever the drawing holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include <zlib.h>

struct libdeflate_compressor;

class DeflateStream
{
  public:
    // Where the compressed bytes go.
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    // The uncompressed bytes held for one-go compression at most.
    static constexpr std::size_t kHoldLimit = std::size_t{128} << 20;
    // The level the writer has always compressed at (zlib's default, 6): files keep their size,
    // only the compressor is faster.
    static constexpr int kLevel = 6;

    DeflateStream() = default;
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

  private:
    bool SwitchToZlib(const Sink& out);
    bool Deflate(const void* data, std::size_t size, int flush, const Sink& out);
    void EndZlib();

    bool m_bOpen = false;
    bool m_bHolding = false;
    std::vector<std::uint8_t> m_Held;
    std::vector<std::uint8_t> m_Out;
    libdeflate_compressor* m_pCompressor = nullptr;
    z_stream m_Zip{};
    bool m_bZipOpen = false;
};
