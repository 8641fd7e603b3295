// Writes a whole file as one gzip member (RFC 1952): the header with a comment naming the
// program, the raw deflate stream at maximum compression, and the CRC-32 and length trailer.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <cstdio>
#include <zlib.h>

class ZlibEngine {
public:
    static constexpr int kBufferSize = 16384;

    ZlibEngine();
    virtual ~ZlibEngine();
    ZlibEngine(const ZlibEngine&) = delete;
    ZlibEngine& operator=(const ZlibEngine&) = delete;

    // Percent done, reported while compressing; nothing here.
    virtual void Progress(int percent);
    // "Zlib Error" or "Success" at the end; nothing here.
    virtual void Status(const char* text);

    // 0, or a negative zlib result (Z_ERRNO when a file could not be read or written).
    int CompressToGzip(std::FILE* input, std::FILE* output);

    // Bytes available for deflate; reads the next chunk once the previous one is used up.
    int FillInput(std::FILE* input);
    // Bytes written: what the last deflate call put into the output buffer.
    int DrainOutput(std::FILE* output);
    int GetPercentDone() const;
    // Four bytes, least significant first.
    bool WriteLE32(std::FILE* output, std::uint32_t value);

private:
    bool Put(std::FILE* output, const void* data, std::size_t size);

    z_stream m_Stream{};
    int m_nErr = Z_OK;
    long long m_nLength = 0;
    Bytef m_Input[kBufferSize];
    Bytef m_Output[kBufferSize];
    uLong m_Crc = 0;
    bool m_bIoFailed = false;
};
