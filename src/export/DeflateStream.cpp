#include "export/DeflateStream.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {
constexpr std::size_t kZlibOutBytes = 90000;
}

DeflateStream::~DeflateStream()
{
    EndZlib();
    if (m_pCompressor)
        libdeflate_free_compressor(m_pCompressor);
}

void DeflateStream::EndZlib()
{
    if (m_bZipOpen)
        deflateEnd(&m_Zip);
    m_bZipOpen = false;
}

bool DeflateStream::Begin()
{
    EndZlib();
    m_Held.clear();
    m_bHolding = true;
    m_bOpen = true;
    return true;
}

bool DeflateStream::Deflate(const void* data, std::size_t size, int flush, const Sink& out)
{
    m_Out.resize(kZlibOutBytes);
    auto* in = static_cast<const Bytef*>(data);
    int r = Z_OK;
    // avail_in is 32 bits wide: very large pieces go in slices.
    do {
        const std::size_t slice = std::min<std::size_t>(size, UINT_MAX / 2);
        m_Zip.next_in = const_cast<Bytef*>(in);
        m_Zip.avail_in = static_cast<uInt>(slice);
        in += slice;
        size -= slice;
        const int mode = size == 0 ? flush : Z_NO_FLUSH;
        do {
            m_Zip.next_out = m_Out.data();
            m_Zip.avail_out = static_cast<uInt>(m_Out.size());
            r = deflate(&m_Zip, mode);
            if (r == Z_STREAM_ERROR)
                return false;
            out(m_Out.data(), m_Out.size() - m_Zip.avail_out);
        } while (mode == Z_FINISH ? r == Z_OK : (m_Zip.avail_in > 0 || m_Zip.avail_out == 0));
    } while (size > 0);
    return flush != Z_FINISH || r == Z_STREAM_END;
}

bool DeflateStream::SwitchToZlib(const Sink& out)
{
    m_Zip = z_stream{};
    if (deflateInit(&m_Zip, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    m_bZipOpen = true;
    m_bHolding = false;
    const bool ok = m_Held.empty() || Deflate(m_Held.data(), m_Held.size(), Z_NO_FLUSH, out);
    std::vector<std::uint8_t>().swap(m_Held);
    return ok;
}

bool DeflateStream::Write(const void* data, std::size_t size, const Sink& out)
{
    if (!m_bOpen)
        return false;
    if (size == 0)
        return true;
    if (m_bHolding && size <= kHoldLimit - m_Held.size()) {
        try {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            m_Held.insert(m_Held.end(), bytes, bytes + size);
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (m_bHolding && !SwitchToZlib(out)) {
        m_bOpen = false;
        return false;
    }
    if (!Deflate(data, size, Z_NO_FLUSH, out)) {
        m_bOpen = false;
        return false;
    }
    return true;
}

bool DeflateStream::Finish(const Sink& out)
{
    if (!m_bOpen)
        return false;
    m_bOpen = false;
    if (m_bHolding) {
        if (!m_pCompressor)
            m_pCompressor = libdeflate_alloc_compressor(kLevel);
        if (m_pCompressor) {
            try {
                m_Out.resize(libdeflate_zlib_compress_bound(m_pCompressor, m_Held.size()));
                const std::size_t n = libdeflate_zlib_compress(m_pCompressor, m_Held.data(), m_Held.size(),
                                                               m_Out.data(), m_Out.size());
                if (n > 0) {
                    out(m_Out.data(), n);
                    m_Held.clear();
                    std::vector<std::uint8_t>().swap(m_Out);
                    return true;
                }
            } catch (const std::bad_alloc&) {
            }
        }
        // Without memory for the one-go output the held bytes still go out through zlib.
        if (!SwitchToZlib(out))
            return false;
    }
    const bool ok = Deflate(nullptr, 0, Z_FINISH, out);
    EndZlib();
    return ok;
}
