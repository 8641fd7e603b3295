// Little-endian fields of the raster file headers, appended to a byte string.
#pragma once

#include <cstdint>
#include <string>

namespace qx::exporter {

inline void AppendLE16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void AppendLE32(std::string& out, std::uint32_t v)
{
    AppendLE16(out, v & 0xFFFF);
    AppendLE16(out, v >> 16);
}

} // namespace qx::exporter
