/*
 * Compresses a file in chunks: FillInput refills the input buffer, deflate works on it and
 * DrainOutput empties the output buffer, all over one z_stream. CompressToGzip resets this state
 * and drives the loop between header and trailer. A failed read or write sets a flag that becomes
 * Z_ERRNO at the end, so the output is usable only when the result is Z_OK.
 */
#include "export/ZlibEngine.h"

#include <cstring>
#include <sys/stat.h>

ZlibEngine::ZlibEngine()
{
    m_Stream.zalloc = nullptr;
    m_Stream.zfree = nullptr;
    m_Stream.opaque = nullptr;
    m_Stream.next_in = nullptr;
    m_Stream.avail_in = 0;
    m_Stream.next_out = nullptr;
    m_Stream.avail_out = 0;
    m_Stream.msg = nullptr;
    m_Crc = crc32(0L, Z_NULL, 0);
}

ZlibEngine::~ZlibEngine() = default;

void ZlibEngine::Progress(int) {}
void ZlibEngine::Status(const char*) {}

bool ZlibEngine::Put(std::FILE* output, const void* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, output) != size) {
        m_bIoFailed = true;
        return false;
    }
    return true;
}

bool ZlibEngine::WriteLE32(std::FILE* output, std::uint32_t value)
{
    const Bytef bytes[4] = {Bytef(value), Bytef(value >> 8), Bytef(value >> 16), Bytef(value >> 24)};
    return Put(output, bytes, sizeof bytes);
}

int ZlibEngine::FillInput(std::FILE* input)
{
    // Reading only when the input is used up keeps bytes deflate has not taken yet and counts each
    // byte once in the CRC.
    if (m_Stream.avail_in == 0) {
        const std::size_t n = std::fread(m_Input, 1, kBufferSize, input);
        if (n < std::size_t(kBufferSize) && std::ferror(input))
            m_bIoFailed = true;
        m_Stream.next_in = m_Input;
        m_Stream.avail_in = uInt(n);
        m_Crc = crc32(m_Crc, m_Input, uInt(n));
    }
    return int(m_Stream.avail_in);
}

int ZlibEngine::DrainOutput(std::FILE* output)
{
    // avail_out is the room left: 16000 of 16384 means 384 bytes to write.
    const std::size_t n = std::size_t(kBufferSize) - m_Stream.avail_out;
    if (n > 0)
        Put(output, m_Output, n);
    m_Stream.next_out = m_Output;
    m_Stream.avail_out = kBufferSize;
    return int(n);
}

int ZlibEngine::GetPercentDone() const
{
    if (m_nLength <= 0)
        return 100;
    const long long done = static_cast<long long>(m_Stream.total_in);
    // Above ten million the length is divided first: 5000000 of 20000000 gives 5000000 / 200000 =
    // 25.
    if (m_nLength <= 10000000)
        return int(done * 100 / m_nLength);
    return int(done / (m_nLength / 100));
}

int ZlibEngine::CompressToGzip(std::FILE* input, std::FILE* output)
{
    m_nErr = Z_OK;
    m_bIoFailed = false;
    m_Stream.total_in = 0;
    m_Stream.avail_in = 0;
    m_Stream.next_out = m_Output;
    m_Stream.avail_out = kBufferSize;
    std::rewind(input);

    // Header: deflate, a comment follows, no time stamp, maximum compression, NTFS.
    static const Bytef header[10] = {0x1F, 0x8B, 8, 0x10, 0, 0, 0, 0, 2, 11};
    static const char comment[] = "Created by Quorvex";
    Put(output, header, sizeof header);
    // sizeof takes in the closing zero, which ends the comment field in the gzip header.
    Put(output, comment, sizeof comment);

    m_Crc = crc32(0L, Z_NULL, 0);
    struct stat st {};
    m_nLength = ::fstat(::fileno(input), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    // The negative window size asks for raw deflate, as the gzip header and trailer are written
    // here.
    m_nErr = deflateInit2(&m_Stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (m_nErr != Z_OK) {
        Status("Zlib Error");
        return m_nErr;
    }
    while (FillInput(input) > 0) {
        m_nErr = deflate(&m_Stream, Z_NO_FLUSH);
        DrainOutput(output);
        if (m_nErr != Z_OK)
            break;
        Progress(GetPercentDone());
    }
    if (m_nErr == Z_OK) {
        for (;;) {
            m_nErr = deflate(&m_Stream, Z_FINISH);
            // DrainOutput stands first so that the last bytes are written even when deflate has
            // returned Z_STREAM_END.
            if (DrainOutput(output) == 0 || m_nErr != Z_OK)
                break;
        }
    }
    Progress(GetPercentDone());
    const uLong totalIn = m_Stream.total_in;
    deflateEnd(&m_Stream);
    if (m_nErr != Z_OK && m_nErr != Z_STREAM_END) {
        Status("Zlib Error");
    } else {
        Status("Success");
        m_nErr = Z_OK;
    }
    WriteLE32(output, std::uint32_t(m_Crc));
    // The length field holds the size modulo 2^32, so 5 GiB is stored as 1 GiB.
    WriteLE32(output, std::uint32_t(totalIn & 0xFFFFFFFFu));
    // A chunk that could not be read or written leaves a member that does not restore the input.
    if (m_nErr == Z_OK && m_bIoFailed)
        m_nErr = Z_ERRNO;
    return m_nErr;
}
